/*
 * Runs the critique export as a series of numbered steps inside Reported. ExportSteps checks the
 * validated file, asks for a target, writes the critiques with a progress callback that can stop
 * the writer, then offers to open the result. Exporta owns the step counter and the outcome, and
 * ExportSteps updates both as it goes.
 */
#include "reports/export_run.h"

#include <cmath>

#include "foundation/error_report.h"
#include "foundation/file_dialogs.h"
#include "foundation/file_version_utils.h"
#include "reports/critique_export.h"

namespace tessivar::reports {

namespace {

// The export's steps; `step` is the one a failure is reported at.
ExportEnd ExportSteps(const validation::ValidationSession& s, ProgressSink& bar, const std::function<bool()>& cancelled,
                      int& step) {
  const std::string& data = s.file.gsArquivoAtual;
  if (!FileExists(data)) {
    Prompt(PromptIcon::Exclamation, "Arquivo Inválido", "Arquivo " + data + " não encontrado!");
    return ExportEnd::MissingFile;
  }
  step = 20;
  std::string target = ShowSaveDialog("Save File", "");
  if (target.empty()) return ExportEnd::NoTarget;
  step = 30;
  bar.SetValue(0);
  bool stopped = false;
  step = 50;
  // The callback turns the written count into a percentage, so 250 of 1000 gives 25. A zero total
  // leaves the bar alone. Returning false asks the writer to stop, and `stopped` remembers that
  // the stop was a cancel.
  ExportCritiquesToFile(target, s, Now(), [&](int32_t written, int32_t) {
    if (cancelled()) {
      stopped = true;
      return false;
    }
    // The count is read again: the list may have changed meanwhile.
    int32_t total = s.critiques.GetQtdCriticas();
    if (total > 0) bar.SetValue(static_cast<int>(std::nearbyint(written * 100.0 / total)));
    YieldService& loop = *CurrentServices().yield;
    if (loop.InputPending()) loop.Yield();
    return true;
  });
  step = 60;
  // The bar is filled even after a cancel, before the outcome is returned.
  bar.SetValue(100);
  if (stopped) return ExportEnd::Cancelled;
  step = 70;
  if (Prompt(PromptIcon::Question, "Relatório de Críticas",
             "O arquivo " + target + " foi criado com sucesso! Deseja visualizá-lo ?",
             PromptButtons::YesNo) == PromptAnswer::Yes) {
    if (!CurrentServices().processes->OpenWithDesktop(target))
      Prompt(PromptIcon::Information, kAppTitle, "Não foi possível abrir o arquivo " + target + ".");
  }
  return ExportEnd::Finished;
}

}  // namespace

ExportEnd Exporta(const validation::ValidationSession& s, ProgressSink& bar, const std::function<bool()>& cancelled) {
  int step = 10;
  // Stays Failed whenever ExportSteps does not return normally.
  ExportEnd end = ExportEnd::Failed;
  Reported({"frmExport", "Exporta", ReportMode::Recoverable}, step,
           [&] { end = ExportSteps(s, bar, cancelled, step); });
  return end;
}

}  // namespace tessivar::reports
