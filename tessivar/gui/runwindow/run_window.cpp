#include "gui/runwindow/run_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "foundation/error_report.h"
#include "gui/controls/frame_animation.h"
#include "gui/controls/progress_bar.h"
#include "gui/services/qt_services.h"
#include "gui/tray/tray_icon.h"

namespace tessivar::gui {

RunWindow::RunWindow(validation::ValidationSession& session, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      session_(session) {
  setObjectName("frmStatus");
  setWindowTitle("Validando Arquivo");
  setModal(true);

  oAnimation_ = new Animation(this);
  oAnimation_->setObjectName("oAnimation");
  lblValidando_ = new QLabel(Q("Validando os registros do arquivo..."), this);
  lblValidando_->setObjectName("lblValidando");
  lblReg_ = new QLabel("Registro:", this);
  lblReg_->setObjectName("lblReg");
  lblNumRegs_ = new QLabel(this);
  lblNumRegs_->setObjectName("lblNumRegs");
  // The counter changes at every yield of the record pass: a fixed size
  // keeps each change from laying out the whole window again.
  lblNumRegs_->setFixedSize(lblNumRegs_->fontMetrics().horizontalAdvance("0.000.000.000 de 0.000.000.000") + 8,
                            lblNumRegs_->sizeHint().height());
  pbrRegistro_ = new PBar(this);
  pbrRegistro_->setObjectName("pbrRegistro");
  pbrFormato_ = new PBar(this);
  pbrFormato_->setObjectName("pbrFormato");
  pbrFormato_->hide();
  Picture2_ = new QLabel(this);
  Picture2_->setObjectName("Picture2");
  Picture2_->setPixmap(windowIcon().pixmap(32, 32));
  cmdClose_ = new QPushButton("Cancelar", this);
  cmdClose_->setObjectName("cmdClose");
  cmdClose_->setAutoDefault(false);

  auto* grid = new QGridLayout(this);
  grid->addWidget(Picture2_, 0, 0);
  grid->addWidget(lblValidando_, 0, 1, 1, 2);
  grid->addWidget(oAnimation_, 0, 3);
  grid->addWidget(lblReg_, 1, 0);
  grid->addWidget(lblNumRegs_, 1, 1, 1, 3);
  // pbrFormato lies under pbrRegistro, hidden.
  grid->addWidget(pbrFormato_, 2, 0, 1, 4);
  grid->addWidget(pbrRegistro_, 2, 0, 1, 4);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdClose_);
  grid->addLayout(buttons, 3, 0, 1, 4);
  grid->setColumnStretch(2, 1);
  setMinimumWidth(380);

  connect(cmdClose_, &QPushButton::clicked, this, &RunWindow::cmdClose_Click);

  paintLater_ = new QTimer(this);
  paintLater_->setSingleShot(true);
  connect(paintLater_, &QTimer::timeout, this, &RunWindow::PaintHeld);
}

RunWindow::~RunWindow() { LoadedWindows::Remove(this); }

void RunWindow::SetarArquivoValidar(const std::string& path) { target_ = validation::ValidationTarget::ForFile(path); }

void RunWindow::SetarDiretorioValidar(const std::string& path) {
  target_ = validation::ValidationTarget::ForFolder(path);
}

int RunWindow::ShowModal() {
  // Sized and placed before its window is made, where the toolkit would
  // place it on showing it: made with its final geometry, the window is
  // never moved or resized afterwards, so the display server has no new
  // geometry to report while the run goes on, and the toolkit no questions
  // of its own to ask the server about it.
  ensurePolished();
  if (layout()) layout()->activate();
  adjustSize();
  setAttribute(Qt::WA_Resized, false);  // still sized by its contents, as when the toolkit sizes it
  adjustPosition(parentWidget());
  return exec();
}

void RunWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Shown again from the tray during the run: the run goes on, once.
  if (started_) return;
  started_ = true;
  // From now on the toolkit places it, as any window it placed itself:
  // shown again from the tray, it comes back over its owner.
  setAttribute(Qt::WA_Moved, false);
  LoadedWindows::Add(this, "frmStatus");
  QTimer::singleShot(0, this, &RunWindow::Form_Activate);
}

void RunWindow::Form_Activate() {
  QPointer<RunWindow> self(this);
  attached_.emplace(session_, *this);
  Guarded({"frmStatus", "IniciarValidacao", ReportMode::Fatal},
          [&] { validation::IniciarValidacao(session_, target_); });
  if (!self) return;
  finished_ = true;
  Form_Unload();
}

void RunWindow::Form_Unload() {
  // The last texts and the bar are seen before the window goes.
  PaintHeld();
  oAnimation_->StopAnimation();
  attached_.reset();
  LoadedWindows::Remove(this);
  done(QDialog::Accepted);
  RestoreFromTray();
  if (deletePending_) {
    // The request was taken during the run and is made again: with other
    // events of the window still queued, Qt would drop it as a repeat.
    QCoreApplication::removePostedEvents(this);
    deleteLater();
  }
}

void RunWindow::cmdClose_Click() {
  if (!Running()) return;
  Guarded({"frmStatus", "cmdClose_Click", ReportMode::Fatal}, [&] { validation::cmdClose_Click(session_); });
}

void RunWindow::reject() {
  if (Running()) {
    cmdClose_Click();
    return;
  }
  QDialog::reject();
}

void RunWindow::closeEvent(QCloseEvent* e) {
  // The run decides when the window closes.
  if (Running()) {
    e->ignore();
    cmdClose_Click();
    return;
  }
  QDialog::closeEvent(e);
}

bool RunWindow::event(QEvent* e) {
  // The run still uses the window while it yields: it goes once the run ends.
  if (e->type() == QEvent::DeferredDelete && Running()) {
    deletePending_ = true;
    return true;
  }
  if (e->type() == QEvent::UpdateRequest) {
    // Asked to paint again too soon: held until the interval is over. Input
    // is still taken at every yield; only the painting waits.
    const qint64 elapsed = sincePaint_.isValid() ? sincePaint_.elapsed() : paintInterval_;
    if (Running() && !paintNow_ && elapsed < paintInterval_) {
      paintHeld_ = true;
      if (!paintLater_->isActive()) paintLater_->start(static_cast<int>(paintInterval_ - elapsed));
      return true;
    }
    paintHeld_ = false;
    paintLater_->stop();
    sincePaint_.start();
  }
  return QDialog::event(e);
}

void RunWindow::PaintHeld() {
  if (!paintHeld_) return;
  paintNow_ = true;
  QEvent request(QEvent::UpdateRequest);
  event(&request);
  paintNow_ = false;
}

void RunWindow::RepaintNow() {
  paintNow_ = true;
  repaint();
  paintNow_ = false;
}

void RunWindow::changeEvent(QEvent* e) {
  QDialog::changeEvent(e);
  if (e->type() == QEvent::WindowStateChange && isMinimized()) {
    // Hidden once the minimising is done.
    QTimer::singleShot(0, this, [this] {
      if (isMinimized()) MinimizeToTray(*this, "Tessivar");
    });
  }
}

void RunWindow::SetStatusText(const std::string& text) { lblValidando_->setText(Q(text)); }

void RunWindow::SetLineCounter(const std::string& text) { lblNumRegs_->setText(Q(text)); }

void RunWindow::SetLineProgress(int percent) { pbrRegistro_->SetValue(percent); }

void RunWindow::EnableClose() { cmdClose_->setEnabled(true); }

void RunWindow::SetBusy(bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); }

void RunWindow::StopAnimation() { oAnimation_->StopAnimation(); }

void RunWindow::Repaint() { RepaintNow(); }

void RunWindow::ResetIndicators() {
  oAnimation_->SetIntervalAnimation(200);
  oAnimation_->StartAnimation();
  pbrFormato_->SetValue(0);
  pbrRegistro_->SetValue(0);
  lblNumRegs_->setText("");
  RepaintNow();
}

}  // namespace tessivar::gui
