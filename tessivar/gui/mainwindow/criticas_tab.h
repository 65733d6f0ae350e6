#pragma once
// The "Críticas" tab: the critique list, its filter, and the offending line.
#include <QWidget>
#include <array>

class QLabel;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeWidget;

namespace tessivar::gui {

class CriticasTab : public QWidget {
  Q_OBJECT
 public:
  explicit CriticasTab(QWidget* parent = nullptr);

  QLabel* lblMsg2() const { return lblMsg2_; }
  QLabel* Label2() const { return Label2_; }
  QRadioButton* optErros(int index) const { return optErros_[static_cast<size_t>(index)]; }
  QTreeWidget* lsvErro() const { return lsvErro_; }
  QTextEdit* rtbRow() const { return rtbRow_; }
  QLabel* lblRow() const { return lblRow_; }
  QPushButton* cmdExport() const { return cmdExport_; }
  QPushButton* cmdPrint() const { return cmdPrint_; }

  // The list filter: 0 all, 1 warnings, 2 rejections; -1 for none.
  int ListOption() const;
  void SetListOption(int index);
  // The filter is fixed: the label and the options are disabled.
  void LockListOption();
  // Leaving the tab hides the offending line.
  void HideLine();

 private:
  QLabel* lblMsg2_;
  QLabel* lblRel_;
  QLabel* lblSelErro_;
  QLabel* Label2_;
  std::array<QRadioButton*, 3> optErros_{};
  QTreeWidget* lsvErro_;
  QTextEdit* rtbRow_;
  QLabel* lblRow_;
  QPushButton* cmdExport_;
  QPushButton* cmdPrint_;
};

}  // namespace tessivar::gui
