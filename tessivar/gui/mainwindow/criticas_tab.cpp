#include "gui/mainwindow/criticas_tab.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessivar::gui {

CriticasTab::CriticasTab(QWidget* parent) : QWidget(parent) {
  lblMsg2_ = new QLabel(QString::fromUtf8("Nenhum arquivo validado!"), this);
  lblMsg2_->setObjectName("lblMsg2");
  QFont bold = lblMsg2_->font();
  bold.setBold(true);
  lblMsg2_->setFont(bold);
  lblRel_ = new QLabel(QString::fromUtf8("Relatório de Críticas:"), this);
  lblRel_->setObjectName("lblRel");
  lblSelErro_ = new QLabel(QString::fromUtf8("Selecione um erro ou advertência..."), this);
  lblSelErro_->setObjectName("lblSelErro");
  Label2_ = new QLabel(QString::fromUtf8("Listar:"), this);
  Label2_->setObjectName("Label2");
  const char* options[3] = {"Tudo", "Advertências", "Erros"};
  auto* group = new QButtonGroup(this);
  for (size_t k = 0; k < optErros_.size(); ++k) {
    optErros_[k] = new QRadioButton(QString::fromUtf8(options[k]), this);
    optErros_[k]->setObjectName(QString("optErros(%1)").arg(k));
    optErros_[k]->setEnabled(false);
    group->addButton(optErros_[k], static_cast<int>(k));
  }

  // Report view; its columns are set when critiques are listed.
  lsvErro_ = new QTreeWidget(this);
  lsvErro_->setObjectName("lsvErro");
  lsvErro_->setRootIsDecorated(false);
  lsvErro_->setUniformRowHeights(true);
  lsvErro_->setHeaderHidden(false);
  lsvErro_->setColumnCount(0);

  rtbRow_ = new QTextEdit(this);
  rtbRow_->setObjectName("rtbRow");
  rtbRow_->setReadOnly(true);
  rtbRow_->setLineWrapMode(QTextEdit::NoWrap);
  rtbRow_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  rtbRow_->setFixedHeight(rtbRow_->fontMetrics().height() * 2 + 16);
  lblRow_ = new QLabel(QString::fromUtf8("Linha: x         Posição: n          Tamanho: m"), this);
  lblRow_->setObjectName("lblRow");

  cmdExport_ = new QPushButton(QString::fromUtf8("Exportar"), this);
  cmdExport_->setObjectName("cmdExport");
  cmdPrint_ = new QPushButton(QString::fromUtf8("&Imprimir"), this);
  cmdPrint_->setObjectName("cmdPrint");

  // Nothing validated yet: the panes are as a reset leaves them.
  for (QWidget* w : std::initializer_list<QWidget*>{lblRel_, lsvErro_, rtbRow_, lblRow_, lblSelErro_}) w->hide();
  cmdExport_->setEnabled(false);
  cmdPrint_->setEnabled(false);

  auto* filter = new QHBoxLayout;
  filter->addWidget(lblMsg2_, 1);
  filter->addWidget(Label2_);
  for (QRadioButton* o : optErros_) filter->addWidget(o);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lblSelErro_, 1);
  buttons->addWidget(cmdExport_);
  buttons->addWidget(cmdPrint_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(filter);
  page->addWidget(lblRel_);
  page->addWidget(lsvErro_, 1);
  page->addWidget(lblRow_);
  page->addWidget(rtbRow_);
  page->addLayout(buttons);
}

int CriticasTab::ListOption() const {
  for (size_t k = 0; k < optErros_.size(); ++k)
    if (optErros_[k]->isChecked()) return static_cast<int>(k);
  return -1;
}

void CriticasTab::SetListOption(int index) {
  if (index >= 0 && index < 3) {
    optErros_[static_cast<size_t>(index)]->setChecked(true);
    return;
  }
  // No option: an exclusive group keeps one checked unless told otherwise.
  auto* group = optErros_[0]->group();
  group->setExclusive(false);
  for (QRadioButton* o : optErros_) o->setChecked(false);
  group->setExclusive(true);
}

void CriticasTab::LockListOption() {
  Label2_->setEnabled(false);
  for (QRadioButton* o : optErros_) o->setEnabled(false);
  optErros_[2]->setChecked(true);
}

void CriticasTab::HideLine() {
  rtbRow_->hide();
  lblRow_->hide();
}

}  // namespace tessivar::gui
