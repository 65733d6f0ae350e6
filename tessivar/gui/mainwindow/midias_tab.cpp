#include "gui/mainwindow/midias_tab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/controls/folder_browser.h"

namespace tessivar::gui {

namespace {
// Column widths are given in twips; a pixel is 15 twips on a 96 dpi screen.
constexpr int kTwipsPerPixel = 15;
}  // namespace

MidiasTab::MidiasTab(QWidget* parent) : QWidget(parent) {
  txtPathMidias_ = new FolderBrowser(this);
  txtPathMidias_->setObjectName("txtPathMidias");
  txtPathMidias_->SetDialogType(0);
  cmdListar_ = new QPushButton(QString::fromUtf8("Listar"), this);
  cmdListar_->setObjectName("cmdListar");

  lsvMidias_ = new QTreeWidget(this);
  lsvMidias_->setObjectName("lsvMidias");
  lsvMidias_->setRootIsDecorated(false);
  lsvMidias_->setUniformRowHeights(true);
  const struct {
    const char* text;
    int twips;
  } columns[] = {{"Nome da Mídia", 4000}, {"Protocolo HOV", 1500}, {"Data de Transmissão", 1800}, {"Destino", 3700}};
  QStringList headers;
  for (const auto& c : columns) headers << QString::fromUtf8(c.text);
  lsvMidias_->setHeaderLabels(headers);
  for (int k = 0; k < 4; ++k) lsvMidias_->setColumnWidth(k, columns[k].twips / kTwipsPerPixel);

  cmdTransMidia_ = new QPushButton(QString::fromUtf8("&Transmitir"), this);
  cmdTransMidia_->setObjectName("cmdTransMidia");
  cmdDel_ = new QPushButton(QString::fromUtf8("&Remover"), this);
  cmdDel_->setObjectName("cmdDel");
  cmdTransMidia_->setEnabled(false);
  cmdDel_->setEnabled(false);

  auto* folder = new QHBoxLayout;
  folder->addWidget(txtPathMidias_, 1);
  folder->addWidget(cmdListar_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdTransMidia_);
  buttons->addWidget(cmdDel_);
  auto* page = new QVBoxLayout(this);
  page->addLayout(folder);
  page->addWidget(lsvMidias_, 1);
  page->addLayout(buttons);

  connect(txtPathMidias_, &FolderBrowser::Change, this, &MidiasTab::txtPathMidias_Change);
}

void MidiasTab::txtPathMidias_Change() {
  lsvMidias_->clear();
  cmdTransMidia_->setEnabled(false);
  cmdDel_->setEnabled(false);
}

}  // namespace tessivar::gui
