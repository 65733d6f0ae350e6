#include "mainwindow/main_settings.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <string_view>

#include "foundation/ascii_text.h"
#include "foundation/error_report.h"
#include "foundation/file_access.h"
#include "foundation/file_version_utils.h"
#include "foundation/ini_files.h"
#include "foundation/program_folder.h"
#include "foundation/recent_path_scrambling.h"
#include "codepage/windows1252.h"
#include "io/full_io.h"
#include "mainwindow/handler_support.h"

namespace tessivar::mainwindow {
namespace {

constexpr std::string_view kDefaultConfig =
    "[PATH]\r\n"
    "FilePath = \r\n"
    "[CRITICAS]\r\n"
    "Num = 3000\r\n"
    "[LISTAR]\r\n"
    "Opcao = TUDO\r\n"
    "[UF CONTRIB]\r\n"
    "Value = RS\r\n"
    "[TIPO VALIDACAO]\r\n"
    "Value = 0\r\n";

// Replaces the file whole, so it is either the old one or the new one.
void ReplaceWhole(const std::string& path, std::string_view content) {
  if (path.empty() || path.find('\0') != std::string::npos)
    throw Failure(err::kBadFileName, StandardDescription(err::kBadFileName), kAppTitle);
  if (int e = ReplaceFileContent(path, content)) throw FailureFromErrno(e, kAppTitle);
}

struct ListOptionName {
  ListOption option;
  const char* text;
};
constexpr ListOptionName kListOptionNames[] = {
    {ListOption::Tudo, "TUDO"}, {ListOption::Advertencias, "ADVERTENCIAS"}, {ListOption::Erros, "ERROS"}};

ListOption ListOptionFromText(std::string_view text) {
  for (const ListOptionName& n : kListOptionNames)
    if (EqualsIgnoringAsciiCase(text, n.text)) return n.option;
  return ListOption::None;
}

// Adds the line to the list unless it is empty or was cut for its length.
void TakeLine(std::vector<std::string>& entries, std::string& line, bool& tooLong) {
  if (!tooLong && !line.empty()) entries.push_back(DecodeText(line, kRecentPathKey));
  line.clear();
  tooLong = false;
}

std::vector<std::string> ReadRecentList(const std::string& path) {
  std::vector<std::string> entries;
  int errnum = 0;
  int fd = OpenRegularFile(path, &errnum);
  if (fd < 0) {
    // Nothing there, or nothing that is a file: no entries.
    if (errnum == ENOENT || errnum == ENOTDIR || errnum == EISDIR || errnum == ENODEV) return entries;
    throw FailureFromErrno(errnum, kAppTitle);
  }
  std::string line;
  bool tooLong = false;
  bool cut = false;
  size_t total = 0;
  char buf[65536];
  try {
    for (;;) {
      ssize_t n = ReadFull(fd, buf, sizeof buf);
      if (n < 0) throw FailureFromErrno(errno, kAppTitle);
      if (n == 0) break;
      size_t take = static_cast<size_t>(n);
      if (total + take > kMaxRecentFileBytes) {
        take = kMaxRecentFileBytes - total;
        cut = true;
      }
      total += take;
      for (size_t i = 0; i < take; ++i) {
        char c = buf[i];
        if (c == '\r' || c == '\n') {
          TakeLine(entries, line, tooLong);
        } else if (line.size() < kMaxRecentLineLength) {
          line.push_back(c);
        } else {
          tooLong = true;
        }
      }
      if (cut) break;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  // A line cut short by the size bound is not a whole entry.
  if (!cut) TakeLine(entries, line, tooLong);
  return entries;
}

bool ContainsHovExe(const std::string& path) {
  return AsciiLowered(path).find("hov.exe") != std::string::npos;
}

}  // namespace

const char* ListOptionText(ListOption option) {
  for (const ListOptionName& n : kListOptionNames)
    if (n.option == option) return n.text;
  return "";
}

std::string_view TrimBlanks(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void ShowNotice(const Notice& notice) { Prompt(notice.icon, kAppTitle, std::string(notice.text), PromptButtons::Ok); }

bool CreateFileConfig(const std::string& gsArqConfig, bool endOnFailure) {
  auto report = [&](const Failure& f) {
    try {
      ReportFailure("frmMain", "CreateFileConfig", "", f, 10, endOnFailure, true, true);
    } catch (const Failure&) {
      // The log could not be written either; the box has been shown.
    }
  };
  try {
    ReplaceWhole(gsArqConfig, kDefaultConfig);
    return true;
  } catch (const Failure& f) {
    report(f);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryFailure());
  }
  return false;
}

LoadedConfig LoadConfig(const std::string& gsArqConfig) {
  LoadedConfig out;
  int32_t step = 0;
  auto report = [&](const Failure& f) { ReportFailure("frmMain", "LoadConfig", "", f, step, false, true, true); };
  try {
    IniFiles ini;
    step = 10;
    out.settings.hovPath = FromWindows1252(ini.GetKeyVal(gsArqConfig, "PATH", "FilePath"));
    step = 20;
    out.settings.limitText = FromWindows1252(ini.GetKeyVal(gsArqConfig, "CRITICAS", "Num"));
    step = 30;
    const std::string opcao = ini.GetKeyVal(gsArqConfig, "LISTAR", "Opcao");
    out.settings.listOption = ListOptionFromText(opcao);
    step = 50;
    out.settings.fileMode = ini.GetKeyVal(gsArqConfig, "TIPO VALIDACAO", "Value") == "1";
    step = 60;
    out.complete = !out.settings.limitText.empty() && !opcao.empty();
  } catch (const Failure& f) {
    report(f);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryFailure());
  }
  return out;
}

std::vector<std::string> LoadCombo(const std::string& pFilePath) {
  auto report = [&](const Failure& f) {
    ReportFailure("frmMain", "LoadCombo", "pFilePath=" + pFilePath, f, 10, true, true, true);
  };
  try {
    return ReadRecentList(pFilePath);
  } catch (const Failure& f) {
    report(f);
  } catch (const std::bad_alloc&) {
    report(OutOfMemoryFailure());
  }
  return {};
}

void WriteRecentList(const std::string& pFilePath, const std::vector<std::string>& entries) {
  std::string content;
  for (const std::string& entry : entries) {
    content += EncodeText(entry, kRecentPathKey);
    content += "\r\n";
  }
  ReplaceWhole(pFilePath, content);
}

LimitReading ReadLimit(const std::string& limitText) {
  std::string_view t = TrimBlanks(limitText);
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  bool digit = false, separator = false;
  int64_t value = 0;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
      // Saturates: anything this large is out of range anyway.
      if (value <= kMaxLimiteCriticas) value = value * 10 + (c - '0');
    } else if (c == ',' || c == '.') {
      separator = true;
    } else {
      return {LimitVerdict::NotNumeric, 0};
    }
  }
  if (!digit) return {LimitVerdict::NotNumeric, 0};
  if (separator) return {LimitVerdict::NotInteger, 0};
  if (negative) value = -value;
  if (value < kMinLimiteCriticas || value > kMaxLimiteCriticas) return {LimitVerdict::OutOfRange, 0};
  return {LimitVerdict::Valid, static_cast<int32_t>(value)};
}

int32_t LimitFromText(const std::string& limitText) {
  LimitReading r = ReadLimit(limitText);
  return r.verdict == LimitVerdict::Valid ? r.value : kDefaultLimiteCriticas;
}

std::optional<Notice> CheckLimitText(const std::string& limitText) {
  switch (ReadLimit(limitText).verdict) {
    case LimitVerdict::NotNumeric:
      return kLimitNotNumeric;
    case LimitVerdict::NotInteger:
      return kLimitNotInteger;
    case LimitVerdict::OutOfRange:
      return kLimitOutOfRange;
    case LimitVerdict::Valid:
      break;
  }
  return std::nullopt;
}

std::optional<Notice> CheckHovPath(const std::string& hovPath) {
  if (hovPath.empty()) return std::nullopt;
  if (!ContainsHovExe(hovPath)) return kHovNameMissing;
  if (!FileExists(hovPath)) return kHovNotFound;
  return std::nullopt;
}

bool HovPathIsValid(const std::string& hovPath) { return !CheckHovPath(hovPath).has_value(); }

}  // namespace tessivar::mainwindow
