/*
 * Reads, creates, completes and writes the main window's settings file and its recent-path lists,
 * and checks the typed critique limit and the external program path. Settings are read through
 * IniFiles. A missing settings file is written whole from the defaults, while an existing one only
 * gets its empty default keys filled in. Recent lists are read within a size bound and a
 * line-length bound, with each line a hex-encoded path; they are written back through
 * ReplaceOwnFile with the caller's expectation of what is on disk. A failed write becomes a
 * Failure that carries the errno and a Portuguese reason, raised inside Guarded so it is reported
 * there.
 */
#include "mainwindow/main_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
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
#include "foundation/unique_descriptor.h"
#include "codepage/windows1252.h"
#include "io/full_io.h"

namespace tessivar::mainwindow {
namespace {

// Written byte for byte, with CRLF line ends, when no settings file exists. FilePath is left
// empty, so it has no entry among the default keys.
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

// One default key; CompleteFileConfig writes its value only where the file reads empty for that
// key.
struct DefaultKey {
  const char* section;
  const char* key;
  const char* value;
};
// The keys of the default file that have a value.
constexpr DefaultKey kDefaultKeys[] = {{"CRITICAS", "Num", "3000"},
                                       {"LISTAR", "Opcao", "TUDO"},
                                       {"UF CONTRIB", "Value", "RS"},
                                       {"TIPO VALIDACAO", "Value", "0"}};

struct ListOptionName {
  ListOption option;
  const char* text;
};
// Read in both directions: by text when loading and by option by ListOptionText. None has no
// entry.
constexpr ListOptionName kListOptionNames[] = {
    {ListOption::Tudo, "TUDO"}, {ListOption::Advertencias, "ADVERTENCIAS"}, {ListOption::Erros, "ERROS"}};

// The match ignores ASCII case, so "tudo" reads as Tudo. Empty or unknown text gives None, and
// WithDefaults replaces only the empty case.
ListOption ListOptionFromText(std::string_view text) {
  for (const ListOptionName& n : kListOptionNames)
    if (EqualsIgnoringAsciiCase(text, n.text)) return n.option;
  return ListOption::None;
}

// Why a file could not be read or written, as the user is told.
std::string ReasonText(int errnum) {
  // Several errno values share one message, and any value not listed reads as a disk input/output
  // error.
  switch (errnum) {
    case EACCES:
    case EPERM:
      return "permissão negada";
    case EROFS:
      return "disco somente para leitura";
    case ENOSPC:
    case EDQUOT:
      return "disco cheio";
    case EISDIR:
      return "é uma pasta";
    case ENODEV:
    case ELOOP:
      return "não é um arquivo comum";
    case EFBIG:
      return "arquivo grande demais";
    case ENAMETOOLONG:
      return "nome grande demais";
    case ENOENT:
    case ENOTDIR:
      return "pasta não encontrada";
    case ENOMEM:
      return "memória insuficiente";
    case EBUSY:
      return "o arquivo não parou de ser alterado por outro programa";
    case EWOULDBLOCK:
      return "outro programa está com as configurações em uso";
    default:
      return "erro de entrada/saída do disco";
  }
}

// A failed write of one of the program's files, for the error report: the
// platform's number, a Portuguese description naming the file.
Failure WriteFailure(const std::string& path, int errnum) {
  return Failure(ErrorNumberFromErrno(errnum),
                 "Não foi possível gravar o arquivo \"" + path + "\" (" + ReasonText(errnum) + ").", kAppTitle);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// A line as EncodeText writes it: pairs of hexadecimal digits, standing for
// bytes that a path can hold (no NUL).
bool Decodes(const std::string& line, std::string& decoded) {
  // An odd length or any non-hex character rejects the line before DecodeText sees it, so only
  // whole digit pairs are decoded.
  if (line.size() % 2 != 0) return false;
  for (char c : line)
    if (!IsHexDigit(c)) return false;
  decoded = DecodeText(line, kRecentPathKey);
  return decoded.find('\0') == std::string::npos;
}

struct RecentRead {
  std::vector<std::string> entries;
  bool damaged = false;  // something in the file was left out
  std::optional<OwnFileStamp> stamp;
  int errnum = 0;  // the file could not be read
};

// Starts from an empty read, so any entries gathered so far and the stamp are dropped with the
// error.
RecentRead Unreadable(int errnum) {
  RecentRead read;
  read.errnum = errnum;
  return read;
}

// Adds the line to the list unless it is empty; a line that was cut for its
// length or does not decode is left out.
void TakeLine(RecentRead& read, std::string& line, bool& tooLong) {
  std::string decoded;
  // A line cut for its length marks the read damaged even when its kept part would decode. An
  // empty line, such as the one between CR and LF, is skipped without notice.
  if (tooLong || (!line.empty() && !Decodes(line, decoded)))
    read.damaged = true;
  else if (!line.empty())
    read.entries.push_back(std::move(decoded));
  // Both are reset so the next line starts fresh whatever happened to this one.
  line.clear();
  tooLong = false;
}

// Reads a recent-path file; a link there is followed only when `followLink`.
// Nothing there is no entries; a file that cannot be read gives errnum.
RecentRead ReadRecentList(const std::string& path, bool followLink) {
  RecentRead read;
  int errnum = 0;
  int fd = -1;
  if (followLink) {
    fd = OpenRegularFile(path, &errnum);
  } else {
    // O_NOFOLLOW makes a link fail to open, and O_NONBLOCK keeps the open from waiting on a FIFO;
    // O_NONBLOCK is cleared again once the file is known to be regular.
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // errno is taken right after the call, before anything else can change it.
    errnum = errno;
  }
  if (fd < 0) {
    // A missing file is simply an empty list. When links are followed, ENOTDIR, EISDIR or ENODEV
    // also give an empty list rather than an error.
    if (errnum == ENOENT || (followLink && (errnum == ENOTDIR || errnum == EISDIR || errnum == ENODEV))) return read;
    return Unreadable(errnum);
  }
  const UniqueDescriptor holder(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Unreadable(errno);
  // A folder is reported as EISDIR and anything else that is not regular as ENODEV, so ReasonText
  // can name the case.
  if (!S_ISREG(st.st_mode)) return Unreadable(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
  read.stamp = OwnFileStampOf(st);
  const int flags = ::fcntl(fd, F_GETFL);
  // Blocking reads are restored before the loop; if F_GETFL fails, the flag is left as it was.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::string line;
  bool tooLong = false;
  bool cut = false;
  size_t total = 0;
  char buf[65536];
  for (;;) {
    ssize_t n = ReadFull(fd, buf, sizeof buf);
    if (n < 0) return Unreadable(errno);
    if (n == 0) break;
    size_t take = static_cast<size_t>(n);
    // The bound counts bytes taken across all reads. With a bound of 10 and 8 bytes already taken,
    // a read of 5 would take only 2 and end the loop.
    if (total + take > kMaxRecentFileBytes) {
      take = kMaxRecentFileBytes - total;
      cut = true;
    }
    total += take;
    for (size_t i = 0; i < take; ++i) {
      char c = buf[i];
      if (c == '\r' || c == '\n') {
        TakeLine(read, line, tooLong);
      } else if (line.size() < kMaxRecentLineLength) {
        line.push_back(c);
      } else {
        // Bytes past the line-length bound are dropped and the line is flagged, so TakeLine
        // discards it when its line end comes.
        tooLong = true;
      }
    }
    if (cut) break;
  }
  // A line cut short by the size bound is not a whole entry.
  if (cut)
    read.damaged = true;
  else
    TakeLine(read, line, tooLong);
  return read;
}

// The test ignores ASCII case and looks at the whole path, so the name is also found inside a
// folder name.
bool ContainsHovExe(const std::string& path) { return AsciiLowered(path).find("hov.exe") != std::string::npos; }

}  // namespace

const char* ListOptionText(ListOption option) {
  for (const ListOptionName& n : kListOptionNames)
    if (n.option == option) return n.text;
  // Reached for None or for any option without an entry.
  return "";
}

std::string_view TrimBlanks(std::string_view s) {
  // Only spaces and tabs count as blanks; CR, LF and other whitespace stay.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

void ShowNotice(const Notice& notice) { Prompt(notice.icon, kAppTitle, std::string(notice.text), PromptButtons::Ok); }

bool CreateFileConfig(const std::string& gsArqConfig, bool endOnFailure) {
  // Stays false unless ReplaceOwnFile reports Written, so a refused or failed write tells the
  // caller the file was not created.
  bool written = false;
  // A report whose box cannot be shown goes no further: the caller goes on
  // without the file.
  Guarded({"frmMain", "CreateFileConfig", endOnFailure ? ReportMode::Fatal : ReportMode::Recoverable}, 10, [&] {
    // An empty path, or one with a NUL, fails as a bad file name before anything is touched.
    if (gsArqConfig.empty() || gsArqConfig.find('\0') != std::string::npos)
      throw Failure(err::kBadFileName, StandardDescription(err::kBadFileName), kAppTitle);
    const OwnFileResult r = ReplaceOwnFile(gsArqConfig, kDefaultConfig, OwnFileExpectation::Exactly(std::nullopt));
    written = r.outcome == OwnFileWrite::Written;
    if (r.outcome == OwnFileWrite::Failed) throw WriteFailure(gsArqConfig, r.errnum);
    // A link, or a file that another program put there meanwhile: not ours
    // to replace.
  });
  return written;
}

bool CompleteFileConfig(const std::string& gsArqConfig) {
  // A missing file is created whole. Otherwise only keys that read empty are written, so values
  // already present are never overwritten.
  if (LookAtOwnFile(gsArqConfig).kind == OwnFileKind::Missing) return CreateFileConfig(gsArqConfig, false);
  return Guarded({"frmMain", "CreateFileConfig", ReportMode::Recoverable}, 20, [&] {
    IniFiles ini;
    for (const DefaultKey& k : kDefaultKeys) {
      if (!ini.GetKeyVal(gsArqConfig, k.section, k.key).empty()) continue;
      // The first failing write throws, so the keys after it stay unwritten.
      if (int e = SetIniValue(gsArqConfig, k.section, k.key, k.value)) throw WriteFailure(gsArqConfig, e);
    }
  });
}

LoadedConfig LoadConfig(const std::string& gsArqConfig) {
  LoadedConfig out;
  int step = 0;
  Reported({"frmMain", "LoadConfig", ReportMode::Recoverable}, step, [&] {
    IniFiles ini;
    step = 10;
    // FilePath and Num are converted from Windows-1252, while Opcao and the mode value are
    // compared as raw bytes.
    out.settings.hovPath = FromWindows1252(ini.GetKeyVal(gsArqConfig, "PATH", "FilePath"));
    step = 20;
    out.settings.limitText = FromWindows1252(ini.GetKeyVal(gsArqConfig, "CRITICAS", "Num"));
    step = 30;
    const std::string opcao = ini.GetKeyVal(gsArqConfig, "LISTAR", "Opcao");
    out.settings.listOption = ListOptionFromText(opcao);
    step = 50;
    // Only the exact text "1" selects file mode; any other value, including an empty or missing
    // one, selects folder mode.
    out.settings.fileMode = ini.GetKeyVal(gsArqConfig, "TIPO VALIDACAO", "Value") == "1";
    step = 60;
    out.optionMissing = opcao.empty();
    // A file holding only [PATH], for example, reads as incomplete, because Num and Opcao come
    // back empty.
    out.complete = !out.settings.limitText.empty() && !opcao.empty();
  });
  return out;
}

LoadedConfig WithDefaults(LoadedConfig config) {
  // An empty limit gets the default number as text; a non-numeric limit is kept for CheckLimitText
  // to report.
  if (config.settings.limitText.empty()) config.settings.limitText = std::to_string(kDefaultLimiteCriticas);
  // Only a missing option falls back to Tudo; an unrecognised option stays None.
  if (config.optionMissing) config.settings.listOption = ListOption::Tudo;
  config.optionMissing = false;
  config.complete = true;
  return config;
}

std::string NotOursText(const std::string& path) {
  return "As configurações não podem ser salvas em \"" + path +
         "\": não é um arquivo comum (é um link simbólico ou outro tipo de arquivo). O arquivo fica como está.";
}

std::string ChangedOnDiskText(const std::string& path) {
  return "O arquivo \"" + path +
         "\" foi alterado por outro programa enquanto o Tessivar estava aberto: a lista de recentes não foi salva "
         "nele, e ele fica como está.";
}

std::string OtherEncodingText(const std::string& path) {
  return "O arquivo \"" + path +
         "\" está gravado em uma codificação que o Tessivar não lê (UTF-16): o Tessivar começa com as "
         "configurações padrão, e o arquivo fica como está.";
}

std::string SettingsHeldText(const std::string& path) {
  return "As configurações não foram salvas em \"" + path +
         "\": outro programa está com as configurações do Tessivar em uso. O arquivo fica como está.";
}

void ShowFileNotes(const std::vector<std::string>& notes) {
  if (notes.empty()) return;
  std::string text;
  for (const std::string& note : notes) text += (text.empty() ? "" : "\n\n") + note;
  Prompt(PromptIcon::Exclamation, kAppTitle, text, PromptButtons::Ok);
}

RecentList LoadCombo(const std::string& pFilePath) {
  RecentList list;
  const OwnFileLook look = LookAtOwnFile(pFilePath);
  // A file judged not ours is read following links, and it is still marked keep, with its problem
  // text set.
  const bool notOurs = look.kind == OwnFileKind::NotOurs;
  RecentRead read;
  try {
    // Only an allocation failure during the read is caught here, and it becomes an ENOMEM read.
    read = ReadRecentList(pFilePath, notOurs);
  } catch (const std::bad_alloc&) {
    read = Unreadable(ENOMEM);
  }
  list.file.known = true;
  list.file.stamp = read.stamp;
  if (notOurs) {
    list.file.keep = true;
    list.problem = NotOursText(pFilePath);
  } else if (read.errnum != 0) {
    // An unreadable list does not keep the program from starting: it starts
    // empty, and the file is not replaced by that empty list at the end.
    list.file.keep = true;
    list.problem = "Não foi possível ler o arquivo \"" + pFilePath + "\" (" + ReasonText(read.errnum) +
                   "): a lista de recentes começa vazia, e o arquivo fica como está.";
  } else if (read.damaged) {
    list.file.keep = true;
    list.problem = "O arquivo \"" + pFilePath +
                   "\" tem linhas que não puderam ser lidas: a lista de recentes mostra o que pôde ser lido, e o "
                   "arquivo fica como está.";
  }
  // Entries from a damaged or not-ours read are kept; a failed read keeps none.
  if (read.errnum == 0) list.entries = std::move(read.entries);
  return list;
}

OwnFileWrite WriteRecentList(const std::string& pFilePath, const std::vector<std::string>& entries,
                             const OwnFileExpectation& expected) {
  if (pFilePath.empty() || pFilePath.find('\0') != std::string::npos)
    throw Failure(err::kBadFileName, StandardDescription(err::kBadFileName), kAppTitle);
  std::string content;
  // Every entry, the last one included, ends in CRLF, and an empty list gives empty content.
  for (const std::string& entry : entries) {
    content += EncodeText(entry, kRecentPathKey);
    content += "\r\n";
  }
  const OwnFileResult r = ReplaceOwnFile(pFilePath, content, expected);
  // Only a failed write throws; Written and the other outcomes are returned for the caller to tell
  // apart.
  if (r.outcome == OwnFileWrite::Failed) throw WriteFailure(pFilePath, r.errnum);
  return r.outcome;
}

LimitReading ReadLimit(const std::string& limitText) {
  // After trimming and one optional sign, only digits, ',' and '.' are accepted. "12,5" is
  // NotInteger, "12a" is NotNumeric, and a lone "-" is NotNumeric.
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
  // The sign is applied after saturation, so a long negative number also ends up outside the
  // range.
  if (negative) value = -value;
  if (value < kMinLimiteCriticas || value > kMaxLimiteCriticas) return {LimitVerdict::OutOfRange, 0};
  return {LimitVerdict::Valid, static_cast<int32_t>(value)};
}

int32_t LimitFromText(const std::string& limitText) {
  LimitReading r = ReadLimit(limitText);
  // Any text that is not Valid, empty text included, gives the default limit.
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
  // An empty path passes, meaning no program is set.
  if (hovPath.empty()) return std::nullopt;
  // The name is checked before the disk, so a wrong name is reported even when the file exists.
  if (!ContainsHovExe(hovPath)) return kHovNameMissing;
  if (!FileExists(hovPath)) return kHovNotFound;
  return std::nullopt;
}

bool HovPathIsValid(const std::string& hovPath) { return !CheckHovPath(hovPath).has_value(); }

}  // namespace tessivar::mainwindow
