#pragma once
// The "Resumo" tab: the verdict and the records per record type.
#include <QWidget>

#include "mainwindow/result_panes.h"
#include "validation/critique_list.h"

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
  // Fills the grid from the list's per-record-type counters and shows the
  // verdict; returns it for the critiques tab. A counter overflow is
  // reported and ends the program.
  mainwindow::VerdictPanes MontaResultado(const validation::CritiqueList& list);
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
