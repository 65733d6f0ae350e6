#include "gui/mainwindow/configurar_tab.h"

#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QResizeEvent>

#include "gui/controls/folder_browser.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

ConfigurarTab::ConfigurarTab(QWidget* parent) : QWidget(parent) {
  lblPath_ = new QLabel(QString::fromUtf8("Caminho completo do programa de HOV (HOV):"), this);
  lblPath_->setObjectName("lblPath");
  txtPathHOV_ = new FolderBrowser(this);
  txtPathHOV_->setObjectName("txtPathHOV");
  txtPathHOV_->SetDialogType(1);
  txtPathHOV_->SetFilter("HOV|hov.exe|Exe Files|*.exe");

  // The limit box stands inside its sentence, where the blanks leave room.
  Label1_ = new QLabel(this);
  Label1_->setObjectName("Label1");
  Label1_->setText(
      QString::fromUtf8("Listar somente as primeiras                               "
                        "críticas do relatório de Críticas."));
  txtNum_ = new QLineEdit(Label1_);
  txtNum_->setObjectName("txtNum");
  txtNum_->setAlignment(Qt::AlignRight);
  // The sentence's line is as tall as the box, whose frame and text need
  // more than a line of text.
  Label1_->setMinimumHeight(txtNum_->sizeHint().height());

  auto* grid = new QGridLayout(this);
  grid->addWidget(lblPath_, 0, 0);
  grid->addWidget(txtPathHOV_, 1, 0);
  grid->addWidget(Label1_, 2, 0);
  grid->setRowStretch(3, 1);
  txtNum_->installEventFilter(this);
}

std::string ConfigurarTab::HovPath() const { return S(txtPathHOV_->Text()); }

void ConfigurarTab::SetHovPath(const std::string& path) { txtPathHOV_->SetText(Q(path)); }

std::string ConfigurarTab::LimitText() const { return S(txtNum_->text()); }

void ConfigurarTab::SetLimitText(const std::string& text) { txtNum_->setText(Q(text)); }

void ConfigurarTab::FocusHovPath() { txtPathHOV_->setFocus(Qt::OtherFocusReason); }

void ConfigurarTab::FocusLimit() { txtNum_->setFocus(Qt::OtherFocusReason); }

bool ConfigurarTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtNum_ && event->type() == QEvent::FocusOut) {
    // Focus that leaves for another window (a message box among them) is
    // not the user leaving the box.
    Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      emit LimitBoxLeft(reason == Qt::MouseFocusReason);
  }
  return QWidget::eventFilter(watched, event);
}

void ConfigurarTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceLimitBox();
}

void ConfigurarTab::PlaceLimitBox() {
  // Over the run of blanks after "primeiras".
  QFontMetrics fm(Label1_->font());
  int left = fm.horizontalAdvance(QString::fromUtf8("Listar somente as primeiras "));
  int width = fm.horizontalAdvance(QString(29, ' '));
  int height = std::min(Label1_->height(), txtNum_->sizeHint().height());
  txtNum_->setGeometry(left, (Label1_->height() - height) / 2, width, height);
}

}  // namespace tessivar::gui
