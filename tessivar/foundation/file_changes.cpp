#include "file_changes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "file_access.h"
#include "folder_walk.h"
#include "io/full_io.h"
#include "unique_descriptor.h"

namespace tessivar {
namespace {

// The coarsest modification times kept by a file system in use: FAT keeps
// even seconds.
constexpr int64_t kCoarsestTimeSeconds = 2;

std::function<bool(const OwnFileStamp&)>& StampTellsHook() {
  static std::function<bool(const OwnFileStamp&)> hook;
  return hook;
}

// A lease held for a moment is broken by a writer that opens the file in
// that moment, and its holder is sent SIGIO, whose default ends the
// process: ignored, unless the program has a use for it.
void IgnoreLeaseBreaks() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGIO, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGIO, &ignore, nullptr);
  });
}

// The access mode in a /proc/PID/fdinfo/FD file allows writing.
bool WritableDescriptor(const std::string& fdinfo) {
  const UniqueDescriptor fd(::open(fdinfo.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  char text[512];
  const ssize_t n = ReadFull(fd.get(), text, sizeof text - 1);
  if (n <= 0) return false;
  text[n] = '\0';
  const char* flags = std::strstr(text, "flags:");
  if (flags == nullptr) return false;
  const unsigned long mode = std::strtoul(flags + 6, nullptr, 8) & O_ACCMODE;
  return mode == O_WRONLY || mode == O_RDWR;
}

bool AllDigits(std::string_view name) {
  return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::optional<OwnFileStamp> FileStampAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return OwnFileStampOf(st);
}

timespec StampMoment() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

bool StampTellsLaterChanges(const OwnFileStamp& stamp, const timespec& lookedAt) {
  if (StampTellsHook()) return StampTellsHook()(stamp);
  // A time ahead of the clock (another machine's, on a share) tells nothing.
  const int64_t seconds = static_cast<int64_t>(lookedAt.tv_sec) - stamp.seconds;
  return seconds > kCoarsestTimeSeconds ||
         (seconds == kCoarsestTimeSeconds && static_cast<int64_t>(lookedAt.tv_nsec) >= stamp.nanoseconds);
}

void SetStampTellsHook(std::function<bool(const OwnFileStamp&)> hook) { StampTellsHook() = std::move(hook); }

bool FileHoldsBytes(const std::string& path, std::string_view bytes) {
  uint64_t size = 0;
  const UniqueDescriptor fd(OpenRegularFile(path, nullptr, &size));
  if (fd.get() < 0 || size != bytes.size()) return false;
  std::vector<char> block(64 * 1024);
  for (size_t at = 0;;) {
    const ssize_t n = ReadFull(fd.get(), block.data(), block.size());
    if (n < 0) return false;
    const size_t got = static_cast<size_t>(n);
    if (got > bytes.size() - at || std::memcmp(block.data(), bytes.data() + at, got) != 0) return false;
    at += got;
    if (got < block.size()) return at == bytes.size();
  }
}

bool OpenForWriting(const std::string& path) {
  // Without waiting: a write lease of another process makes the open fail
  // at once, and that process is writing or about to.
  const UniqueDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) return errno == EWOULDBLOCK;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  IgnoreLeaseBreaks();
  if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
    ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return false;
  }
  if (errno == EAGAIN) return true;
  return OpenForWritingUnderProc(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
}

bool OpenForWritingUnderProc(uint64_t device, uint64_t inode) {
  bool found = false;
  WalkFolder("/proc", [&](const FolderEntry& process) {
    if (!AllDigits(process.Name())) return true;
    const std::string base = "/proc/" + std::string(process.Name());
    // Processes of other users, and those that end meanwhile, are passed over.
    WalkFolder(base + "/fd", [&](const FolderEntry& descriptor) {
      const std::string name(descriptor.Name());
      struct stat st {};
      if (::stat((base + "/fd/" + name).c_str(), &st) != 0) return true;
      if (static_cast<uint64_t>(st.st_dev) != device || static_cast<uint64_t>(st.st_ino) != inode) return true;
      found = WritableDescriptor(base + "/fdinfo/" + name);
      return !found;
    });
    return !found;
  });
  return found;
}

}  // namespace tessivar
