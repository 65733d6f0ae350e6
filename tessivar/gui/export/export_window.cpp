/*
 * Runs the critique export inside a modal dialog. The first show queues Form_Activate, which calls
 * reports::Exporta with the progress bar and a callback that reads cancel_, then closes the dialog
 * as accepted when the export returns. While running_ is set, the button, Esc and the close box
 * only raise cancel_, which the export sees at its next check.
 */
#include "gui/export/export_window.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "gui/controls/progress_bar.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

ExportWindow::ExportWindow(validation::ValidationSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      session_(session) {
  setObjectName("frmExport");
  setWindowTitle(Q("Exporta Relatório de Críticas"));
  setModal(true);
  setFixedSize(Px(4680), Px(1575));

  lblStatus_ = new QLabel(Q("Criando relatório de críticas..."), this);
  lblStatus_->setObjectName("lblStatus");
  // The label is 8 pixels taller than its set height, 4 above and 4 below, so its middle stays
  // where it was.
  lblStatus_->setGeometry(Px(240), Px(240) - 4, Px(4185), Px(195) + 8);
  pbrStatus_ = new PBar(this);
  pbrStatus_->setObjectName("pbrStatus");
  pbrStatus_->setGeometry(Px(240), Px(600), Px(4215), Px(375));
  pbrStatus_->SetBackColor(palette().color(QPalette::Highlight));
  pbrStatus_->SetForeColor(palette().color(QPalette::ButtonText));
  cmdCancela_ = new QPushButton("&Cancela", this);
  cmdCancela_->setObjectName("cmdCancela");
  cmdCancela_->setGeometry(Px(1560), Px(1080), Px(1455), Px(375));
  cmdCancela_->setAutoDefault(false);

  connect(cmdCancela_, &QPushButton::clicked, this, &ExportWindow::cmdCancela_Click);
}

int ExportWindow::ShowModal() { return exec(); }

void ExportWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // A later show, such as after a restore, must not start a second export.
  if (started_) return;
  started_ = true;
  // Queued with zero delay so the export starts once exec's event loop runs, with the window
  // already on screen.
  QTimer::singleShot(0, this, &ExportWindow::Form_Activate);
}

void ExportWindow::Form_Activate() {
  // The window can be destroyed while the export runs, so running_ and done() are reached only
  // while it still exists.
  QPointer<ExportWindow> self(this);
  cancel_ = false;
  running_ = true;
  end_ = reports::Exporta(session_, *pbrStatus_, [this] { return cancel_; });
  if (!self) return;
  running_ = false;
  done(QDialog::Accepted);
}

void ExportWindow::cmdCancela_Click() {
  if (!running_) return;
  if (Prompt(PromptIcon::Question, "Cancelar", "Deseja cancelar o processo ?", PromptButtons::YesNo) ==
      PromptAnswer::Yes)
    cancel_ = true;
}

void ExportWindow::reject() {
  // The export decides when the window closes.
  if (running_) {
    cancel_ = true;
    return;
  }
  QDialog::reject();
}

void ExportWindow::closeEvent(QCloseEvent* e) {
  if (running_) {
    e->ignore();
    cancel_ = true;
    return;
  }
  QDialog::closeEvent(e);
}

}  // namespace tessivar::gui
