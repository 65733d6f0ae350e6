#pragma once
// Settings of the form key=value in INI files. Files and texts are bytes
// (Windows-1252); no file stays open after a call.
//
// Two readings of a file live here:
// - The value service (GetKeyVal, AddToIni, and the removal of DeleteKey):
//   lines end at CR LF, LF or a lone CR; a header is a line whose first
//   non-blank character is "[" and which holds a "]", the name being the
//   text between them without surrounding blanks; a key line is any other
//   line that holds "=" and does not begin with ";"; its key is the text
//   before the first "=", its value the text after it, both without
//   surrounding blanks (spaces and tabs). Section and key names match
//   regardless of ASCII letter case; the first matching section and the
//   first matching key in it are used. Quotes are not treated specially.
// - The existence tests (SectionExists, KeyExists, IsKey, IsSection): lines
//   as the rest of the program reads them (CR LF or a lone CR ends a line, a
//   lone LF is an ordinary character), compared whole and exactly, nothing
//   trimmed, capitals told apart; a key line holds key K when it begins
//   with K.
//
// Writes rewrite only the line concerned as key=value (or insert one) and
// keep every other byte as it was, line ends included; a new line takes the
// file's own line end (CR LF in a new file). The new content is written to a
// temporary file in the same folder and renamed over the old one, so a
// failed write leaves the file as it was. A write holds an advisory lock
// (flock) on a lock file of its own beside the file (see IniLockFilePath)
// from its read to its rename, so writers in other processes take turns
// instead of losing each other's keys; it waits for the lock about 2 s at
// most, and fails with EWOULDBLOCK past that. A program
// that changes the file without the lock between the read and the rename
// has its change kept, the write starting again from it. The files written
// are the program's own: a write never goes through a symbolic link or over
// anything but a regular file (see own_files.h). Files above kMaxFileSize
// are not read.
#include <chrono>
#include <functional>
#include <cstddef>
#include <string>

namespace tessivar {

class IniFiles {
 public:
  static constexpr size_t kMaxValueLength = 254;
  static constexpr size_t kMaxFileSize = size_t{64} << 20;

  // Creates the file empty, or empties it; false when it cannot be written
  // or is a link or not a regular file.
  bool CreateIniFile(const std::string& sFilePath);
  // The key's value, at most 254 characters, cut at a NUL; "" when the file,
  // the section or the key is missing, or the file cannot be read.
  std::string GetKeyVal(const std::string& sFilePath, const std::string& sSection, const std::string& sKey);
  // Removes the key's line when KeyExists finds the key. True when the key
  // was found and its removal written (or the value service knows no such
  // key); false when the rewrite failed, the key then staying.
  bool DeleteKey(const std::string& sFilePath, const std::string& sSection, const std::string& sKey);
  // Sets the key's value, adding the key, the section and the file as
  // needed. False when the write is refused or fails (the file is then
  // unchanged), and for names or a value that would not read back: CR, LF or
  // NUL anywhere, "]" in the section, "=" in the key, a key beginning with
  // "[" or ";", a value with blanks around it or longer than kMaxValueLength.
  // SetIniValue below tells why.
  bool AddToIni(const std::string& sFilePath, const std::string& sSection, const std::string& sKey,
                const std::string& sKeyValue);
  // True when the first "[sSection]" line is followed, before the next
  // header, by a key line that begins with sKey. Any failure gives false.
  bool KeyExists(const std::string& sFilePath, const std::string& sSection, const std::string& sKey);
  // True when a line equals "[sSection]". False when the file search finds
  // no normal file (a folder or a hidden file is none); a file that exists
  // but cannot be read raises Failure.
  bool SectionExists(const std::string& sFilePath, const std::string& sSection);
  // A line that holds "=" (lines above 32,767 characters never do).
  bool IsKey(const std::string& sTextLine);
  // A line of at least two characters that begins with "[" and ends with "]".
  bool IsSection(const std::string& sTextLine);
};

// AddToIni's write: 0, or the C library's error number of the failure
// (EINVAL for names or a value that would not read back, ELOOP for a link or
// a file that is not a regular one at the path, EBUSY when the file never
// held still long enough to be rewritten, EWOULDBLOCK when another program
// held the lock too long, EILSEQ for a file in another encoding, left as it
// is).
int SetIniValue(const std::string& sFilePath, const std::string& sSection, const std::string& sKey,
                const std::string& sKeyValue);

// True when the file is in an encoding that these readings do not see
// (UTF-16 or UTF-32: a byte-order mark of theirs, or a NUL among the first
// two bytes). A UTF-8 byte-order mark is read past, and kept by the writes.
bool IniFileInOtherEncoding(const std::string& sFilePath);

// The lock file of the writes of an INI file: hidden, beside it, the user's
// own (mode 0600), there only while a write holds it.
std::string IniLockFilePath(const std::string& sFilePath);

// While one lives, the writes of this process wait for the lock `total` in
// all, whatever their number: a program that holds the lock delays the
// writes made in the scope (the settings saved at close) that long at most.
class IniLockWaitLimit {
 public:
  explicit IniLockWaitLimit(std::chrono::milliseconds total);
  ~IniLockWaitLimit();
  IniLockWaitLimit(const IniLockWaitLimit&) = delete;
  IniLockWaitLimit& operator=(const IniLockWaitLimit&) = delete;
};

// Tests only: the clock the lock's wait reads and the pause between its
// tries, in place of the steady clock and a real sleep; empty to go back.
struct IniLockClock {
  std::function<std::chrono::steady_clock::time_point()> now;
  std::function<void(std::chrono::milliseconds)> pause;
};
void SetIniLockClockForTests(IniLockClock clock);

}  // namespace tessivar
