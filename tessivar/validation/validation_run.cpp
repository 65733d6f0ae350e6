#include "validation/validation_run.h"

#include <cstdlib>
#include <optional>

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

// The findings of the run are dropped and the main window shows none.
void ForgetFindings(ValidationSession& s) {
  s.file.gsArquivoAtual.clear();
  s.critiques.SetQtdCriticas(0);
  s.MainWindow().Reseta();
}

// Another program replaced, removed, appended to or wrote over the file
// while it was read: the findings are those of another file, or of a
// mixture. No verdict is given, and the user is told to validate it again.
bool ChangedDuringRun(ValidationSession& s, const std::string& path, const std::optional<OwnFileStamp>& start) {
  if (FileStampAt(path) == start) return false;
  s.bArquivoAlterado = true;
  s.critiques.ClearResumo();
  ForgetFindings(s);
  s.RunWindow().StopAnimation();
  s.MainWindow().RestoreFromTray();
  Prompt(PromptIcon::Critical, kAppTitle, "O arquivo foi modificado! Voce deverá validá-lo novamente.");
  return true;
}

// One file's validation, as its steps. step is the one under way, for the
// failure report.
class FileRun {
 public:
  FileRun(ValidationSession& s, const std::string& path) : s_(s), crit_(s.critiques), path_(path) {}

  bool Run();
  int step = 10;

 private:
  void Reset();
  void TakeFile();
  void ResetForPass();
  bool RecordPass();
  bool AwaitCount(BackgroundRowCount& count);
  bool TakeCount(BackgroundRowCount& count);
  void ShowVerdict();
  void ForgetCancelled();
  bool Accepted() const { return crit_.QtdRejeicoes() == 0 && !s_.run.bCancelado && !s_.bFalhaArquivo; }

  ValidationSession& s_;
  CritiqueList& crit_;
  const std::string& path_;
  std::optional<OwnFileStamp> identity_;
  // The line count's outcome, settled once: whether the pass goes on, and
  // the clock's reading when it began.
  bool settled_ = false;
  bool go_ = false;
  int64_t start_ = 0;
};

bool FileRun::Run() {
  Reset();

  step = 20;
  s_.MainWindow().HideResults(FileNameOf(path_));

  step = 30;
  TakeFile();

  step = 40;
  if (!PreValida(s_)) {
    if (!s_.bFalhaArquivo && !s_.run.bCancelado) ChangedDuringRun(s_, path_, identity_);
    return false;
  }

  step = 50;
  ResetForPass();

  step = 60;
  if (!RecordPass()) return false;

  if (go_) {
    step = 90;
    ShowVerdict();
  }

  step = 100;
  ForgetCancelled();
  return Accepted();
}

// A stopped or interrupted earlier run must not hide this file's findings.
void FileRun::Reset() {
  s_.run.bCancelado = false;
  s_.run.bInterromper = false;
  s_.bFalhaArquivo = false;
  s_.bArquivoAlterado = false;
  crit_.ClearResumo();
  crit_.SetQtdCriticas(0);
}

void FileRun::TakeFile() {
  s_.file.gsArquivoAtual = path_;
  // Before anything is read: the run's verdict is for this file only.
  identity_ = FileStampAt(path_);
}

void FileRun::ResetForPass() {
  s_.run.bCancelado = false;
  s_.run.bInterromper = false;
  crit_.Recreate();
  s_.tables.DropRunMessages();
  crit_.SetQtdCriticas(0);
}

// The lines are counted on a thread of their own while the pass begins; the
// pass waits for the count before it shows or checks anything that needs
// it, and the user may cancel while it waits. False when the file could not
// be counted or another program changed it meanwhile.
bool FileRun::RecordPass() {
  s_.RunWindow().SetStatusText("Calculando o tamanho do arquivo...");
  s_.RunWindow().Repaint();
  BackgroundRowCount count(path_);
  try {
    ValidaRegs(
        s_, path_, [&] { return AwaitCount(count); }, [&] { return count.Finished(); });
  } catch (...) {
    // Nothing of the pass is told before the count, and a pass that the
    // count stopped did not run.
    if (AwaitCount(count)) throw;
  }
  if (!AwaitCount(count) && s_.bFalhaArquivo) return false;
  return !(go_ && !s_.run.bCancelado && !s_.bFalhaArquivo && ChangedDuringRun(s_, path_, identity_));
}

// A run window is told "0 de N" and the progress that the pass made
// meanwhile as soon as the count is known.
bool FileRun::AwaitCount(BackgroundRowCount& count) {
  if (settled_) return go_;
  settled_ = true;
  if (!TakeCount(count)) return false;
  start_ = SecondsOnClock(Now());
  step = 70;
  if (s_.run.bCancelado) return false;
  s_.RunWindow().SetLineProgress(0);
  s_.RunWindow().SetStatusText("Validando registros do arquivo...");
  s_.RunWindow().SetLineCounter("0 de " + FormatThousands(s_.lTotalLinhas));
  step = 80;
  go_ = true;
  return true;
}

bool FileRun::TakeCount(BackgroundRowCount& count) {
  YieldService& yield = *CurrentServices().yield;
  try {
    s_.lTotalLinhas = count.Join([&] {
      if (yield.InputPending()) yield.Yield();
    });
  } catch (const Failure&) {
    // Already shown and logged by the count; the file is not accepted.
    s_.bFalhaArquivo = true;
    s_.RunWindow().EnableClose();
    return false;
  }
  s_.RunWindow().EnableClose();
  return true;
}

// A file that could not be read was not validated: no verdict and no
// summary, which with nothing rejected would read as accepted.
void FileRun::ShowVerdict() {
  if (s_.run.bCancelado || s_.bFalhaArquivo) return;
  s_.RunWindow().SetLineProgress(100);
  s_.RunWindow().SetStatusText("Validação concluída em " + MontaTempo(SecondsOnClock(Now()) - start_));
  if (crit_.QtdRejeicoes() == 0 && !s_.run.gbPararMonitor && !s_.singleFileMode) return;
  s_.RunWindow().SetBusy(true);
  crit_.CalculaResumo();
  s_.MainWindow().MontaResultado();
  s_.RunWindow().SetBusy(false);
  s_.RunWindow().StopAnimation();
  if (crit_.glQtdRejeicoes > kMaxStoredRejections) {
    Prompt(PromptIcon::Critical, kAppTitle, "A validação foi cancelada pois o arquivo apresenta mais de 30.000 erros!");
  }
}

void FileRun::ForgetCancelled() {
  if (s_.run.bCancelado) ForgetFindings(s_);
}

}  // namespace

bool ArquivoValido(ValidationSession& s, const std::string& sArqPath) {
  FileRun run(s, sArqPath);
  try {
    return run.Run();
  } catch (const Failure& f) {
    ReportFailure("frmStatus", "ArquivoValido", "sArqPath=" + sArqPath, f, run.step, ReportMode::Fatal);
    return false;
  }
}

}  // namespace tessivar::validation
