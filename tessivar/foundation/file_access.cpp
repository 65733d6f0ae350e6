#include "file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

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

std::string FolderPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

std::string ReplacementFolder(const std::string& path) { return FolderPart(ReplaceTarget(path)); }

int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write) {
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
  std::string name = FolderPart(target) + "/." + FileNameOf(target) + ".XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  try {
    err = write(fd);
  } catch (...) {
    ::close(fd);
    ::unlink(name.c_str());
    throw;
  }
  if (err == 0) {
    if (exists) {
      if (::fchmod(fd, st.st_mode & 07777) != 0) err = errno;
      if (::fchown(fd, st.st_uid, st.st_gid) != 0) {
        // Keeping the owner needs privileges; the content matters more.
      }
    } else {
      // A new file gets the usual permissions under the process's umask.
      mode_t mask = ::umask(0);
      ::umask(mask);
      if (::fchmod(fd, 0666 & ~mask) != 0) err = errno;
    }
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(name.c_str(), target.c_str()) != 0) err = errno;
  if (err != 0) ::unlink(name.c_str());
  return err;
}

int ReplaceFileContent(const std::string& path, std::string_view content) {
  return ReplaceFileWith(path, [&](int fd) { return WriteFull(fd, content.data(), content.size()) ? 0 : errno; });
}

}  // namespace tessivar
