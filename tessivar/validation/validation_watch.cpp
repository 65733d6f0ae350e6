#include "validation/validation_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "foundation/ascii_text.h"
#include "foundation/error_report.h"
#include "foundation/file_access.h"
#include "foundation/file_changes.h"
#include "foundation/file_version_utils.h"
#include "foundation/folder_walk.h"
#include "foundation/program_folder.h"
#include "foundation/services.h"
#include "validation/validation_run.h"

namespace tessivar::validation {

namespace {

constexpr const char* kProcessedPrefix = "MIDIA_GERADA_";
constexpr size_t kProcessedPrefixLength = 13;

// The name without its extension.
std::string BaseNameOf(const std::string& name) {
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void StopWatch(ValidationSession& s) { s.run.gbPararMonitor = true; }

std::string MediumClause(ValidationSession& s) {
  std::string medium = s.MainWindow().MidiaGerada();
  return medium.empty() ? std::string("A mídia do arquivo") : "A mídia \"" + medium + "\" do arquivo";
}

// The validated file is no longer the one that was validated: it keeps its
// name, so that it is validated again, and the user hears why the watch ends.
void TellChangedAfterValidation(ValidationSession& s, const std::string& path) {
  Prompt(PromptIcon::Exclamation, kAppTitle,
         MediumClause(s) + " \"" + path +
             "\" foi gerada, mas o arquivo foi alterado ou substituído depois de validado e não foi renomeado. "
             "Confira a mídia e valide o arquivo novamente. O monitoramento do diretório foi encerrado.");
}

// A processed file that could not be moved: reported and logged; the
// program goes on.
void ReportFailedMove(ValidationSession& s, const std::string& procedure, const std::string& path,
                      const std::string& target, const Failure& f, int step) {
  ReportError(kAppTitle, "frmStatus", procedure,
              MediumClause(s) + " \"" + path + "\" foi gerada, mas o arquivo não pôde ser renomeado para \"" + target +
                  "\". O monitoramento do diretório foi encerrado.",
              "sPathArq=" + target, f.Number(), f.Description(), f.Source(), step, ReportMode::Recoverable);
}

// One file taken from the watched folder, from validation to renaming.
void ProcessFile(ValidationSession& s, const std::string& folder, const WatchedFolder::Entry& entry) {
  const std::string path = BuildPath(folder, entry.name);
  // Gone, changed or no longer a regular file since it was listed: left for
  // a later pass.
  std::optional<OwnFileStamp> now = LookAtOwnFile(path).stamp;
  if (!now || !(*now == entry.identity)) return;
  if (!CanOpenTextFile(path)) return;

  // A file taken in the same pass as the one before starts from clean
  // indicators too, not at that file's end.
  s.RunWindow().ResetIndicators();
  if (!ArquivoValido(s, path)) return StopWatch(s);
  s.RunWindow().SetStatusText("Gerando Mídia, Aguarde...");
  s.RunWindow().Repaint();
  if (!s.MainWindow().MidiaGerar()) return StopWatch(s);

  // Only the file that was validated is marked as processed.
  now = LookAtOwnFile(path).stamp;
  if (!now || !(*now == entry.identity)) {
    StopWatch(s);
    TellChangedAfterValidation(s, path);
    return;
  }
  const std::string target = BuildPath(folder, kProcessedPrefix + entry.name);
  try {
    RenomearArqExistentes(target);
  } catch (const Failure& f) {
    StopWatch(s);
    ReportFailedMove(s, "RenomearArqExistentes", path, target, f, 30);
    return;
  }
  if (int e = MoveNoReplace(path, target); e != 0) {
    StopWatch(s);
    ReportFailedMove(s, "IniciarValidacao", path, target, FailureFromErrno(e, "IniciarValidacao"), 40);
    return;
  }
  s.file.gsArquivoAtual = target;
  if (!s.run.gbPararMonitor) s.MainWindow().Reseta();
}

void MonitoraDiretorio(ValidationSession& s, const std::string& folder) {
  WatchedFolder watched(folder);
  s.run.gbPararMonitor = false;
  while (!s.run.gbPararMonitor) {
    s.RunWindow().SetStatusText("Aguardando arquivos para validar...");
    s.RunWindow().ResetIndicators();
    std::vector<WatchedFolder::Entry> ready;
    try {
      ready = watched.StableCandidates();
    } catch (const Failure& f) {
      // The folder went away or became unreadable: the watch cannot go on,
      // but nothing is lost by going on with the program.
      StopWatch(s);
      ReportFailure("frmStatus", "IniciarValidacao", "sPath=" + folder, f, 20, ReportMode::Recoverable);
      break;
    }
    for (const WatchedFolder::Entry& entry : ready) {
      s.run.bProcessando = true;
      ProcessFile(s, folder, entry);
      s.run.bProcessando = false;
      if (s.run.gbPararMonitor) break;
    }
    if (s.run.gbPararMonitor) break;
    CurrentServices().clock->SleepMilliseconds(1000);
    CurrentServices().yield->Yield();
  }
}

}  // namespace

void IniciarValidacao(ValidationSession& s, const ValidationTarget& target) {
  int step = 10;
  try {
    s.run.bProcessando = false;
    s.RunWindow().ResetIndicators();
    step = 20;
    if (target.kind == ValidationTarget::Kind::Folder) {
      MonitoraDiretorio(s, target.path);
    } else if (target.kind == ValidationTarget::Kind::File) {
      ArquivoValido(s, target.path);
    }
    step = 30;
    s.run.bProcessando = false;
    s.RunWindow().StopAnimation();
    // A cancelled run leaves no critiques behind, even one cancelled while
    // the watch waited between files.
    if (s.run.bCancelado) s.critiques.SetQtdCriticas(0);
  } catch (const Failure& f) {
    s.run.bProcessando = false;
    ReportFailure("frmStatus", "IniciarValidacao", "", f, step, ReportMode::Fatal);
  }
}

void cmdClose_Click(ValidationSession& s) {
  try {
    if (s.singleFileMode) {
      if (Prompt(PromptIcon::Question, kAppTitle, "Deseja realmente cancelar a validação do arquivo?",
                 PromptButtons::YesNo) == PromptAnswer::Yes)
        s.run.bCancelado = true;
    } else if (s.run.bProcessando) {
      switch (Prompt(PromptIcon::Question, kAppTitle,
                     "Deseja terminar a validação que está em curso antes de encerrar o processamento?",
                     PromptButtons::YesNoCancel)) {
        case PromptAnswer::Yes:
          s.run.gbPararMonitor = true;
          break;
        case PromptAnswer::No:
          s.run.bCancelado = true;
          s.run.gbPararMonitor = true;
          break;
        default:
          break;
      }
    } else {
      s.run.bCancelado = true;
      s.run.gbPararMonitor = true;
    }
  } catch (const Failure& f) {
    ReportFailure("frmStatus", "cmdClose_Click", "", f, 0, ReportMode::Fatal);
  }
}

int MoveByLink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int e = errno;
    ::unlink(to.c_str());
    return e;
  }
  return 0;
}

int MoveNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int e = errno;
  // File systems without the no-replace rename: a link cannot replace either.
  if (e == EINVAL || e == ENOSYS || e == ENOTSUP) return MoveByLink(from, to);
  return e;
}

void RenomearArqExistentes(const std::string& sPathArq) {
  struct stat st {};
  if (::lstat(sPathArq.c_str(), &st) != 0) {
    if (errno == ENOENT) return;
    throw FailureFromErrno(errno, "RenomearArqExistentes");
  }
  const std::string stem = BuildPath(FolderOf(sPathArq), BaseNameOf(FileNameOf(sPathArq))) + ".OLD";
  // Each try is itself the test for a free name, so nothing can slip in
  // between a test and the move.
  for (uint64_t n = 1; n != 0; ++n) {
    const int e = MoveNoReplace(sPathArq, stem + std::to_string(n));
    if (e == 0 || e == ENOENT) return;
    if (e != EEXIST) throw FailureFromErrno(e, "RenomearArqExistentes");
  }
  throw Failure(err::kOverflow, StandardDescription(err::kOverflow), "RenomearArqExistentes");
}

bool IsCandidateName(const std::string& name) {
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || AsciiLowered(std::string_view(name).substr(dot + 1)) != "txt") return false;
  return AsciiLowered(std::string_view(name).substr(0, kProcessedPrefixLength)) != "midia_gerada_";
}

std::vector<WatchedFolder::Entry> WatchedFolder::StableCandidates() {
  std::map<std::string, OwnFileStamp> listed;
  const FolderWalk walk = WalkFolder(folder_, [&](const FolderEntry& entry) {
    std::string name(entry.Name());
    if (!IsCandidateName(name)) return true;
    // The entry itself: a link, a folder or a FIFO is neither taken nor waited for.
    struct stat st {};
    if (!entry.StatItself(st) || !S_ISREG(st.st_mode)) return true;
    listed.emplace(std::move(name), OwnFileStampOf(st));
    return true;
  });
  if (walk.error != 0) throw FailureFromErrno(walk.error, "IniciarValidacao");

  const int64_t now = MillisecondsOnClock(Now());
  std::map<std::string, Sighting> seen;
  std::vector<Entry> ready;
  for (const auto& [name, identity] : listed) {
    auto before = previous_.find(name);
    // A clock set back starts the wait again rather than prolonging it.
    if (before == previous_.end() || !(before->second.identity == identity) || before->second.since > now) {
      seen.emplace(name, Sighting{identity, now});
      continue;
    }
    // A writer may pause longer than any hold: a file some process still
    // has open for writing is looked at again at the next pass.
    if (now - before->second.since >= kSecondsHeldStill * 1000 && !OpenForWriting(BuildPath(folder_, name)))
      ready.push_back({name, identity});
    seen.emplace(name, before->second);
  }
  previous_ = std::move(seen);
  return ready;
}

}  // namespace tessivar::validation
