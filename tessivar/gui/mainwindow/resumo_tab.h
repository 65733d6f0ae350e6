#pragma once
// The "Resumo" tab: the verdict and the records per record type.
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace tessivar::gui {

class ResumoTab : public QWidget {
  Q_OBJECT
 public:
  explicit ResumoTab(QWidget* parent = nullptr);

  QLabel* lblMsg() const { return lblMsg_; }
  QTableWidget* grdResumo() const { return grdResumo_; }
  QPushButton* cmdGeraMidia() const { return cmdGeraMidia_; }
  QPushButton* cmdTransmite() const { return cmdTransmite_; }

 private:
  QLabel* lblMsg_;
  QTableWidget* grdResumo_;
  QPushButton* cmdGeraMidia_;
  QPushButton* cmdTransmite_;
};

}  // namespace tessivar::gui
