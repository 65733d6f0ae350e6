#pragma once
// The export window, "Exporta Relatório de Críticas": shown modal by the main
// window, it exports every critique of the last validated file as soon as it
// is up, shows the progress with "&Cancela", and closes itself when the
// export ends. Closing it during the export cancels the export.
#include <QDialog>

#include "reports/export_run.h"
#include "validation/validation_session.h"

class QLabel;
class QPushButton;

namespace tessivar::gui {

class PBar;

class ExportWindow : public QDialog {
  Q_OBJECT

 public:
  explicit ExportWindow(validation::ValidationSession& session, QWidget* parent = nullptr);

  // Shows the window modal and returns once the export has ended.
  int ShowModal();
  bool Running() const { return running_; }
  // How the last export ended.
  reports::ExportEnd LastEnd() const { return end_; }

 public slots:
  // Asks first; "Sim" stops the export at its next check.
  void cmdCancela_Click();
  // Esc: a cancel without the question, as the close box.
  void reject() override;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Form_Activate();

  validation::ValidationSession& session_;
  bool cancel_ = false;
  bool started_ = false;
  bool running_ = false;
  reports::ExportEnd end_ = reports::ExportEnd::NoTarget;

  QLabel* lblStatus_;
  PBar* pbrStatus_;
  QPushButton* cmdCancela_;
};

}  // namespace tessivar::gui
