#include "file_access.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "io/full_io.h"
#include "program_folder.h"

namespace tessivar {

int OpenRegularFile(const std::string& path, int* errnum, uint64_t* size) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open itself.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errnum) *errnum = errno;
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    if (errnum) *errnum = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (errnum) *errnum = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    return -1;
  }
  // Regular files never block; reads go back to ordinary blocking mode.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (size) *size = static_cast<uint64_t>(st.st_size);
  if (errnum) *errnum = 0;
  return fd;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

// The file a replace of `path` writes: the one a link names.
std::string ReplaceTarget(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

std::string ReplacementFolder(const std::string& path) { return FolderOf(ReplaceTarget(path)); }

unsigned NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

namespace {

bool& UnnamedTemporariesOff() {
  static bool off = false;
  return off;
}

// An unnamed file in `folder`, to be linked in once whole: a kill while it
// is written leaves nothing behind. -1 with `err` 0 where the file system
// or the system lacks such files, or /proc is not there to link it in by;
// -1 with `err` set for any other failure.
int OpenUnnamed(const std::string& folder, int& err) {
  err = 0;
  if (UnnamedTemporariesOff()) return -1;
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) err = errno;
    return -1;
  }
  if (::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Gives the whole unnamed file a hidden name beside the target.
int LinkIn(int fd, const std::string& target, std::string& temp) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A random name that the link itself claims: it fails on one taken, and
    // nothing stands at the name before the whole file does.
    unsigned char draw[6];
    if (::getrandom(draw, sizeof draw, 0) != static_cast<ssize_t>(sizeof draw)) return errno != 0 ? errno : EIO;
    std::string name = FolderOf(target) + "/." + FileNameOf(target) + ".";
    for (unsigned char d : draw) name += kLetters[d % (sizeof kLetters - 1)];
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

void SetUnnamedTemporaryFilesForTests(bool on) { UnnamedTemporariesOff() = !on; }

int WriteAside(const std::string& target, const std::function<int(int fd)>& write, unsigned mode, std::string& temp) {
  temp.clear();
  int err = 0;
  int fd = OpenUnnamed(FolderOf(target), err);
  if (err != 0) return err;
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    // Where unnamed files are missing, a hidden named one.
    std::string name = FolderOf(target) + "/." + FileNameOf(target) + ".XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    temp = name;
  }
  auto discard = [&] {
    if (!temp.empty()) ::unlink(temp.c_str());
    temp.clear();
  };
  try {
    err = write(fd);
  } catch (...) {
    ::close(fd);
    discard();
    throw;
  }
  if (err == 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) err = errno;
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (err == 0 && unnamed) err = LinkIn(fd, target, temp);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) discard();
  return err;
}

namespace {

std::function<void()>& ReplaceBeforeRenameHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void SetReplaceBeforeRenameHook(std::function<void()> hook) { ReplaceBeforeRenameHook() = std::move(hook); }

int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write,
                    const std::function<bool()>& unchanged) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (::access(path.c_str(), W_OK) != 0) return errno;
  } else if (errno != ENOENT) {
    return errno;
  }
  // Write through a link to the file it names, keeping the link.
  const std::string target = ReplaceTarget(path);
  std::string name;
  int err = WriteAside(target, write, exists ? st.st_mode & 07777 : NewFileMode(), name);
  if (err != 0) return err;
  if (exists && ::chown(name.c_str(), st.st_uid, st.st_gid) != 0) {
    // Keeping the owner needs privileges; the content matters more.
  }
  if (ReplaceBeforeRenameHook()) ReplaceBeforeRenameHook()();
  bool changed = false;
  try {
    changed = unchanged && !unchanged();
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
  if (changed) {
    err = ECANCELED;
    ::unlink(name.c_str());
  } else if (::rename(name.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(name.c_str());
  }
  return err;
}

int ReplaceFileContent(const std::string& path, std::string_view content) {
  return ReplaceFileWith(path, [&](int fd) { return WriteFull(fd, content.data(), content.size()) ? 0 : errno; });
}

}  // namespace tessivar
