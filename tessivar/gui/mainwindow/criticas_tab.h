#pragma once
// The "Críticas" tab: the critique list, its filter, and the offending line.
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

#include "mainwindow/main_settings.h"
#include "mainwindow/result_panes.h"
#include "reports/critique_report.h"
#include "validation/validation_session.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QTreeView;

namespace tessivar::gui {

class CritiqueListModel;

class CriticasTab : public QWidget {
  Q_OBJECT
 public:
  explicit CriticasTab(QWidget* parent = nullptr);

  // The session whose critiques are listed; must outlive the tab's use.
  void SetSession(validation::ValidationSession* session) { session_ = session; }
  // Where the number of critiques listed at most is read (3000 until set).
  void SetLimitSource(std::function<int32_t()> limit) { limit_ = std::move(limit); }

  // The list filter; None when no option is checked.
  mainwindow::ListOption ListOption() const;
  void SetListOption(mainwindow::ListOption option);
  // The filter is fixed: the label and the options are disabled.
  void LockListOption();
  // Leaving the tab hides the offending line.
  void HideLine();
  // The critique list is on screen.
  bool ListShown() const;
  // The verdict's text above the list.
  void SetVerdictText(const std::string& text);

  // A new file is under way: the list, the line and the filter are hidden
  // or disabled; the verdict text stays.
  void HideResults();
  // This tab's part of clearing the results: verdict text, list, line and
  // filter hidden or disabled. The rows stay in the list.
  void Reseta();
  // This tab's part of showing a result (lblMsg2, and the list closed for a
  // file without critiques).
  void ShowVerdict(const mainwindow::VerdictPanes& verdict);
  // Lists the critiques again by the chosen filter.
  void VerificaOpcao();
  // Fills the list with the critiques the filter lists, up to the limit;
  // plNumErros is the total the closing message names.
  void LoadErr(int32_t plNumErros, mainwindow::ListOption option);
  // What the list shows, for its report: the critiques listed and the
  // columns' widths as on screen.
  reports::ListedCritiques Listed() const;
  // Shows the line of the critique at `row` of the list, as a click does.
  void ShowCritiqueLine(int row);

 signals:
  void ExportClicked();
  void PrintClicked();

 public slots:
  void optErros_Click(int index);
  void lsvErro_ItemClick(const QModelIndex& index);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ApplyColumns();
  // The list, the line and the filter hidden or disabled, with the buttons.
  void CloseList();

  validation::ValidationSession* session_ = nullptr;
  std::function<int32_t()> limit_;
  QLabel* lblMsg2_;
  QLabel* lblRel_;
  QLabel* lblSelErro_;
  QLabel* Label2_;
  std::array<QRadioButton*, 3> optErros_{};
  QTreeView* lsvErro_;
  CritiqueListModel* model_;
  QTextEdit* rtbRow_;
  QLabel* lblRow_;
  QPushButton* cmdExport_;
  QPushButton* cmdPrint_;
  // The list's current row is being set here, or by a mouse press.
  bool showing_ = false;
  bool pressing_ = false;
};

}  // namespace tessivar::gui
