#include "mainwindow/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/program_folder.h"

namespace tessivar::mainwindow {
namespace {

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    struct stat st{};
    if (::stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && ::access(runtime, W_OK | X_OK) == 0) return runtime;
  }
  return "/tmp";
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

std::string SingleInstanceLock::LockFilePath(const std::string& programFolder) {
  std::string canonical = programFolder;
  if (char* real = ::realpath(programFolder.c_str(), nullptr)) {
    canonical = real;
    std::free(real);
  }
  char name[80];
  std::snprintf(name, sizeof name, "tessivar-%u-%016llx.lock", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(Fnv1a(canonical)));
  return BuildPath(LockFolder(), name);
}

SingleInstanceLock::SingleInstanceLock(const std::string& programFolder) {
  const std::string path = LockFilePath(programFolder);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) return;
  // A file someone else put there must not decide whether we run.
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc == 0) {
    fd_ = fd;
    return;
  }
  anotherInstance_ = errno == EWOULDBLOCK;
  ::close(fd);
}

SingleInstanceLock::~SingleInstanceLock() {
  // The file stays: removing it would let a starting instance lock a file
  // that a third one can no longer find.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace tessivar::mainwindow
