/*
 * Writes the program's own files by replacing them whole, and never through a link or over
 * anything but a regular file. LookAtOwnFile sorts the path with lstat and stamps a regular file
 * by device, inode, size and modification time. ReplaceOwnFile looks once, writes a temporary
 * beside the path through WriteAside, then looks again just before the rename and checks that look
 * against both the first one and the caller's expectation. A test hook kept in a function-local
 * static may run between the write and the second look.
 */
#include "own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "file_access.h"
#include "io/full_io.h"

namespace tessivar {
namespace {

std::function<void()>& BeforeRenameHook() {
  static std::function<void()> hook;
  return hook;
}

// With a stamp expected, only a regular file with an equal stamp passes. Without one, only a
// missing path passes, so a path expected to stay free fails as soon as any file appears there.
bool Expected(const OwnFileLook& look, const OwnFileExpectation& expected) {
  if (expected.any) return true;
  if (!expected.stamp) return look.kind == OwnFileKind::Missing;
  return look.kind == OwnFileKind::Regular && look.stamp == expected.stamp;
}

}  // namespace

OwnFileStamp OwnFileStampOf(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

OwnFileLook LookAtOwnFile(const std::string& path) {
  OwnFileLook look;
  // A NUL inside the path would cut short the C string given to lstat, so such a path is refused
  // as EINVAL and its kind stays Unknown.
  if (path.empty() || path.find('\0') != std::string::npos) {
    look.errnum = EINVAL;
    return look;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    look.errnum = errno;
    if (errno == ENOENT) look.kind = OwnFileKind::Missing;
    return look;
  }
  if (!S_ISREG(st.st_mode)) {
    look.kind = OwnFileKind::NotOurs;
    return look;
  }
  look.kind = OwnFileKind::Regular;
  look.stamp = OwnFileStampOf(st);
  return look;
}

OwnFileResult ReplaceOwnFile(const std::string& path, std::string_view content, const OwnFileExpectation& expected) {
  OwnFileLook before = LookAtOwnFile(path);
  if (before.kind == OwnFileKind::Unknown) return {OwnFileWrite::Failed, before.errnum};
  if (before.kind == OwnFileKind::NotOurs) return {OwnFileWrite::NotOurs, 0};
  if (!Expected(before, expected)) return {OwnFileWrite::Changed, 0};
  struct stat st {};
  const bool exists = before.kind == OwnFileKind::Regular;
  if (exists) {
    // A file the user made read-only is not written behind their back.
    if (::access(path.c_str(), W_OK) != 0) return {OwnFileWrite::Failed, errno};
    // This lstat supplies the mode bits masked by 07777 that the temporary file is given, so the
    // replacement keeps the old file's permissions.
    if (::lstat(path.c_str(), &st) != 0) return {OwnFileWrite::Failed, errno};
  }

  std::string temp;
  const int err = WriteAside(
      path, [&](int fd) { return WriteFull(fd, content.data(), content.size()) ? 0 : errno; },
      exists ? st.st_mode & 07777 : NewFileMode(), temp);
  // Starts as WriteAside's error; each refusal below overwrites it and then falls through to
  // unlinking the temporary.
  OwnFileResult result{OwnFileWrite::Failed, err};
  if (err == 0) {
    if (BeforeRenameHook()) BeforeRenameHook()();
    // Looked at again at the last moment: what is there now is what the
    // rename replaces. The rename itself never follows a link.
    const OwnFileLook now = LookAtOwnFile(path);
    if (now.kind == OwnFileKind::NotOurs) {
      result = {OwnFileWrite::NotOurs, 0};
    } else if (now.kind == OwnFileKind::Unknown) {
      result = {OwnFileWrite::Failed, now.errnum};
    } else if (!Expected(now, expected) || now.kind != before.kind || now.stamp != before.stamp) {
      // Whatever the caller expected, another program's file written
      // meanwhile (a new one where there was none included) is kept.
      result = {OwnFileWrite::Changed, 0};
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      result = {OwnFileWrite::Failed, errno};
    } else {
      return {OwnFileWrite::Written, 0};
    }
    ::unlink(temp.c_str());
  }
  return result;
}

void SetOwnFileBeforeRenameHook(std::function<void()> hook) { BeforeRenameHook() = std::move(hook); }

}  // namespace tessivar
