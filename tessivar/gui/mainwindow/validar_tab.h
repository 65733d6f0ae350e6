#pragma once
// The "Validar" tab: one file or one folder to validate, and the record-10
// fields of the current file.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace tessivar::gui {

class ValidarTab : public QWidget {
  Q_OBJECT
 public:
  explicit ValidarTab(QWidget* parent = nullptr);

  bool FileMode() const;
  // One of the two modes is checked.
  bool ModeChosen() const;
  // The text of the chosen mode's box, and of the file box, UTF-8.
  std::string ChosenPath() const;
  std::string FileBoxText() const;
  // Puts the chosen path at the top of its box's recent list.
  void AddChosenPathOnTop();
  // The focus back in the chosen mode's box, or in the file box.
  void FocusChosenBox();
  void FocusFileBox();
  // Selects file mode or folder mode, with the mode's colours and buttons.
  void SelectMode(bool fileMode);
  // The two recent lists, most recent first.
  void SetRecentLists(const std::vector<std::string>& files, const std::vector<std::string>& folders);
  std::vector<std::string> RecentFiles() const;
  std::vector<std::string> RecentFolders() const;
  // Shows the entry of the recent folders list at index (none when -1).
  void SelectFolderEntry(int index);
  // Puts a path at the top of a box's recent list and selects it.
  static void AddItemTopo(QComboBox* combo, const std::string& text);
  // The file's name without its folder, beside "Arquivo:".
  void SetFileName(const std::string& fileName);
  // The record-10 fields of a header read (entries 0 and 1 stay as they are).
  void ShowRecord10(const std::array<std::string, 13>& texts);
  // Empties the file name and the record-10 fields 2 to 12.
  void ClearFileFields();

 signals:
  // The chosen file or folder changed: earlier results no longer apply.
  void ChoiceChanged();
  // The file box lost the focus to another control of the window;
  // `byClick` when a press of the mouse took it, the press still on its way.
  void FileBoxLeft(bool byClick);
  void ValidateClicked();
  void ViewClicked();

 public slots:
  void optValArq_Click();
  void optValDir_Click();
  void cmdPath2_Click();
  void cmdPath3_Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The chosen mode's box is the one in use; the other is emptied and idle.
  void ApplyMode(bool fileMode);
  QGroupBox* Frame1_;
  QRadioButton* optValArq_;
  QComboBox* cboArqQEM_;
  QPushButton* cmdPath2_;
  QRadioButton* optValDir_;
  QComboBox* cboDirQEM_;
  QPushButton* cmdPath3_;
  QPushButton* cmdValidar_;
  QPushButton* cmdVisualiza_;
  QGroupBox* fraReg10_;
  std::array<QLabel*, 13> lblVl_{};
  QLabel* lblArquivo_;
};

}  // namespace tessivar::gui
