/*
 * Lists the media files found in a folder and lets the user transmit or remove the one selected.
 * Listing takes the rows ListarMidias returns for the folder box's text, fills the four columns,
 * widens the first three to fit their texts and enables the two buttons when there is at least one
 * row. Transmit and remove act on the current item when it is selected, and rebuild its path from
 * the folder text and the raw file-name bytes stored on the item. Changing the folder text clears
 * the list and disables both buttons. Transmitting needs the window given through SetWindow;
 * without it, the click does nothing.
 */
#include "gui/mainwindow/midias_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/error_report.h"
#include "foundation/program_folder.h"
#include "gui/controls/folder_browser.h"
#include "gui/mainwindow/text_room.h"
#include "gui/services/qt_services.h"
#include "mainwindow/media_tab.h"

namespace tessivar::gui {

namespace {
// The file name's own bytes, kept beside the text shown.
constexpr int kNameRole = Qt::UserRole;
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
  // Widths are given in twips and converted to pixels by integer division.
  const struct {
    const char* text;
    int twips;
  } columns[] = {{"Nome da Mídia", 4000}, {"Protocolo HOV", 1500}, {"Data de Transmissão", 1800}, {"Destino", 3700}};
  QStringList headers;
  for (const auto& c : columns) headers << QString::fromUtf8(c.text);
  lsvMidias_->setHeaderLabels(headers);
  // These widths drop the part of a pixel rather than round it; a caption
  // that needs more at this font gets it.
  for (int k = 0; k < 4; ++k)
    lsvMidias_->setColumnWidth(
        k, std::max(columns[k].twips / kTwipsPerPixel, HeaderWidthFor(lsvMidias_->header(), headers[k])));

  cmdTransMidia_ = new QPushButton(QString::fromUtf8("&Transmitir"), this);
  cmdTransMidia_->setObjectName("cmdTransMidia");
  cmdDel_ = new QPushButton(QString::fromUtf8("&Remover"), this);
  cmdDel_->setObjectName("cmdDel");
  // Both buttons stay disabled until a listing finds rows or the user selects an item.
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
  connect(cmdListar_, &QPushButton::clicked, this, &MidiasTab::cmdListar_Click);
  // A choice by keyboard counts as a click.
  connect(lsvMidias_, &QTreeWidget::itemSelectionChanged, this, &MidiasTab::lsvMidias_Click);
  connect(cmdTransMidia_, &QPushButton::clicked, this, &MidiasTab::cmdTransMidia_Click);
  connect(cmdDel_, &QPushButton::clicked, this, &MidiasTab::cmdDel_Click);
}

std::string MidiasTab::Folder() const { return S(txtPathMidias_->Text()); }

void MidiasTab::SetFolder(const std::string& folder) { txtPathMidias_->SetText(Q(folder)); }

// Goes through the button, so the listing runs exactly as it would for a user's click.
void MidiasTab::Relist() { cmdListar_->click(); }

void MidiasTab::cmdListar_Click() {
  Guarded({"frmMain", "cmdListar_Click", ReportMode::Fatal}, [&] {
    std::optional<std::vector<mainwindow::MediaRow>> rows = mainwindow::ListarMidias(S(txtPathMidias_->Text()));
    // When no rows come back, the earlier list stays as it was.
    if (!rows) return;
    lsvMidias_->clear();
    for (const mainwindow::MediaRow& row : *rows) {
      auto* item =
          new QTreeWidgetItem(lsvMidias_, {Q(row.fileName), Q(row.protocolo), Q(row.dataTransmissao), Q(row.destino)});
      // The name is kept as raw bytes, so the path built later uses the exact name rather than the
      // converted display text.
      item->setData(0, kNameRole, QByteArray::fromStdString(row.fileName));
    }
    // The names, protocols and dates shown whole.
    for (int k = 0; k < 3; ++k) {
      // Widths only grow: each starts from the current column width.
      int width = lsvMidias_->columnWidth(k);
      for (int r = 0; r < lsvMidias_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = lsvMidias_->topLevelItem(r);
        width = std::max(width, CellWidthFor(lsvMidias_, item->font(k), item->text(k)));
      }
      lsvMidias_->setColumnWidth(k, width);
    }
    // An empty result does not change the buttons' state.
    if (lsvMidias_->topLevelItemCount() > 0) {
      cmdTransMidia_->setEnabled(true);
      cmdDel_->setEnabled(true);
    }
  });
}

void MidiasTab::lsvMidias_Click() {
  // Selection changes also fire when an item is deselected; only a current, selected item enables
  // the buttons.
  if (lsvMidias_->currentItem() != nullptr && lsvMidias_->currentItem()->isSelected()) {
    cmdTransMidia_->setEnabled(true);
    cmdDel_->setEnabled(true);
  }
}

void MidiasTab::cmdTransMidia_Click() {
  Guarded({"frmMain", "cmdTransMidia_Click", ReportMode::Fatal}, [&] {
    QTreeWidgetItem* item = lsvMidias_->currentItem();
    // With no current selected item, or no window set, nothing is transmitted.
    if (item == nullptr || !item->isSelected() || window_ == nullptr) return;
    const std::string name = item->data(0, kNameRole).toByteArray().toStdString();
    mainwindow::TransmiteArq(BuildPath(S(txtPathMidias_->Text()), name), *window_);
  });
}

void MidiasTab::cmdDel_Click() {
  Guarded({"frmMain", "cmdDel_Click", ReportMode::Fatal}, [&] {
    QTreeWidgetItem* item = lsvMidias_->currentItem();
    if (item == nullptr || !item->isSelected()) return;
    const std::string name = item->data(0, kNameRole).toByteArray().toStdString();
    // If the removal fails, the row stays listed and the buttons keep their state.
    if (!mainwindow::RemoverMidia(S(txtPathMidias_->Text()), name)) return;
    // Deleting the item also removes its row from the tree.
    delete item;
    cmdDel_->setEnabled(false);
    cmdTransMidia_->setEnabled(false);
  });
}

void MidiasTab::txtPathMidias_Change() {
  // Clearing the list on every change keeps rows from an earlier folder from being acted on under
  // the new folder's path.
  lsvMidias_->clear();
  cmdTransMidia_->setEnabled(false);
  cmdDel_->setEnabled(false);
}

}  // namespace tessivar::gui
