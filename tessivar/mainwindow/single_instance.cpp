#include "mainwindow/single_instance.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/program_folder.h"

namespace tessivar::mainwindow {
namespace {

// How often taking the lock starts over because its file went away (a
// holder leaving) or something else stood at its name.
constexpr int kLockAttempts = 50;

std::function<void()>& BeforeLockHook() {
  static std::function<void()> hook;
  return hook;
}

// The folders the lock may use, from the user's identity alone: the same
// for every start of the program, whatever its environment says.
struct LockRoots {
  std::string runtime, temp, home;
};

std::optional<LockRoots>& RootsForTests() {
  static std::optional<LockRoots> roots;
  return roots;
}

LockRoots Roots() {
  if (RootsForTests()) return *RootsForTests();
  const uid_t uid = ::geteuid();
  LockRoots roots{"/run/user/" + std::to_string(static_cast<unsigned long>(uid)), "/tmp", ""};
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    roots.home = found->pw_dir;
  return roots;
}

// Opens the folder when it is no link, belongs to this user and is closed to
// group and others; -1 otherwise.
int OpenPrivateFolder(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The same, making the folder (mode 0700) when it is missing.
int MakePrivateFolder(const std::string& path) {
  if (path.empty()) return -1;
  ::mkdir(path.c_str(), 0700);
  return OpenPrivateFolder(path);
}

// The first folder that serves, open, with its path; -1 when none does.
int OpenLockFolder(std::string& path) {
  const LockRoots roots = Roots();
  const std::string& temp = roots.temp;
  const std::string& home = roots.home;
  const std::string user = std::to_string(static_cast<unsigned long>(::geteuid()));
  for (int candidate = 0; candidate < 3; ++candidate) {
    std::string folder;
    int fd = -1;
    if (candidate == 0) {
      folder = roots.runtime;
      fd = OpenPrivateFolder(folder);
    } else if (candidate == 1) {
      folder = BuildPath(temp, "tessivar-" + user);
      fd = MakePrivateFolder(folder);
    } else if (!home.empty()) {
      const std::string cache = BuildPath(home, ".cache");
      ::mkdir(cache.c_str(), 0700);
      folder = BuildPath(cache, "tessivar");
      fd = MakePrivateFolder(folder);
    }
    if (fd >= 0) {
      path = folder;
      return fd;
    }
  }
  return -1;
}

uint64_t Fnv1a(const std::string& text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string LockFileName(const std::string& programFolder) {
  std::string canonical = programFolder;
  if (char* real = ::realpath(programFolder.c_str(), nullptr)) {
    canonical = real;
    std::free(real);
  }
  char name[80];
  std::snprintf(name, sizeof name, "tessivar-%u-%016llx.lock", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(Fnv1a(canonical)));
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::string SingleInstanceLock::LockFolder() {
  std::string path;
  const int fd = OpenLockFolder(path);
  if (fd < 0) return "";
  ::close(fd);
  return path;
}

std::string SingleInstanceLock::LockFilePath(const std::string& programFolder) {
  const std::string folder = LockFolder();
  return folder.empty() ? "" : BuildPath(folder, LockFileName(programFolder));
}

void SingleInstanceLock::SetLockFoldersForTests(std::string runtime, std::string temp, std::string home) {
  RootsForTests() = LockRoots{std::move(runtime), std::move(temp), std::move(home)};
}

void SingleInstanceLock::ClearLockFoldersForTests() { RootsForTests().reset(); }

void SingleInstanceLock::SetBeforeLockHook(std::function<void()> hook) { BeforeLockHook() = std::move(hook); }

SingleInstanceLock::SingleInstanceLock(const std::string& programFolder) : name_(LockFileName(programFolder)) {
  std::string folder;
  folderFd_ = OpenLockFolder(folder);
  if (folderFd_ < 0) return;
  const char* name = name_.c_str();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = ::openat(folderFd_, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      // Only this user writes the folder: whatever stands at the name (a
      // link, a FIFO, a folder) is debris of their own, not a lock.
      if (fd >= 0) ::close(fd);
      if (::unlinkat(folderFd_, name, 0) != 0 && ::unlinkat(folderFd_, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        return;
      continue;
    }
    if (BeforeLockHook()) BeforeLockHook()();
    int rc;
    do {
      rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      anotherInstance_ = errno == EWOULDBLOCK;
      ::close(fd);
      return;
    }
    // A holder that was leaving may have removed the file between our open
    // and our lock: a lock on a file no longer at the name guards nothing.
    struct stat now {};
    if (::fstatat(folderFd_, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st)) {
      fd_ = fd;
      return;
    }
    ::close(fd);
  }
}

SingleInstanceLock::~SingleInstanceLock() {
  if (fd_ >= 0) {
    // Removed while still held, and only when it is still ours.
    struct stat mine {
    }, now{};
    if (::fstat(fd_, &mine) == 0 && ::fstatat(folderFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, now))
      ::unlinkat(folderFd_, name_.c_str(), 0);
    ::close(fd_);
  }
  if (folderFd_ >= 0) ::close(folderFd_);
}

}  // namespace tessivar::mainwindow
