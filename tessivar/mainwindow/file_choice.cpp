/*
 * Checks the paths chosen on the validation tab with stat and the file helpers, and turns each
 * failure into a notice. Keeps the recent lists with the newest entry first. When a different file
 * is chosen, it resets the session's run flags and critiques and pre-validates the header.
 */
#include "mainwindow/file_choice.h"

#include <sys/stat.h>

#include <algorithm>

#include "foundation/ascii_text.h"
#include "foundation/file_access.h"
#include "foundation/file_version_utils.h"
#include "validation/header_prevalidation.h"

namespace tessivar::mainwindow {

bool FileExistsAt(const std::string& path) {
  // A NUL would cut short the path handed to stat, so such a path counts as missing.
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<Notice> CheckFileToValidate(const std::string& path) {
  if (!FileExistsAt(path)) return kFileNotFound;
  if (!CanOpenTextFile(path)) return kFileUnavailable;
  return std::nullopt;
}

std::optional<Notice> CheckFolderToWatch(const std::string& path) {
  // A path with a NUL would be looked up as the part before it.
  if (path.find('\0') != std::string::npos || !IsFolder(path)) return kFolderNotFound;
  return std::nullopt;
}

FileToView ChooseFileToView(const std::string& boxText, const std::string& gsArquivoAtual, bool fileMode) {
  for (const std::string* candidate : {&boxText, &gsArquivoAtual})
    if (FileExistsAt(*candidate)) return {std::string(TrimBlanks(*candidate)), std::nullopt};
  return {"", fileMode ? kFileNotFound : kNothingToView};
}

void AddItemTopo(std::vector<std::string>& list, const std::string& text) {
  auto same =
      std::find_if(list.begin(), list.end(), [&](const std::string& e) { return EqualsIgnoringAsciiCase(e, text); });
  if (same != list.end()) list.erase(same);
  list.insert(list.begin(), text);
}

std::optional<Notice> CheckChosenFile(validation::ValidationSession& s, const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (!FileExistsAt(text)) return kFileNotFound;
  // The same text as the file already checked leaves the counters and critiques untouched and does
  // not pre-validate again.
  if (s.file.gsArquivoAtual == text) return std::nullopt;
  // The header's findings are this file's alone.
  s.run.bCancelado = false;
  s.run.bInterromper = false;
  s.critiques.ClearResumo();
  s.critiques.SetQtdCriticas(0);
  s.file.gsArquivoAtual = text;
  validation::PreValida(s);
  return std::nullopt;
}

}  // namespace tessivar::mainwindow
