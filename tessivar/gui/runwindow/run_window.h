#pragma once
// The run window, "Validando Arquivo": the main window gives it a file or a
// folder and shows it modal; it starts the run once it is up, shows the
// step, the lines read and the progress, offers "Cancelar", and closes
// itself when the run ends.
#include <QDialog>
#include <QElapsedTimer>
#include <optional>
#include <string>

#include "validation/validation_session.h"
#include "validation/validation_watch.h"

class QLabel;
class QPushButton;
class QTimer;

namespace tessivar::gui {

class Animation;
class PBar;

class RunWindow : public QDialog, public validation::RunView {
  Q_OBJECT

 public:
  explicit RunWindow(validation::ValidationSession& session, QWidget* parent = nullptr);
  ~RunWindow() override;

  // The target of the run, a path the caller checked; the last one set wins.
  void SetarArquivoValidar(const std::string& path);
  void SetarDiretorioValidar(const std::string& path);
  // Shows the window modal and returns once the run has ended.
  int ShowModal();
  // From the start of the run until it has ended.
  bool Running() const { return started_ && !finished_; }
  // The least time between two paints during the run; the texts and the
  // bar take every change at once, the screen shows them at this pace.
  void SetPaintInterval(int milliseconds) { paintInterval_ = milliseconds; }

  // RunView
  void SetStatusText(const std::string& text) override;
  void SetLineCounter(const std::string& text) override;
  void SetLineProgress(int percent) override;
  void EnableClose() override;
  void SetBusy(bool busy) override;
  void StopAnimation() override;
  void Repaint() override;
  void ResetIndicators() override;

 public slots:
  void cmdClose_Click();
  // Esc: the same as "Cancelar" during a run.
  void reject() override;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void Form_Activate();
  void Form_Unload();
  // Paints what changed since the last paint, at once.
  void PaintHeld();
  void RepaintNow();

  validation::ValidationSession& session_;
  validation::ValidationTarget target_;
  std::optional<validation::ScopedRunView> attached_;
  bool started_ = false;
  bool finished_ = false;
  // Deleting the window was asked for during the run: done once it ends.
  bool deletePending_ = false;

  // A screen shows some 60 frames a second; the record pass reports every
  // 775 lines, thousands of times a second. Painting each report floods the
  // display server, so paints are held to this pace.
  static constexpr int kPaintIntervalMs = 33;
  int paintInterval_ = kPaintIntervalMs;
  QElapsedTimer sincePaint_;
  QTimer* paintLater_;
  bool paintHeld_ = false;
  bool paintNow_ = false;

  Animation* oAnimation_;
  QLabel* lblValidando_;
  QLabel* lblReg_;
  QLabel* lblNumRegs_;
  PBar* pbrRegistro_;
  PBar* pbrFormato_;
  QLabel* Picture2_;
  QPushButton* cmdClose_;
};

}  // namespace tessivar::gui
