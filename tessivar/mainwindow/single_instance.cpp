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

// Every folder that serves, open, with its path, in a fixed order: the
// runtime folder, then the temporary one, then the home one.
struct LockFolder {
  std::string path;
  int fd;
};

std::vector<LockFolder> OpenLockFolders() {
  const LockRoots roots = Roots();
  const std::string user = std::to_string(static_cast<unsigned long>(::geteuid()));
  std::vector<LockFolder> folders;
  auto add = [&](std::string path, int fd) {
    if (fd >= 0) folders.push_back({std::move(path), fd});
  };
  add(roots.runtime, OpenPrivateFolder(roots.runtime));
  const std::string temp = BuildPath(roots.temp, "tessivar-" + user);
  add(temp, MakePrivateFolder(temp));
  if (!roots.home.empty()) {
    const std::string cache = BuildPath(roots.home, ".cache");
    ::mkdir(cache.c_str(), 0700);
    const std::string home = BuildPath(cache, "tessivar");
    add(home, MakePrivateFolder(home));
  }
  return folders;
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
  // The machine's name is part of it: a home folder shared by several
  // machines must not keep the same user from running on each.
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  char name[80];
  std::snprintf(name, sizeof name, "tessivar-%u-%016llx.lock", static_cast<unsigned>(::geteuid()),
                static_cast<unsigned long long>(Fnv1a(std::string(host) + '\n' + canonical)));
  return name;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

std::vector<std::string> SingleInstanceLock::LockFolders() {
  std::vector<std::string> paths;
  for (const LockFolder& folder : OpenLockFolders()) {
    paths.push_back(folder.path);
    ::close(folder.fd);
  }
  return paths;
}

std::vector<std::string> SingleInstanceLock::LockFilePaths(const std::string& programFolder) {
  std::vector<std::string> paths = LockFolders();
  for (std::string& path : paths) path = BuildPath(path, LockFileName(programFolder));
  return paths;
}

void SingleInstanceLock::SetLockFoldersForTests(std::string runtime, std::string temp, std::string home) {
  RootsForTests() = LockRoots{std::move(runtime), std::move(temp), std::move(home)};
}

void SingleInstanceLock::ClearLockFoldersForTests() { RootsForTests().reset(); }

void SingleInstanceLock::SetBeforeLockHook(std::function<void()> hook) { BeforeLockHook() = std::move(hook); }

SingleInstanceLock::SingleInstanceLock(const std::string& programFolder) : name_(LockFileName(programFolder)) {
  // A start whose environment offers other folders than a running
  // instance's (a runtime folder made or gone since) still shares one with
  // it. The fixed order keeps two racing starts from refusing each other.
  for (const LockFolder& folder : OpenLockFolders()) {
    if (anotherInstance_) {
      ::close(folder.fd);
      continue;
    }
    const int fd = LockIn(folder.fd);
    if (fd >= 0) {
      locks_.push_back({folder.fd, fd});
    } else {
      ::close(folder.fd);
    }
  }
  if (anotherInstance_) Release();
}

int SingleInstanceLock::LockIn(int folderFd) {
  const char* name = name_.c_str();
  for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
    const int fd = ::openat(folderFd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      // Only this user writes the folder: whatever stands at the name (a
      // link, a FIFO, a folder) is debris of their own, not a lock.
      if (fd >= 0) ::close(fd);
      if (::unlinkat(folderFd, name, 0) != 0 && ::unlinkat(folderFd, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
        return -1;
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
      return -1;
    }
    // A holder that was leaving may have removed the file between our open
    // and our lock: a lock on a file no longer at the name guards nothing.
    struct stat now {};
    if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(now, st)) return fd;
    ::close(fd);
  }
  return -1;
}

void SingleInstanceLock::Release() {
  for (const Lock& lock : locks_) {
    // Removed while still held, and only when it is still ours.
    struct stat mine {
    }, now{};
    if (::fstat(lock.fd, &mine) == 0 && ::fstatat(lock.folderFd, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(mine, now))
      ::unlinkat(lock.folderFd, name_.c_str(), 0);
    ::close(lock.fd);
    ::close(lock.folderFd);
  }
  locks_.clear();
}

SingleInstanceLock::~SingleInstanceLock() { Release(); }

}  // namespace tessivar::mainwindow
