#include "ini_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ascii_text.h"
#include "failure.h"
#include "file_access.h"
#include "file_version_utils.h"
#include "io/full_io.h"
#include "own_files.h"
#include "program_folder.h"
#include "unique_descriptor.h"

namespace tessivar {
namespace {

// One line of the file: [begin, end) is its text, [end, next) its line end.
struct Line {
  size_t begin, end, next;
};

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Where the text begins: past a UTF-8 byte-order mark, which is kept as it
// is but belongs to no line.
size_t TextStart(std::string_view text) { return text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? kUtf8Mark.size() : 0; }

// A file in an encoding whose lines this reading cannot see: a UTF-16 or
// UTF-32 byte-order mark, or a NUL among its first two bytes (text in
// UTF-16 without a mark).
bool OtherEncoding(std::string_view text) {
  const std::string_view head = text.substr(0, 2);
  return head == "\xFF\xFE" || head == "\xFE\xFF" || head.find('\0') != std::string_view::npos;
}

std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = TextStart(text);
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({pos, text.size(), text.size()});
      break;
    }
    size_t next = end + 1;
    if (text[end] == '\r' && next < text.size() && text[next] == '\n') ++next;
    lines.push_back({pos, end, next});
    pos = next;
  }
  return lines;
}

// Reads what is left of an open file, bounded by kMaxFileSize.
bool ReadRest(int fd, uint64_t size, std::string& out, int& errnum) {
  if (size > IniFiles::kMaxFileSize) {
    errnum = EFBIG;
    return false;
  }
  out.clear();
  char buf[65536];
  for (;;) {
    const ssize_t n = ReadFull(fd, buf, sizeof buf);
    if (n < 0) {
      errnum = errno;
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > IniFiles::kMaxFileSize) {
      errnum = EFBIG;
      return false;
    }
  }
  return true;
}

// Reads the whole file; false with errnum set when it cannot.
bool ReadWhole(const std::string& path, std::string& out, int& errnum) {
  uint64_t size = 0;
  const UniqueDescriptor fd(OpenRegularFile(path, &errnum, &size));
  if (fd.get() < 0) return false;
  return ReadRest(fd.get(), size, out, errnum);
}

// Reads the file at the path itself for a rewrite (a link there is refused
// with ELOOP, anything but a regular file with ENODEV), with the stamp of
// what was read; a missing file reads as empty with no stamp.
bool ReadForRewrite(const std::string& path, std::string& out, std::optional<OwnFileStamp>& stamp, int& errnum) {
  out.clear();
  stamp.reset();
  const UniqueDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    errnum = errno;
    if (errnum == ENOENT) return true;
    return false;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    errnum = errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    errnum = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return false;
  }
  stamp = OwnFileStampOf(st);
  return ReadRest(fd.get(), static_cast<uint64_t>(st.st_size), out, errnum);
}

// ---- the value service's reading of lines ----------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The section name of a header line; false for any other line.
bool HeaderName(std::string_view line, std::string_view& name) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  name = Trim(t.substr(1, close - 1));
  return true;
}

// Key and where the value begins, for a key line; false for any other line.
bool KeyLine(std::string_view line, std::string_view& key, size_t& valueStart) {
  std::string_view dummy;
  if (HeaderName(line, dummy)) return false;
  std::string_view t = Trim(line);
  if (!t.empty() && t.front() == ';') return false;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(line.substr(0, eq));
  valueStart = eq + 1;
  while (valueStart < line.size() && IsBlank(line[valueStart])) ++valueStart;
  return true;
}

struct Located {
  size_t header = SIZE_MAX;  // index of the section's header line
  size_t bodyEnd = 0;        // index one past the section's last line
  size_t key = SIZE_MAX;     // index of the key's line
  size_t valueStart = 0;     // offset of the value within the key's line
};

Located Locate(std::string_view text, const std::vector<Line>& lines, std::string_view section, std::string_view key) {
  Located at;
  section = Trim(section);
  key = Trim(key);
  size_t i = 0;
  for (; i < lines.size(); ++i) {
    std::string_view name;
    if (HeaderName(text.substr(lines[i].begin, lines[i].end - lines[i].begin), name) &&
        EqualsIgnoringAsciiCase(name, section)) {
      at.header = i;
      break;
    }
  }
  if (at.header == SIZE_MAX) return at;
  for (i = at.header + 1; i < lines.size(); ++i) {
    std::string_view line = text.substr(lines[i].begin, lines[i].end - lines[i].begin);
    std::string_view name;
    if (HeaderName(line, name)) break;
    std::string_view k;
    size_t valueStart = 0;
    if (at.key == SIZE_MAX && KeyLine(line, k, valueStart) && EqualsIgnoringAsciiCase(k, key)) {
      at.key = i;
      at.valueStart = valueStart;
    }
  }
  at.bodyEnd = i;
  return at;
}

// The line end for a line written after line `at`: that line's own, else the
// first one the file uses, else CR LF.
std::string LineEndNear(std::string_view text, const std::vector<Line>& lines, size_t at) {
  if (at < lines.size() && lines[at].next > lines[at].end)
    return std::string(text.substr(lines[at].end, lines[at].next - lines[at].end));
  for (const Line& l : lines)
    if (l.next > l.end) return std::string(text.substr(l.end, l.next - l.end));
  return "\r\n";
}

// The clock of the lock's wait and its pause between tries; tests put a
// clock of their own in place, whose pause moves it on at once.
IniLockClock& LockClock() {
  static IniLockClock clock;
  return clock;
}
std::chrono::steady_clock::time_point LockNow() {
  return LockClock().now ? LockClock().now() : std::chrono::steady_clock::now();
}
void LockPause(std::chrono::milliseconds pause) {
  if (LockClock().pause) return LockClock().pause(pause);
  const timespec wait{0, static_cast<long>(std::chrono::nanoseconds(pause).count())};
  ::nanosleep(&wait, nullptr);
}

std::optional<std::chrono::steady_clock::time_point>& SharedLockDeadline() {
  static std::optional<std::chrono::steady_clock::time_point> deadline;
  return deadline;
}

// An exclusive advisory lock on a lock file of the program's own beside the
// file, for one read-modify-replace. The replace renames a new file over the
// old one, so the file itself cannot carry the lock; without it two writers
// that read the same content would each write back a file without the
// other's key. The lock file is made without following a link and only its
// user can open it, so no other user can hold it; one that is not the
// user's own regular file is not used (the write goes on unlocked, as on a
// file system without locks). It is there only while a write holds it.
class SettingsLock {
 public:
  explicit SettingsLock(const std::string& path) : name_(IniLockFilePath(path)) {
    auto deadline = LockNow() + kOwnWait;
    if (SharedLockDeadline() && *SharedLockDeadline() < deadline) deadline = *SharedLockDeadline();
    for (;;) {
      fd_.Reset(::open(name_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
      if (fd_.get() < 0) return;  // the write itself will tell whether the folder serves
      struct stat st {};
      if (::fstat(fd_.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        fd_.Close();
        return;
      }
      if ((st.st_mode & 077) != 0) ::fchmod(fd_.get(), 0600);
      // Waits a bounded time: a lock that someone never lets go must not
      // hang the program; the write is refused then.
      for (;;) {
        if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
          fd_.Close();  // a file system without locks: write as before
          return;
        }
        if (LockNow() >= deadline) {
          fd_.Close();
          timedOut_ = true;
          return;
        }
        LockPause(std::chrono::milliseconds(10));
      }
      // The holder before removed the file as it left: a lock on a file no
      // longer at the name guards nothing, so the file there is locked.
      struct stat there {};
      if (::lstat(name_.c_str(), &there) == 0 && there.st_dev == st.st_dev && there.st_ino == st.st_ino) {
        held_ = true;
        return;
      }
      if (LockNow() >= deadline) {
        fd_.Close();
        timedOut_ = true;
        return;
      }
    }
  }
  // Removed while still held, so the folder keeps nothing of the write.
  ~SettingsLock() {
    struct stat mine {
    }, there{};
    if (held_ && ::fstat(fd_.get(), &mine) == 0 && ::lstat(name_.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
        mine.st_ino == there.st_ino)
      ::unlink(name_.c_str());
  }
  SettingsLock(const SettingsLock&) = delete;
  SettingsLock& operator=(const SettingsLock&) = delete;
  bool TimedOut() const { return timedOut_; }

 private:
  static constexpr std::chrono::milliseconds kOwnWait{2000};
  std::string name_;
  UniqueDescriptor fd_;
  bool held_ = false;
  bool timedOut_ = false;
};

// How often a rewrite starts over because another program changed the file
// between the read and the rename.
constexpr int kRewriteAttempts = 20;

// One read-modify-replace of the file at the path itself (never through a
// link). `edit` changes the text read, or returns false when there is
// nothing to write. Another program's change between the read and the rename
// is not written over: the rewrite starts again from the new content. 0, or
// an error number (ELOOP for a link or other non-regular file there).
int Rewrite(const std::string& path, bool mustExist, const std::function<bool(std::string&)>& edit) {
  SettingsLock lock(path);
  if (lock.TimedOut()) return EWOULDBLOCK;
  for (int attempt = 0; attempt < kRewriteAttempts; ++attempt) {
    std::string text;
    std::optional<OwnFileStamp> stamp;
    int errnum = 0;
    if (!ReadForRewrite(path, text, stamp, errnum)) return errnum == ENODEV || errnum == EISDIR ? ELOOP : errnum;
    if (mustExist && !stamp) return ENOENT;
    // Lines added in another encoding would spoil the file.
    if (OtherEncoding(text)) return EILSEQ;
    if (!edit(text)) return 0;
    const OwnFileResult r = ReplaceOwnFile(path, text, OwnFileExpectation::Exactly(stamp));
    switch (r.outcome) {
      case OwnFileWrite::Written:
        return 0;
      case OwnFileWrite::NotOurs:
        return ELOOP;
      case OwnFileWrite::Failed:
        return r.errnum;
      case OwnFileWrite::Changed:
        break;
    }
  }
  return EBUSY;
}

bool HoldsLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Names and values that would read back as something else once written: a
// line break or NUL anywhere, "]" in a section, "=" in a key, a key that
// would read as a header or a comment, a value with blanks around it or
// longer than a read returns.
bool WritableNames(std::string_view section, std::string_view key, std::string_view value) {
  if (HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key) || HoldsLineBreakOrNul(value)) return false;
  if (value.size() > IniFiles::kMaxValueLength || Trim(value).size() != value.size()) return false;
  if (section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos) return false;
  std::string_view k = Trim(key);
  return k.empty() || (k.front() != '[' && k.front() != ';');
}

// ---- the existence tests' reading of lines ---------------------------------

// The program's line model: CR LF or a lone CR ends a line; a lone LF is an
// ordinary character; a last line without an end counts.
template <typename Visit>
void ForEachLine(const std::string& text, Visit visit) {
  size_t pos = TextStart(text);
  while (pos < text.size()) {
    size_t end = text.find('\r', pos);
    if (end == std::string::npos) end = text.size();
    if (!visit(std::string(text, pos, end - pos))) return;
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
}

// The search that GetKeyVal, DeleteKey and the existence tests make first:
// the program's file search, which finds normal files only (no folder, no
// hidden file).
bool Found(const std::string& path) { return FileExists(path); }

// A path with a NUL would reach the system as the part before the NUL, a
// file the caller never named.
bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

}  // namespace

bool IniFileInOtherEncoding(const std::string& sFilePath) {
  std::string text;
  int errnum = 0;
  return !HoldsNul(sFilePath) && ReadWhole(sFilePath, text, errnum) && OtherEncoding(text);
}

std::string IniLockFilePath(const std::string& sFilePath) {
  return BuildPath(FolderOf(sFilePath), "." + FileNameOf(sFilePath) + ".lock");
}

IniLockWaitLimit::IniLockWaitLimit(std::chrono::milliseconds total) { SharedLockDeadline() = LockNow() + total; }

IniLockWaitLimit::~IniLockWaitLimit() { SharedLockDeadline().reset(); }

void SetIniLockClockForTests(IniLockClock clock) { LockClock() = std::move(clock); }

bool IniFiles::CreateIniFile(const std::string& sFilePath) {
  if (HoldsNul(sFilePath)) return false;
  struct stat st {};
  if (::lstat(sFilePath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  // O_NONBLOCK: a FIFO put in the file's place must not block the open;
  // O_NOFOLLOW: nor may a link put there redirect the emptying.
  int fd =
      ::open(sFilePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::string IniFiles::GetKeyVal(const std::string& sFilePath, const std::string& sSection, const std::string& sKey) {
  if (!Found(sFilePath)) return "";
  std::string text;
  int errnum = 0;
  if (!ReadWhole(sFilePath, text, errnum)) return "";
  std::vector<Line> lines = SplitLines(text);
  Located at = Locate(text, lines, sSection, sKey);
  if (at.key == SIZE_MAX) return "";
  const Line& l = lines[at.key];
  std::string_view value =
      Trim(std::string_view(text).substr(l.begin + at.valueStart, l.end - l.begin - at.valueStart));
  value = value.substr(0, kMaxValueLength);
  value = value.substr(0, value.find('\0'));
  return std::string(value);
}

bool IniFiles::DeleteKey(const std::string& sFilePath, const std::string& sSection, const std::string& sKey) {
  if (!Found(sFilePath)) return false;
  if (!KeyExists(sFilePath, sSection, sKey)) return false;
  // The removal goes through the value service, which may not find the key
  // (KeyExists matches by prefix); the answer is true all the same. A
  // removal that was asked for but not written is false.
  try {
    return Rewrite(sFilePath, true, [&](std::string& text) {
             std::vector<Line> lines = SplitLines(text);
             Located at = Locate(text, lines, sSection, sKey);
             if (at.key == SIZE_MAX) return false;
             const Line& l = lines[at.key];
             text.erase(l.begin, l.next - l.begin);
             return true;
           }) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool IniFiles::AddToIni(const std::string& sFilePath, const std::string& sSection, const std::string& sKey,
                        const std::string& sKeyValue) {
  try {
    return SetIniValue(sFilePath, sSection, sKey, sKeyValue) == 0;
  } catch (const std::exception&) {
    return false;
  }
}

int SetIniValue(const std::string& sFilePath, const std::string& sSection, const std::string& sKey,
                const std::string& sKeyValue) {
  if (sFilePath.empty() || HoldsNul(sFilePath)) return EINVAL;
  if (!WritableNames(sSection, sKey, sKeyValue)) return EINVAL;
  return Rewrite(sFilePath, false, [&](std::string& text) {
    std::vector<Line> lines = SplitLines(text);
    Located at = Locate(text, lines, sSection, sKey);
    std::string section(Trim(sSection)), key(Trim(sKey));
    if (at.key != SIZE_MAX) {
      // The key's line is written anew as key=value; every other line stays.
      const Line& l = lines[at.key];
      text.replace(l.begin, l.end - l.begin, key + "=" + sKeyValue);
    } else if (at.header != SIZE_MAX) {
      // After the section's last non-blank line.
      size_t after = at.header;
      for (size_t i = at.header + 1; i < at.bodyEnd; ++i)
        if (!Trim(std::string_view(text).substr(lines[i].begin, lines[i].end - lines[i].begin)).empty()) after = i;
      const Line& l = lines[after];
      std::string eol = LineEndNear(text, lines, after);
      std::string insert = key + "=" + sKeyValue + eol;
      if (l.next == l.end) insert = eol + insert;
      text.insert(l.next, insert);
    } else {
      std::string eol = LineEndNear(text, lines, lines.empty() ? 0 : lines.size() - 1);
      if (text.size() > TextStart(text) && (lines.empty() || lines.back().next == lines.back().end)) text += eol;
      text += "[" + section + "]" + eol + key + "=" + sKeyValue + eol;
    }
    return true;
  });
}

bool IniFiles::KeyExists(const std::string& sFilePath, const std::string& sSection, const std::string& sKey) {
  if (!Found(sFilePath)) return false;
  try {
    if (!SectionExists(sFilePath, sSection)) return false;
    std::string text;
    int errnum = 0;
    if (!ReadWhole(sFilePath, text, errnum)) return false;
    const std::string header = "[" + sSection + "]";
    bool inSection = false, found = false;
    ForEachLine(text, [&](const std::string& line) {
      if (!inSection) {
        inSection = line == header;
        return true;
      }
      if (IsKey(line)) {
        if (line.size() >= sKey.size() && line.compare(0, sKey.size(), sKey) == 0) {
          found = true;
          return false;
        }
        return true;
      }
      return !IsSection(line);
    });
    return found;
  } catch (const std::exception&) {
    return false;
  }
}

bool IniFiles::SectionExists(const std::string& sFilePath, const std::string& sSection) {
  if (!Found(sFilePath)) return false;
  std::string text;
  int errnum = 0;
  if (!ReadWhole(sFilePath, text, errnum)) throw FailureFromErrno(errnum);
  const std::string header = "[" + sSection + "]";
  bool found = false;
  ForEachLine(text, [&](const std::string& line) {
    found = line == header;
    return !found;
  });
  return found;
}

bool IniFiles::IsKey(const std::string& sTextLine) {
  if (sTextLine.size() > 32767) return false;
  return sTextLine.find('=') != std::string::npos;
}

bool IniFiles::IsSection(const std::string& sTextLine) {
  return sTextLine.size() >= 2 && sTextLine.front() == '[' && sTextLine.back() == ']';
}

}  // namespace tessivar
