#include "viewer/record_viewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "foundation/ascii_text.h"
#include "foundation/error_report.h"
#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/file_changes.h"
#include "foundation/services.h"
#include "validation/text_fields.h"

namespace tessivar::viewer {

void RecordViewerCore::SetQEMFileName(const std::string& path) {
  requested_ = path;
  requestPending_ = true;
}

bool RecordViewerCore::Activate() {
  const std::string path(TrimSpaces(requested_));
  if (path.empty()) return false;
  if (path != shown_) {
    // Another file was chosen; once asked about, a refused switch waits for
    // the next choice instead of asking at every activation.
    if (!requestPending_) return false;
    requestPending_ = false;
    if (loaded_ && text_.Modified() && AskToSaveEdits(PromptButtons::YesNo) == PromptAnswer::Yes && !Save()) {
      return false;  // the edits stay, with the file they belong to
    }
    LoadFile(path);
    return true;
  }
  requestPending_ = false;
  const DiskStamp now = FileStampAt(path);
  if (now == readStamp_) return false;
  if (!loaded_ || !text_.Modified()) {
    LoadFile(path);
    return true;
  }
  // Edits are never dropped without asking, and the question comes once
  // for each change on disk, not at every activation. A file that is gone
  // has nothing to read: the edits stay, and saving asks.
  if (!now || now == askedStamp_) return false;
  askedStamp_ = now;
  if (Prompt(PromptIcon::Question, "Visualiza Registros",
             "O arquivo " + path +
                 " foi alterado no disco depois de aberto nesta janela. Deseja lê-lo de novo e descartar as "
                 "alterações feitas nesta janela ?",
             PromptButtons::YesNo) != PromptAnswer::Yes)
    return false;
  LoadFile(path);
  return true;
}

void RecordViewerCore::LoadFile(const std::string& path) {
  shown_ = path;
  TakeStamp();
  std::string description;
  const bool read = Caught(
      [&] {
        text_.Load(path);
        loaded_ = true;
        invalid_ = !text_.FixedRecords();
      },
      [&](const Failure& f) { description = f.Description(); });
  if (read) return;
  text_.Clear();
  loaded_ = false;
  invalid_ = true;
  Prompt(PromptIcon::Critical, "Load File", "Ocorreu um erro: " + description);
}

std::string RecordViewerCore::GetLine(int32_t pRow) const {
  if (pRow < 0 || shown_.empty()) return {};
  int fd = OpenRegularFile(shown_, nullptr);
  if (fd < 0) return {};
  char record[kRecordBytes];
  ssize_t n = ::pread(fd, record, sizeof record, static_cast<off_t>(pRow) * kRecordBytes);
  ::close(fd);
  return n > 0 ? std::string(record, static_cast<size_t>(n)) : std::string();
}

ClickAnswer RecordViewerCore::SelTextField(int32_t pRow, int32_t pCol) const {
  ClickAnswer a;
  a.fieldPanels = true;
  const std::string record = GetLine(pRow);
  const std::string type = record.substr(0, 2);
  for (int e = 1; e <= validation::kLayoutEntries; ++e) {
    const validation::tCampoTR& f = tables_.gaCamposTR[static_cast<size_t>(e)];
    if (f.TR != type || pCol < f.Inicio || pCol > f.Fim) continue;
    a.select = true;
    a.line = pRow;
    a.firstColumn = f.Inicio - 1;
    a.length = f.Tamanho;
    a.panel2 = "Tipo: " + type;
    a.panel3 = "Pos: " + std::to_string(f.Inicio) + " a " + std::to_string(f.Fim);
    a.panel4 = "Desc: " + (TrimSpaces(f.Conteudo).empty() ? f.Campo : f.Conteudo);
    return a;
  }
  a.panel2 = "Tipo: ";
  a.panel3 = "Pos: ";
  a.panel4 = "Desc: Critério não definido para esta posição";
  return a;
}

ClickAnswer RecordViewerCore::Click(int64_t line, int64_t column) const {
  if (invalid_) {
    ClickAnswer a;
    a.panel1 = "Arquivo Inválido!";
    return a;
  }
  ClickAnswer a = SelTextField(static_cast<int32_t>(line), static_cast<int32_t>(column));
  a.panel1 = "Lin: " + std::to_string(line + 1) + "   Col: " + std::to_string(column);
  return a;
}

void RecordViewerCore::TakeStamp() {
  const timespec at = StampMoment();
  readStamp_ = FileStampAt(shown_);
  stampTells_ = readStamp_ && StampTellsLaterChanges(*readStamp_, at);
}

bool RecordViewerCore::ChangedOnDisk(const DiskStamp& now) const {
  if (now != readStamp_) return true;
  // Changed in the second it was read, on a file system of coarse times:
  // only the bytes tell.
  return now && !stampTells_ && !FileHoldsBytes(shown_, text_.ReadBytes());
}

bool RecordViewerCore::AskToReplace(const DiskStamp& now) {
  const std::string question =
      now ? "O arquivo " + shown_ +
                " foi alterado no disco depois de aberto nesta janela. Deseja substituí-lo pelo texto desta janela ?"
          : "O arquivo " + shown_ +
                " foi removido ou renomeado depois de aberto nesta janela. Deseja gravá-lo com o texto desta janela ?";
  // One question for one change: coming back to the window after "Não"
  // does not ask again about reading it.
  askedStamp_ = now;
  return Prompt(PromptIcon::Question, "Visualiza Registros", question, PromptButtons::YesNo) == PromptAnswer::Yes;
}

bool RecordViewerCore::Save() {
  if (!loaded_) return false;
  int error = ECANCELED;
  while (error == ECANCELED) {
    // Another program may have written the file since it was read: its
    // newer content is not replaced without asking.
    const DiskStamp now = FileStampAt(shown_);
    const bool changed = ChangedOnDisk(now);
    if (changed && !AskToReplace(now)) return false;
    // Looked at again just before the new file takes its place: a write
    // landing meanwhile is kept, and asked about.
    auto unchanged = [&] {
      const DiskStamp last = FileStampAt(shown_);
      return changed ? last == now : !ChangedOnDisk(last);
    };
    try {
      // Streamed to the temporary file: no second copy of the text is built.
      error = ReplaceFileWith(
          shown_, [this](int fd) { return text_.WriteTo(fd); }, unchanged);
    } catch (const std::bad_alloc&) {
      error = ENOMEM;
    }
  }
  if (error != 0) {
    Prompt(PromptIcon::Critical, "Ocorreu um Erro", FailureFromErrno(error).Description());
    return false;
  }
  askedStamp_ = {};
  if (text_.Modified()) {
    // What was saved is read back as the unedited text, held once.
    LoadFile(shown_);
  } else {
    TakeStamp();
  }
  return true;
}

PromptAnswer RecordViewerCore::AskToSaveEdits(PromptButtons buttons) const {
  return Prompt(PromptIcon::Question, "Visualiza Registros",
                "O arquivo " + shown_ + " foi alterado. Deseja salvar as alterações ?", buttons);
}

bool RecordViewerCore::Close() {
  if (loaded_ && text_.Modified()) {
    switch (AskToSaveEdits(PromptButtons::YesNoCancel)) {
      case PromptAnswer::Yes:
        // A save refused or failed keeps the window and the edits.
        if (!Save()) return false;
        break;
      case PromptAnswer::No:
        break;
      default:
        return false;
    }
  }
  Unload();
  return true;
}

void RecordViewerCore::Unload() {
  text_.Clear();
  shown_.clear();
  readStamp_ = {};
  askedStamp_ = {};
  loaded_ = false;
  invalid_ = false;
  requestPending_ = true;
}

}  // namespace tessivar::viewer
