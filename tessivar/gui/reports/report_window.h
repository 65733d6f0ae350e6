#pragma once
// The critique report window ("Imprimir Relatório"): the user picks the
// screen ("Video") or the printer ("Impressora") and presses "&Continuar".
// The screen shows the report page by page, with its own "Imprimir"; the
// printer prints it, announces the page total and closes the window.
#include <QDialog>
#include <memory>

#include "reports/critique_report.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tessivar::gui {

class PreviewPane;
class QtTextMetrics;

class ReportWindow : public QDialog {
  Q_OBJECT
 public:
  explicit ReportWindow(reports::CritiqueReportData data, QWidget* parent = nullptr);
  ~ReportWindow() override;

  // Shows the window modal; returns when it closes.
  int ShowModal();

  // "&Continuar".
  void cmdPrint_Click();
  // The preview's "Imprimir".
  void oPrinter_StartPrint();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowPreview();
  // Prints on the chosen printer or PDF file. A printer that cannot be
  // opened, or a file that cannot be written whole, is reported for
  // `procedure` with `message`; a failure while drawing is reported for
  // "ImprimeCriticas". Either way the window stays and nothing is announced.
  void PrintOn(const PrintTarget& target, const char* procedure, const std::string& message);
  bool CheckRows();

  reports::CritiqueReportData data_;
  QGroupBox* fraMode_;
  QRadioButton* optVideo_;
  QRadioButton* optPrinter_;
  QPushButton* cmdPrint_;
  PreviewPane* preview_ = nullptr;
  std::unique_ptr<QtTextMetrics> metrics_;
};

}  // namespace tessivar::gui
