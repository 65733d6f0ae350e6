#pragma once
// What the windows show of a validation: one view for the run window, one
// for the main window. Every hook does nothing by default, so a window
// implements only what it shows and a test records only what it checks.
// A view is attached to a session with ScopedRunView / ScopedMainView
// (validation_session.h).
#include <array>
#include <string>

namespace tessivar::validation {

// The run window: where the validation of one file stands.
class RunView {
 public:
  virtual ~RunView() = default;

  // The step under way ("Validando registros do arquivo...", the time taken).
  virtual void SetStatusText(const std::string& /*text*/) {}
  // Lines read so far, as "1.550 de 20.000".
  virtual void SetLineCounter(const std::string& /*text*/) {}
  // Share of the lines read, 0..100.
  virtual void SetLineProgress(int /*percent*/) {}
  // The user may now close the window.
  virtual void EnableClose() {}
  // True while the summary is computed: the window shows it is busy.
  virtual void SetBusy(bool /*busy*/) {}
  virtual void StopAnimation() {}
  // Repaint at once, before a step that does not yield.
  virtual void Repaint() {}
  // A new file or a new pass of the watch: the animation runs again (200 ms
  // a frame), both bars are at 0, the line counter is empty; repainted.
  virtual void ResetIndicators() {}
};

// The main window's tabs; the value is the tab's index in the window.
enum class MainTab { Configurar = 0, Validar = 1, Resumo = 2, Criticas = 3, Midias = 4, Sobre = 5 };

// The main window: the file's header, the verdict and the results.
class MainView {
 public:
  virtual ~MainView() = default;

  // A new file is being validated: earlier results are hidden; fileName is
  // the file's name without its folder.
  virtual void HideResults(const std::string& /*fileName*/) {}
  // The 13 texts of the record-10 fields (UTF-8); entry 1 is empty.
  virtual void ShowRecord10(const std::array<std::string, 13>& /*texts*/) {}
  // The verdict on the summary tab and on the critiques tab.
  virtual void SetVerdict(const std::string& /*summaryVerdict*/, const std::string& /*critiquesVerdict*/) {}
  // Lists the critiques again, as the chosen option filters them.
  virtual void VerificaOpcao() {}
  // Shows the summary and the verdict of the finished validation.
  virtual void MontaResultado() {}
  // Clears the result panes and the current-file state (a cancelled run).
  virtual void Reseta() {}
  virtual void ShowTab(MainTab /*tab*/) {}
  // Generates the transmission medium of the current file; true on success.
  // Every failure has been told to the user.
  virtual bool MidiaGerar() { return false; }
  // The path of the medium that MidiaGerar made last; empty when unknown.
  virtual std::string MidiaGerada() { return {}; }
  // Brings the window back from the tray before a message.
  virtual void RestoreFromTray() {}
};

}  // namespace tessivar::validation
