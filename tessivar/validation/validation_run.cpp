#include "validation/validation_run.h"

#include <cstdlib>
#include <optional>

#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/file_changes.h"
#include "foundation/program_folder.h"
#include "foundation/row_count.h"
#include "foundation/services.h"
#include "validation/header_prevalidation.h"
#include "validation/record_pass.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

std::string MontaTempo(int64_t t) {
  if (t > 60) {
    int64_t m = t / 60;
    return std::to_string(m) + " min " + std::to_string(t - m * 60) + " seg";
  }
  return std::to_string(t) + " seg";
}

std::string MontaTempo(const std::string& value) {
  size_t k = 0;
  while (k < value.size() && value[k] == ' ') ++k;
  bool neg = k < value.size() && value[k] == '-';
  if (neg || (k < value.size() && value[k] == '+')) ++k;
  int64_t t = 0;
  for (; k < value.size() && value[k] >= '0' && value[k] <= '9'; ++k) {
    if (t > (INT64_MAX - 9) / 10) break;
    t = t * 10 + (value[k] - '0');
  }
  return MontaTempo(neg ? -t : t);
}

namespace {

int64_t SecondsOf(const LocalDateTime& t) {
  int64_t days = IsValidCalendarDate(t.year, t.month, t.day) ? DateSerial(t.year, t.month, t.day) : 0;
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Another program replaced, removed, appended to or wrote over the file
// while it was read: the findings are those of another file, or of a
// mixture. No verdict is given, and the user is told to validate it again.
bool ChangedDuringRun(ValidationSession& s, const std::string& path, const std::optional<OwnFileStamp>& start) {
  if (FileStampAt(path) == start) return false;
  s.bArquivoAlterado = true;
  s.file.gsArquivoAtual.clear();
  s.critiques.SetQtdCriticas(0);
  s.critiques.ClearResumo();
  s.MainWindow().Reseta();
  s.RunWindow().StopAnimation();
  s.MainWindow().RestoreFromTray();
  Prompt(PromptIcon::Critical, kAppTitle, "O arquivo foi modificado! Voce deverá validá-lo novamente.");
  return true;
}

}  // namespace

bool ArquivoValido(ValidationSession& s, const std::string& sArqPath) {
  int step = 10;
  try {
    CritiqueList& crit = s.critiques;
    bool result = false;
    // A stopped or interrupted earlier run must not hide this file's findings.
    s.run.bCancelado = false;
    s.run.bInterromper = false;
    s.bFalhaArquivo = false;
    s.bArquivoAlterado = false;
    crit.ClearResumo();
    crit.SetQtdCriticas(0);

    step = 20;
    s.MainWindow().HideResults(FileNameOf(sArqPath));
    step = 30;
    s.file.gsArquivoAtual = sArqPath;
    // Before anything is read: the run's verdict is for this file only.
    const std::optional<OwnFileStamp> identity = FileStampAt(sArqPath);
    step = 40;
    result = PreValida(s);
    if (!result) {
      if (!s.bFalhaArquivo && !s.run.bCancelado) ChangedDuringRun(s, sArqPath, identity);
      return false;
    }

    step = 50;
    s.run.bCancelado = false;
    s.run.bInterromper = false;
    crit.Recreate();
    s.tables.DropRunMessages();
    crit.SetQtdCriticas(0);

    step = 60;
    s.RunWindow().SetStatusText("Calculando o tamanho do arquivo...");
    s.RunWindow().Repaint();
    // The lines are counted on a thread of their own while the pass begins;
    // the pass waits for the count before it shows or checks anything that
    // needs it, and the user may cancel while it waits. A run window is
    // told "0 de N" and the progress that the pass made meanwhile as soon
    // as the count is known.
    BackgroundRowCount count(sArqPath);
    bool settled = false, go = false;
    int64_t start = 0;
    auto settle = [&]() -> bool {
      if (settled) return go;
      settled = true;
      YieldService& yield = *CurrentServices().yield;
      try {
        s.lTotalLinhas = count.Join([&] {
          if (yield.InputPending()) yield.Yield();
        });
      } catch (const Failure&) {
        // Already shown and logged by the count; the file is not accepted.
        s.bFalhaArquivo = true;
        s.RunWindow().EnableClose();
        return false;
      }
      s.RunWindow().EnableClose();
      start = SecondsOf(Now());
      step = 70;
      if (s.run.bCancelado) return false;
      s.RunWindow().SetLineProgress(0);
      s.RunWindow().SetStatusText("Validando registros do arquivo...");
      s.RunWindow().SetLineCounter("0 de " + FormatThousands(s.lTotalLinhas));
      step = 80;
      go = true;
      return true;
    };
    try {
      ValidaRegs(s, sArqPath, settle, [&] { return count.Finished(); });
    } catch (...) {
      // Nothing of the pass is told before the count, and a pass that the
      // count stopped did not run.
      if (settle()) throw;
    }
    if (!settle() && s.bFalhaArquivo) return false;
    if (go && !s.run.bCancelado && !s.bFalhaArquivo && ChangedDuringRun(s, sArqPath, identity)) return false;

    if (go) {
      step = 90;
      // A file that could not be read was not validated: no verdict and no
      // summary, which with nothing rejected would read as accepted.
      if (!s.run.bCancelado && !s.bFalhaArquivo) {
        s.RunWindow().SetLineProgress(100);
        s.RunWindow().SetStatusText("Validação concluída em " + MontaTempo(SecondsOf(Now()) - start));
        if (crit.QtdRejeicoes() > 0 || s.run.gbPararMonitor || s.singleFileMode) {
          s.RunWindow().SetBusy(true);
          crit.CalculaResumo();
          s.MainWindow().MontaResultado();
          s.RunWindow().SetBusy(false);
          s.RunWindow().StopAnimation();
          if (crit.glQtdRejeicoes > kMaxStoredRejections) {
            Prompt(PromptIcon::Critical, kAppTitle,
                   "A validação foi cancelada pois o arquivo apresenta mais de 30.000 erros!");
          }
        }
      }
    }
    step = 100;
    if (s.run.bCancelado) {
      s.file.gsArquivoAtual.clear();
      crit.SetQtdCriticas(0);
      s.MainWindow().Reseta();
    }
    if (crit.QtdRejeicoes() > 0 || s.run.bCancelado || s.bFalhaArquivo) result = false;
    return result;
  } catch (const Failure& f) {
    ReportFailure("frmStatus", "ArquivoValido", "sArqPath=" + sArqPath, f, step, ReportMode::Fatal);
    return false;
  }
}

}  // namespace tessivar::validation
