/*
 * Lets the user send the critique report to the screen or to a printer. cmdPrint_Click either
 * turns the dialog into a maximized preview or asks the print dialog service for a target and
 * calls PrintOn. For the preview, the dialog's controls are hidden and a PreviewPane covers the
 * whole window. The preview records every page through the same ImprimeCriticas that prints, so
 * both draw from data_. The preview's "Imprimir" button comes back through oPrinter_StartPrint to
 * PrintOn. Each entry point runs inside Guarded with a step counter that the lambda raises as work
 * advances. The dialog closes as Accepted only after a complete print.
 */
#include "gui/reports/report_window.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "foundation/error_report.h"
#include "gui/reports/painter_surface.h"
#include "gui/reports/preview_pane.h"
#include "gui/reports/printer_job.h"
#include "gui/services/qt_services.h"
#include "reports/recording_surface.h"
#include "reports/report_file.h"

namespace tessivar::gui {

namespace {

constexpr const char* kModule = "frmPrint";
// A failure here is shown and logged; the program goes on.
constexpr ReportMode kMode = ReportMode::Recoverable;
// What a failure of "&Continuar" adds to its report.
constexpr const char* kPrinterMessage = "Um erro Ocorreu. Verifique as configurações da sua impressora!";

}  // namespace

ReportWindow::ReportWindow(reports::CritiqueReportData data, QWidget* parent)
    : QDialog(parent), data_(std::move(data)) {
  setObjectName("frmPrint");
  setWindowTitle(QString::fromUtf8("Imprimir Relatório"));
  resize(Px(4185), Px(1560));
  fraMode_ = new QGroupBox(QString::fromUtf8("Selecione o Dispositivo de Impressão"), this);
  fraMode_->setObjectName("fraMode");
  fraMode_->setGeometry(Px(120), Px(120), Px(3975), Px(855));
  optVideo_ = new QRadioButton(QString::fromUtf8("Video"), fraMode_);
  optVideo_->setObjectName("optMode0");
  optVideo_->setGeometry(Px(240), Px(360), Px(1575), Px(255));
  optPrinter_ = new QRadioButton(QString::fromUtf8("Impressora"), fraMode_);
  optPrinter_->setObjectName("optMode1");
  optPrinter_->setGeometry(Px(2160), Px(360), Px(1695), Px(255));
  cmdPrint_ = new QPushButton(QString::fromUtf8("&Continuar"), this);
  cmdPrint_->setObjectName("cmdPrint");
  cmdPrint_->setGeometry(Px(1200), Px(1080), Px(1695), Px(375));
  cmdPrint_->setDefault(true);
  setTabOrder(optVideo_, optPrinter_);
  setTabOrder(optPrinter_, cmdPrint_);

  // The preview keeps every page in memory: long lists go to the printer.
  if (!reports::PreviewAccepts(data_.rows.size())) {
    // When the list is too long for the preview, Video is disabled and Printer is preselected.
    optVideo_->setEnabled(false);
    optPrinter_->setChecked(true);
    optPrinter_->setFocus();
  } else {
    optVideo_->setChecked(true);
    optVideo_->setFocus();
  }
  connect(cmdPrint_, &QPushButton::clicked, this, &ReportWindow::cmdPrint_Click);
}

ReportWindow::~ReportWindow() = default;

int ReportWindow::ShowModal() { return exec(); }

// Runs before any drawing in both ShowPreview and PrintOn. An empty list is refused with a
// message.
bool ReportWindow::CheckRows() {
  if (!data_.rows.empty()) return true;
  Prompt(PromptIcon::Exclamation, "Impressão não Realizada", "Não há registros a serem impressos!");
  return false;
}

void ReportWindow::cmdPrint_Click() {
  // step is raised inside the lambda as the work advances: 20 and 40 on the screen path, 30 on the
  // printer path.
  int step = 10;
  Guarded({kModule, "cmdPrint_Click", kMode, "", kPrinterMessage}, step, [&] {
    // Both checked and enabled are required, so a list the preview refused always goes to the
    // printer.
    if (optVideo_->isChecked() && optVideo_->isEnabled()) {
      step = 20;
      fraMode_->hide();
      cmdPrint_->hide();
      if (QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // The window takes the screen's available area less Px(900) in height, then is maximized.
        setGeometry(area.x(), area.y(), area.width(), area.height() - Px(900));
      }
      showMaximized();
      YieldService& yield = *CurrentServices().yield;
      // Pending input is handled so the window can show itself before the preview is built.
      if (yield.InputPending()) yield.Yield();
      step = 40;
      ShowPreview();
      return;
    }
    step = 30;
    std::optional<PrintTarget> target = CurrentServices().printDialog->ChoosePrintTarget();
    // A cancelled print dialog gives no target, and nothing happens.
    if (!target) return;
    PrintOn(*target, "cmdPrint_Click", kPrinterMessage);
  });
}

void ReportWindow::oPrinter_StartPrint() {
  int step = 10;
  Guarded({kModule, "oPrinter_StartPrint", kMode}, step, [&] {
    std::optional<PrintTarget> target = CurrentServices().printDialog->ChoosePrintTarget();
    if (!target) return;
    step = 20;
    PrintOn(*target, "oPrinter_StartPrint", "");
  });
}

void ReportWindow::ShowPreview() {
  WaitCursor wait;
  if (!CheckRows()) return;
  int step = 10;
  Guarded({kModule, "ImprimeCriticas", kMode}, step, [&] {
    // The metrics are made once and kept as a member, because the PreviewPane keeps a reference to
    // them.
    if (!metrics_) metrics_ = std::make_unique<QtTextMetrics>();
    reports::PageSize a4;
    reports::RecordingSurface pages(a4, *metrics_);
    reports::PrintEngine engine(pages);
    engine.Initialize();
    step = 20;
    reports::ImprimeCriticas(engine, data_, Now());
    step = 30;
    // The preview is built once in the window's life.
    preview_ = new PreviewPane(std::vector<reports::RecordedPage>(pages.pages()), a4, *metrics_, this);
    preview_->setObjectName("preview");
    preview_->setGeometry(rect());
    preview_->onStartPrint = [this] { oPrinter_StartPrint(); };
    preview_->show();
  });
}

void ReportWindow::PrintOn(const PrintTarget& target, const char* procedure, const std::string& message) {
  if (!CheckRows()) return;
  int total = 0;
  {
    // The cursor is BusyCursor over the preview and WaitCursor otherwise. The scope ends before
    // the final prompt, so the cursor is restored first.
    WaitCursor wait(preview_ ? Qt::BusyCursor : Qt::WaitCursor);
    // A failure while drawing is the report's; any other one, the print's.
    bool drawing = false;
    auto draw = [&](PrinterJob& job) {
      // If ImprimeCriticas throws, drawing stays true, and the catch below reports the failure
      // under "ImprimeCriticas" at step 50.
      drawing = true;
      try {
        total = reports::ImprimeCriticas(job.engine(), data_, Now());
      } catch (const std::bad_alloc&) {
        throw OutOfMemoryFailure();
      }
      drawing = false;
    };
    try {
      // An empty PDF file name means the job goes to the named printer.
      if (target.pdfFile.empty()) {
        PrinterJob job(target);
        draw(job);
      } else {
        // Written aside and renamed only when whole: a failed print never
        // leaves a cut file, nor replaces an older one.
        reports::WritePrintFile(target.pdfFile, data_.filePath, [&](int fd) {
          PrinterJob job(target, fd);
          draw(job);
          // The job's first write error goes back to WritePrintFile; 0 means every byte was
          // written.
          return job.WriteError();
        });
      }
    } catch (const Failure& f) {
      // A lack of memory outside the drawing goes on to the handler, at its step.
      if (drawing)
        ReportFailureAt({kModule, "ImprimeCriticas", kMode}, f, 50);
      else
        ReportFailureAt({kModule, procedure, kMode, "", message}, f, 40);
      // After a failure the dialog stays open and no page total is shown.
      return;
    }
  }
  Prompt(PromptIcon::Information, "Final Impressão", "Total de páginas impressas: " + std::to_string(total));
  // Closing as Accepted ends the exec started by ShowModal.
  done(QDialog::Accepted);
}

void ReportWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The preview keeps covering the whole dialog as it resizes.
  if (preview_) preview_->setGeometry(rect());
}

}  // namespace tessivar::gui
