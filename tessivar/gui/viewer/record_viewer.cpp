/*
 * Builds the record viewer window from a file menu, a read-only text box set in a margin and four
 * status panels, and connects them to a core object that holds the text and answers clicks. On
 * each activation the core is asked to activate, and when it reports true the box is pointed at
 * the core's text. A click asks the core about the caret's spot and shows the answer in the
 * panels, sometimes selecting a field. Saving and closing also go through the core, and afterwards
 * the box and the save item are refreshed to match whether a text is loaded.
 */
#include "gui/viewer/record_viewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>
#include <new>

#include "foundation/error_report.h"
#include "gui/services/qt_services.h"
#include "gui/viewer/record_text_view.h"

namespace tessivar::gui {

RecordViewer::RecordViewer(validation::ValidationSession& session, QWidget* parent)
    : QMainWindow(parent, Qt::Window), core_(session.tables) {
  setObjectName("frmShowFile");
  setWindowTitle("Visualiza Registros");

  QMenu* mnuArquivo = menuBar()->addMenu("&Arquivo");
  mnuArquivo->setObjectName("mnuArquivo");
  mnuSalvar_ = mnuArquivo->addAction("&Salvar");
  mnuSalvar_->setObjectName("mnuSalvar");
  mnuSalvar_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  mnuSalvar_->setEnabled(false);
  QAction* mnuSep = mnuArquivo->addSeparator();
  mnuSep->setObjectName("mnuSep");
  mnuFechar_ = mnuArquivo->addAction("&Fechar");
  mnuFechar_->setObjectName("mnuFechar");

  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(Px(60), Px(60), Px(60), Px(60));
  rtbQEMFile_ = new RecordTextView(box);
  rtbQEMFile_->setObjectName("rtbQEMFile");
  rtbQEMFile_->SetReadOnly(true);
  layout->addWidget(rtbQEMFile_);
  setCentralWidget(box);

  statusBar()->setObjectName("stbTR");
  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel(Q(viewer::kPanelStart[i]), this);
    panels_[i]->setObjectName(QString("stbTR%1").arg(i + 1));
    // Only the fourth panel gets stretch 1, so it takes whatever width the three panels with fixed
    // minimums leave.
    statusBar()->addWidget(panels_[i], i == 3 ? 1 : 0);
  }
  panels_[0]->setMinimumWidth(160);
  panels_[1]->setMinimumWidth(70);
  panels_[2]->setMinimumWidth(90);
  resize(Px(9975), Px(5790) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());

  connect(mnuSalvar_, &QAction::triggered, this, &RecordViewer::mnuSalvar_Click);
  connect(mnuFechar_, &QAction::triggered, this, &RecordViewer::mnuFechar_Click);
  connect(rtbQEMFile_, &RecordTextView::clicked, this, &RecordViewer::rtbQEMFile_Click);
}

void RecordViewer::SetQEMFileName(const std::string& path) { core_.SetQEMFileName(path); }

void RecordViewer::ShowModeless() {
  // The window is centred only the first time it is shown, over the parent's window or else the
  // screen's available area; later showings keep the position the user left.
  if (!placed_) {
    placed_ = true;
    const QRect over = parentWidget() ? parentWidget()->window()->frameGeometry()
                                      : (screen() ? screen()->availableGeometry() : QRect());
    if (over.isValid()) move(over.center() - rect().center());
  }
  show();
  raise();
  activateWindow();
}

// Callers number the panels 1 to 4, so Panel(1) reads panels_[0].
QString RecordViewer::Panel(int i) const { return panels_[i - 1]->text(); }

bool RecordViewer::event(QEvent* e) {
  // The base class handles the event first, and its result is returned whatever Form_Activate
  // does.
  const bool handled = QMainWindow::event(e);
  if (e->type() == QEvent::WindowActivate) Form_Activate();
  return handled;
}

void RecordViewer::Form_Activate() {
  setCursor(Qt::WaitCursor);
  if (core_.Activate()) {
    rtbQEMFile_->SetText(&core_.Text());
    ShowText();
  }
  unsetCursor();
}

void RecordViewer::ShowText() {
  // With no loaded text, the box stays read-only and saving is off.
  rtbQEMFile_->SetReadOnly(!core_.Loaded());
  mnuSalvar_->setEnabled(core_.Loaded());
}

void RecordViewer::ShowAnswer(const viewer::ClickAnswer& a) {
  panels_[0]->setText(Q(a.panel1));
  // An answer without field panels updates only panel 1; panels 2 to 4 keep their earlier text.
  if (!a.fieldPanels) return;
  panels_[1]->setText(Q(a.panel2));
  panels_[2]->setText(Q(a.panel3));
  panels_[3]->setText(Q(a.panel4));
  if (a.select) rtbQEMFile_->Select(a.line, a.firstColumn, a.length);
}

void RecordViewer::rtbQEMFile_Click() {
  setCursor(Qt::WaitCursor);
  Guarded({"frmShowFile", "rtbQEMFile_Click", ReportMode::Fatal}, 30, [&] {
    const viewer::TextPos caret = rtbQEMFile_->Caret();
    // The view's columns start at 0 and the core's start at 1, so a caret at column 0 asks about
    // column 1.
    const viewer::ClickAnswer a = core_.Click(caret.line, caret.column + 1);
    // The click's own selection is dropped before ShowAnswer may select the field that was found.
    if (a.fieldPanels) rtbQEMFile_->CollapseSelection();
    ShowAnswer(a);
  });
  setCursor(Qt::ArrowCursor);
}

void RecordViewer::SelTextField(int32_t pRow, int32_t pCol) {
  Guarded({"frmShowFile", "SelTextField", ReportMode::Fatal,
           "pRow=" + std::to_string(pRow) + "\r\npCol=" + std::to_string(pCol)},
          10, [&] { ShowAnswer(core_.SelTextField(pRow, pCol)); });
}

void RecordViewer::mnuSalvar_Click() {
  setCursor(Qt::WaitCursor);
  if (core_.Save()) {
    // The view is told of the change only after a successful save, and it keeps the caret where it
    // can.
    rtbQEMFile_->TextChanged();
    ShowText();
  }
  unsetCursor();
}

void RecordViewer::mnuFechar_Click() { close(); }

void RecordViewer::closeEvent(QCloseEvent* e) {
  // Unsaved edits are asked about first and may keep the window open;
  // closing unloads the text, and the next showing reads the file afresh.
  if (!core_.Close()) return e->ignore();
  QMainWindow::closeEvent(e);
  // Pointing the view at the text again sends the caret back to its start; ShowText then follows
  // whatever the core now reports as loaded.
  rtbQEMFile_->SetText(&core_.Text());
  ShowText();
}

}  // namespace tessivar::gui
