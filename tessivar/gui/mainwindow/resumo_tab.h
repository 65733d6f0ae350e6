#pragma once
// The "Resumo" tab: the verdict and the records per record type.
#include <QWidget>

#include "mainwindow/result_panes.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessivar::gui {

class ResumoTab : public QWidget {
  Q_OBJECT
 public:
  explicit ResumoTab(QWidget* parent = nullptr);

  // This tab's part of clearing the results: both buttons disabled, no
  // verdict, the grid hidden (its cells stay).
  void Reseta();
  // A new file is under way: the grid hidden, the medium buttons disabled.
  void HideResults();
  void SetVerdict(const std::string& text);
  // A result is being made: the grid shows, its cells as they were.
  void ShowGrid();
  // This tab's part of a result: the grid's cells, sized to their texts,
  // the verdict, and "Gerar Mídia..." on for an accepted file.
  void ShowResult(const mainwindow::SummaryCells& cells, const mainwindow::VerdictPanes& verdict);
  // A medium was generated: "Gerar Mídia..." off, "Transmitir..." on.
  void ShowMediumGenerated();

 signals:
  void GenerateMediumClicked();
  void TransmitClicked();

 private:
  QLabel* lblMsg_;
  QTableWidget* grdResumo_;
  QPushButton* cmdGeraMidia_;
  QPushButton* cmdTransmite_;
};

}  // namespace tessivar::gui
