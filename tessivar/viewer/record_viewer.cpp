#include "viewer/record_viewer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "foundation/ascii_text.h"
#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/services.h"
#include "validation/text_fields.h"

namespace tessivar::viewer {

DiskStamp StampOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true,
          static_cast<uint64_t>(st.st_dev),
          static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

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
    if (loaded_ && text_.Modified() &&
        Prompt(PromptIcon::Question, "Visualiza Registros",
               "O arquivo " + shown_ + " foi alterado. Deseja salvar as alterações ?",
               PromptButtons::YesNo) == PromptAnswer::Yes &&
        !Save()) {
      return false;  // the edits stay, with the file they belong to
    }
    LoadFile(path);
    return true;
  }
  requestPending_ = false;
  // Edits are never dropped by coming back to the window; an unchanged file
  // is not read again.
  if (loaded_ && text_.Modified()) return false;
  if (StampOf(path) == readStamp_) return false;
  LoadFile(path);
  return true;
}

void RecordViewerCore::LoadFile(const std::string& path) {
  shown_ = path;
  readStamp_ = StampOf(path);
  std::string description;
  try {
    text_.Load(path);
    loaded_ = true;
    invalid_ = !text_.FixedRecords();
    return;
  } catch (const Failure& f) {
    description = f.Description();
  } catch (const std::bad_alloc&) {
    description = StandardDescription(err::kOutOfMemory);
  }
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

bool RecordViewerCore::Save() {
  if (!loaded_) return false;
  int error = 0;
  try {
    if (!text_.Modified()) {
      error = ReplaceFileContent(shown_, text_.Bytes());
    } else {
      std::string content = text_.Content();
      error = ReplaceFileContent(shown_, content);
      if (error == 0) text_.Adopt(std::move(content));
    }
  } catch (const std::bad_alloc&) {
    error = ENOMEM;
  }
  if (error != 0) {
    Prompt(PromptIcon::Critical, "Ocorreu um Erro", FailureFromErrno(error).Description());
    return false;
  }
  invalid_ = !text_.FixedRecords();
  readStamp_ = StampOf(shown_);
  return true;
}

void RecordViewerCore::Unload() {
  text_.Clear();
  shown_.clear();
  readStamp_ = {};
  loaded_ = false;
  invalid_ = false;
  requestPending_ = true;
}

}  // namespace tessivar::viewer
