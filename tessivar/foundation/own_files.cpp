#include "own_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "io/full_io.h"
#include "program_folder.h"

namespace tessivar {
namespace {

std::function<void()>& BeforeRenameHook() {
  static std::function<void()> hook;
  return hook;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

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
    if (::lstat(path.c_str(), &st) != 0) return {OwnFileWrite::Failed, errno};
  }

  std::string temp = FolderOf(path) + "/." + FileNameOf(path) + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return {OwnFileWrite::Failed, errno};
  int err = WriteFull(fd, content.data(), content.size()) ? 0 : errno;
  if (err == 0) {
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) err = errno;
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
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
    } else if (!Expected(now, expected) || (exists && now.stamp != before.stamp)) {
      result = {OwnFileWrite::Changed, 0};
    } else if (::rename(temp.c_str(), path.c_str()) != 0) {
      result = {OwnFileWrite::Failed, errno};
    } else {
      return {OwnFileWrite::Written, 0};
    }
  }
  ::unlink(temp.c_str());
  return result;
}

void SetOwnFileBeforeRenameHook(std::function<void()> hook) { BeforeRenameHook() = std::move(hook); }

}  // namespace tessivar
