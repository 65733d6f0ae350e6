#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "io/full_io.h"

namespace tessivar {

int OpenRegularFile(const std::string& path, int* errnum, uint64_t* size) {
  // O_NONBLOCK keeps a FIFO without a writer from blocking the open itself.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errnum) *errnum = errno;
    return -1;
  }
  struct stat st{};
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
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int ReplaceFileContent(const std::string& path, std::string_view content) {
  std::string target = path;
  struct stat st{};
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists) {
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    if (::access(path.c_str(), W_OK) != 0) return errno;
    // Write through a link to the file it names, keeping the link.
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) target = resolved;
  } else if (errno != ENOENT) {
    return errno;
  }
  auto slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string name = folder + "/." + base + ".XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  bool ok = WriteFull(fd, content.data(), content.size());
  if (ok) {
    if (exists) {
      ok = ::fchmod(fd, st.st_mode & 07777) == 0;
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Keeping the owner needs privileges; the content matters more.
      }
    } else {
      // A new file gets the usual permissions under the process's umask.
      mode_t mask = ::umask(0);
      ::umask(mask);
      ok = ::fchmod(fd, 0666 & ~mask) == 0;
    }
  }
  if (ok) ok = ::fsync(fd) == 0;
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(name.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlink(name.c_str());
  return ok ? 0 : (err != 0 ? err : EIO);
}

}  // namespace tessivar
