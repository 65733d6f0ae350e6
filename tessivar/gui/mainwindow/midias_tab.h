#pragma once
// The "Mídias" tab: the media folder and its media.
#include <QWidget>

class QPushButton;
class QTreeWidget;

namespace tessivar::gui {

class FolderBrowser;

class MidiasTab : public QWidget {
  Q_OBJECT
 public:
  explicit MidiasTab(QWidget* parent = nullptr);

  FolderBrowser* txtPathMidias() const { return txtPathMidias_; }
  QPushButton* cmdListar() const { return cmdListar_; }
  QTreeWidget* lsvMidias() const { return lsvMidias_; }
  QPushButton* cmdTransMidia() const { return cmdTransMidia_; }
  QPushButton* cmdDel() const { return cmdDel_; }

 private slots:
  // Another folder: the list no longer shows it.
  void txtPathMidias_Change();

 private:
  FolderBrowser* txtPathMidias_;
  QPushButton* cmdListar_;
  QTreeWidget* lsvMidias_;
  QPushButton* cmdTransMidia_;
  QPushButton* cmdDel_;
};

}  // namespace tessivar::gui
