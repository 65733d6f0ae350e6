#pragma once
// The "Mídias" tab: the media folder and its media.
#include <QWidget>
#include <string>

class QPushButton;
class QTreeWidget;

namespace tessivar::mainwindow {
class MediaWindow;
}

namespace tessivar::gui {

class FolderBrowser;

class MidiasTab : public QWidget {
  Q_OBJECT
 public:
  explicit MidiasTab(QWidget* parent = nullptr);

  // The media folder, UTF-8.
  std::string Folder() const;
  void SetFolder(const std::string& folder);
  // Lists the media again, as "Listar" does.
  void Relist();

  // The window that transmits a medium; without one "&Transmitir" does nothing.
  void SetWindow(mainwindow::MediaWindow* window) { window_ = window; }

 public slots:
  // Lists the media of the folder; a folder that does not exist changes nothing.
  void cmdListar_Click();
  void lsvMidias_Click();
  // Transmits or removes the selected medium; nothing without a selection.
  void cmdTransMidia_Click();
  void cmdDel_Click();

 private slots:
  // Another folder: the list no longer shows it.
  void txtPathMidias_Change();

 private:
  FolderBrowser* txtPathMidias_;
  QPushButton* cmdListar_;
  QTreeWidget* lsvMidias_;
  QPushButton* cmdTransMidia_;
  QPushButton* cmdDel_;
  mainwindow::MediaWindow* window_ = nullptr;
};

}  // namespace tessivar::gui
