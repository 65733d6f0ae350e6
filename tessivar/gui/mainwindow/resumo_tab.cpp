#include "gui/mainwindow/resumo_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessivar::gui {

ResumoTab::ResumoTab(QWidget* parent) : QWidget(parent) {
  lblMsg_ = new QLabel(QString::fromUtf8("Nenhum arquivo validado!"), this);
  lblMsg_->setObjectName("lblMsg");
  lblMsg_->setAlignment(Qt::AlignCenter);
  QFont big = lblMsg_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  lblMsg_->setFont(big);

  // Seven rows and five columns; the first row and column are captions.
  grdResumo_ = new QTableWidget(7, 5, this);
  grdResumo_->setObjectName("grdResumo");
  grdResumo_->horizontalHeader()->hide();
  grdResumo_->verticalHeader()->hide();
  grdResumo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResumo_->setSelectionMode(QAbstractItemView::NoSelection);
  grdResumo_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  const char* captions[7] = {"Registros", "Registro 10", "Registro 11", "Registro 65",
                             "Registro 66", "Registro 90", "Total"};
  const char* headers[5] = {"Registros", "Válidos", "Advertências", "Rejeitados", "Total"};
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 5; ++col) {
      auto* item = new QTableWidgetItem;
      if (row == 0) item->setText(QString::fromUtf8(headers[col]));
      else if (col == 0) item->setText(QString::fromUtf8(captions[row]));
      if (row == 0 || col == 0) {
        item->setBackground(palette().button());
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
      }
      item->setTextAlignment(col == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
      grdResumo_->setItem(row, col, item);
    }
  }
  grdResumo_->hide();

  cmdGeraMidia_ = new QPushButton(QString::fromUtf8("Gerar Mídia..."), this);
  cmdGeraMidia_->setObjectName("cmdGeraMidia");
  cmdGeraMidia_->setEnabled(false);
  cmdTransmite_ = new QPushButton(QString::fromUtf8("Transmitir..."), this);
  cmdTransmite_->setObjectName("cmdTransmite");
  cmdTransmite_->setEnabled(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdGeraMidia_);
  buttons->addWidget(cmdTransmite_);
  auto* page = new QVBoxLayout(this);
  page->addWidget(lblMsg_);
  page->addWidget(grdResumo_, 1);
  page->addLayout(buttons);
}

}  // namespace tessivar::gui
