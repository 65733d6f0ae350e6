#pragma once
// The files the program keeps for itself in its folder: the settings file
// and the recent-path lists. They are written only at their own path, as a
// regular file: never through a symbolic link, never over a folder, a FIFO
// or a device, so a link left there never redirects the program's writes
// to another file. (Files the user names, such as an export, follow links.)
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tessivar {

// What identifies one version of a file on disk.
struct OwnFileStamp {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, seconds = 0, nanoseconds = 0;
  bool operator==(const OwnFileStamp&) const = default;
};
OwnFileStamp OwnFileStampOf(const struct stat& st);

enum class OwnFileKind {
  Missing,  // nothing at the path
  Regular,  // a regular file, not a link
  NotOurs,  // a link (dangling or not) or anything that is not a regular file
  Unknown,  // the path cannot be looked at (errnum tells why)
};

struct OwnFileLook {
  OwnFileKind kind = OwnFileKind::Unknown;
  std::optional<OwnFileStamp> stamp;  // for a regular file
  int errnum = 0;
};
// Looks at the path itself, not at what a link there names.
OwnFileLook LookAtOwnFile(const std::string& path);

enum class OwnFileWrite {
  Written,
  NotOurs,  // a link or not a regular file at the path: left as it is
  Changed,  // the file is not the one expected: left as it is
  Failed,   // errnum tells why; the old file is left as it was
};
struct OwnFileResult {
  OwnFileWrite outcome = OwnFileWrite::Failed;
  int errnum = 0;
};

// What the file at the path must still be when the new one takes its place.
struct OwnFileExpectation {
  bool any = true;                    // no check
  std::optional<OwnFileStamp> stamp;  // none: the path must still be free
  static OwnFileExpectation Anything() { return {}; }
  static OwnFileExpectation Exactly(std::optional<OwnFileStamp> s) { return {false, s}; }
};

// Replaces the file with `content`: written whole to a temporary file in the
// same folder, synced, and renamed over the path itself, so the old file
// stays as it was on any failure. An existing file keeps its permissions, a
// new one gets the usual ones under the umask. The path is checked again
// just before the rename: a link or other non-regular file there, a file
// other than the expected one, or (whatever the expectation) a file that
// another program wrote there since the call began, is left alone.
OwnFileResult ReplaceOwnFile(const std::string& path, std::string_view content,
                             const OwnFileExpectation& expected = OwnFileExpectation::Anything());

// Tests only: runs after the temporary file is written, before the path is
// checked and the temporary renamed (another program's write lands there).
void SetOwnFileBeforeRenameHook(std::function<void()> hook);

}  // namespace tessivar
