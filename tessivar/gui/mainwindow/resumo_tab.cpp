/*
 * Builds the summary tab: a bold verdict label, a grid of summary cells hidden until a result
 * exists, and two medium buttons that start disabled and only re-emit their clicks as signals. The
 * owner drives the tab through calls: ShowGrid and ShowResult fill, size and show the grid and may
 * enable "Gerar Mídia...", ShowMediumGenerated moves the enabled state to "Transmitir...", and
 * HideResults or Reseta hide the grid and disable both buttons. Every cell item is created once in
 * the constructor, and later calls only change its text, alignment and font.
 */
#include "gui/mainwindow/resumo_tab.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "gui/mainwindow/text_room.h"
#include "gui/services/qt_services.h"

namespace tessivar::gui {

namespace {
// Row height and minimum column width in twips, handed to Px for pixels.
constexpr int kHeadRowTwips = 500;
constexpr int kColumnTwips = 1200;
}  // namespace

ResumoTab::ResumoTab(QWidget* parent) : QWidget(parent) {
  lblMsg_ = new QLabel(QString::fromUtf8("Nenhum arquivo validado!"), this);
  lblMsg_->setObjectName("lblMsg");
  lblMsg_->setAlignment(Qt::AlignCenter);
  QFont big = lblMsg_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.4);
  lblMsg_->setFont(big);

  // Seven rows and five columns; the first row and column are captions,
  // shaded like a grid's fixed cells.
  grdResumo_ = new QTableWidget(mainwindow::kSummaryRows, mainwindow::kSummaryColumns, this);
  grdResumo_->setObjectName("grdResumo");
  grdResumo_->horizontalHeader()->hide();
  grdResumo_->verticalHeader()->hide();
  grdResumo_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdResumo_->setSelectionMode(QAbstractItemView::NoSelection);
  for (int row = 0; row < grdResumo_->rowCount(); ++row) {
    for (int col = 0; col < grdResumo_->columnCount(); ++col) {
      auto* item = new QTableWidgetItem;
      // The shade is the tab palette's button brush as it is at construction; a later palette
      // change does not reach these cells.
      if (row == 0 || col == 0) item->setBackground(palette().button());
      item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grdResumo_->setItem(row, col, item);
    }
  }
  // Stays hidden until ShowGrid; HideResults hides it again.
  grdResumo_->hide();

  cmdGeraMidia_ = new QPushButton(QString::fromUtf8("Gerar Mídia..."), this);
  cmdGeraMidia_->setObjectName("cmdGeraMidia");
  // Only ShowResult enables this button, and only ShowMediumGenerated enables "Transmitir...".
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
  // The buttons act through these signals alone; the owner decides what a click does.
  connect(cmdGeraMidia_, &QPushButton::clicked, this, &ResumoTab::GenerateMediumClicked);
  connect(cmdTransmite_, &QPushButton::clicked, this, &ResumoTab::TransmitClicked);
}

void ResumoTab::ShowMediumGenerated() {
  cmdGeraMidia_->setEnabled(false);
  cmdTransmite_->setEnabled(true);
}

// The verdict text and the cells stay as they are; Reseta also puts the label back to its starting
// text.
void ResumoTab::HideResults() {
  grdResumo_->hide();
  cmdGeraMidia_->setEnabled(false);
  cmdTransmite_->setEnabled(false);
}

void ResumoTab::Reseta() {
  HideResults();
  lblMsg_->setText(QString::fromUtf8("Nenhum arquivo validado!"));
}

void ResumoTab::SetVerdict(const std::string& text) { lblMsg_->setText(Q(text)); }

void ResumoTab::ShowGrid() { grdResumo_->show(); }

// Reads an item for every row and column, so it relies on the items made in the constructor.
void ResumoTab::ShowResult(const mainwindow::SummaryCells& cells, const mainwindow::VerdictPanes& verdict) {
  const int rows = grdResumo_->rowCount(), columns = grdResumo_->columnCount();
  grdResumo_->setRowHeight(0, Px(kHeadRowTwips));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      QTableWidgetItem* item = grdResumo_->item(r, c);
      item->setText(Q(cells.At(r, c)));
      // Caption cells are centred; the rest keep the right alignment set at construction.
      if (r == 0 || c == 0) item->setTextAlignment(Qt::AlignCenter);
      QFont f = item->font();
      // With seven rows and five columns, row 6 and column 4 are bold, and every other cell is set
      // back to regular.
      f.setBold(c == columns - 1 || r == rows - 1);
      item->setFont(f);
    }
  }
  // A column narrower than its widest text (a caption at this font, a big
  // count) grows to it; the grid line is drawn inside the column.
  const int gridLine = grdResumo_->showGrid() ? 1 : 0;
  // Each column starts at Px(1200) and grows to its widest cell. For example, if that minimum is
  // 80 px and a count needs 95 px with grid lines shown, the column is set to 96 px.
  for (int c = 0; c < columns; ++c) {
    int width = Px(kColumnTwips);
    for (int r = 0; r < rows; ++r) {
      const QTableWidgetItem* item = grdResumo_->item(r, c);
      width = std::max(width, CellWidthFor(grdResumo_, item->font(), item->text()) + gridLine);
    }
    grdResumo_->setColumnWidth(c, width);
  }
  lblMsg_->setText(Q(verdict.lblMsg));
  // This only enables the button; an earlier HideResults or Reseta is what turns it off.
  if (verdict.enableGeraMidia) cmdGeraMidia_->setEnabled(true);
}

}  // namespace tessivar::gui
