#include "file_window.h"

#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tessivar {
namespace {

constexpr size_t kSpareSize = size_t{64} << 10;

// A bus fault while this thread touches mapped bytes comes back here.
thread_local sigjmp_buf* tArmed = nullptr;
struct sigaction gPrevious;

void OnBusFault(int sig, siginfo_t* info, void* context) {
  if (sigjmp_buf* armed = tArmed) {
    tArmed = nullptr;
    siglongjmp(*armed, 1);
  }
  // Not a fault of ours: it goes where it went before.
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(sig, info, context);
  } else if ((gPrevious.sa_flags & SA_SIGINFO) == 0 && gPrevious.sa_handler != SIG_DFL &&
             gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
  } else {
    // Returning repeats the fault, which then takes its default course.
    sigaction(SIGBUS, &gPrevious, nullptr);
  }
}

bool InstallFaultHandler() {
  static std::once_flag once;
  static bool installed = false;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_sigaction = OnBusFault;
    sigemptyset(&action.sa_mask);
    // SA_NODEFER: the jump out of the handler leaves the signal unblocked.
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    installed = sigaction(SIGBUS, &action, &gPrevious) == 0;
  });
  return installed;
}

// Runs visit(fn, p, n), then reads the byte at probe (if any); false when
// a bus fault cut that short.
bool RunGuarded(void* fn, void (*visit)(void*, const char*, size_t), const char* p, size_t n, const char* probe) {
  sigjmp_buf env;
  if (sigsetjmp(env, 0) != 0) return false;
  tArmed = &env;
  visit(fn, p, n);
  if (probe != nullptr) static_cast<void>(*static_cast<const volatile char*>(probe));
  tArmed = nullptr;
  return true;
}

uint64_t PageSize() {
  static const uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

void FileWindow::Attach(int fd) {
  Release();
  fd_ = fd;
  struct stat st {};
  noMapping_ = fd < 0 || ::fstat(fd, &st) != 0 || !InstallFaultHandler();
  size_ = noMapping_ ? 0 : static_cast<uint64_t>(st.st_size);
}

void FileWindow::Release() {
  Unmap();
  fd_ = -1;
  size_ = 0;
  noMapping_ = false;
}

void FileWindow::Unmap() {
  if (base_ != nullptr) ::munmap(const_cast<char*>(base_), length_);
  base_ = nullptr;
  offset_ = 0;
  length_ = 0;
}

bool FileWindow::Cover(uint64_t off) {
  if (base_ != nullptr && off >= offset_ && off - offset_ < length_) return true;
  Unmap();
  if (noMapping_) return false;
  if (off >= size_) {
    // The file may have grown since.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    size_ = static_cast<uint64_t>(st.st_size);
    if (off >= size_) return false;
  }
  const uint64_t start = off - off % PageSize();
  const size_t length = static_cast<size_t>(std::min<uint64_t>(windowSize_, size_ - start));
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED | MAP_POPULATE, fd_, static_cast<off_t>(start));
  if (p == MAP_FAILED) {
    noMapping_ = true;
    return false;
  }
  base_ = static_cast<const char*>(p);
  offset_ = start;
  length_ = length;
  return true;
}

ssize_t FileWindow::ViewWith(uint64_t off, size_t max, void* fn, Visit visit) {
  if (max == 0) return 0;
  for (;;) {
    if (!Cover(off)) break;
    const size_t n = static_cast<size_t>(std::min<uint64_t>(max, offset_ + length_ - off));
    // A file cut short within the last page looked at shows zeros there,
    // not a fault; the page after it is gone by then, and touching it tells.
    const uint64_t end = off + n, windowEnd = offset_ + length_;
    const uint64_t probeAt = (end + PageSize() - 1) / PageSize() * PageSize();
    const char* probe = probeAt < windowEnd ? base_ + (probeAt - offset_) : nullptr;
    if (RunGuarded(fn, visit, base_ + (off - offset_), n, probe)) {
      if (probe != nullptr) return static_cast<ssize_t>(n);
      // No page after it in this window: the file's size tells.
      struct stat st {};
      if (::fstat(fd_, &st) != 0) return -1;
      if (static_cast<uint64_t>(st.st_size) >= end) return static_cast<ssize_t>(n);
      size_ = static_cast<uint64_t>(st.st_size);
      Unmap();
      continue;
    }
    // A page of the window is gone: the file was cut short, or could not be
    // read from its device.
    Unmap();
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return -1;
    size_ = static_cast<uint64_t>(st.st_size);
    if (size_ >= windowEnd) {
      errno = EIO;
      return -1;
    }
  }
  // By its size the file ends here; read() tells whether it really does.
  if (!spare_) spare_ = std::make_unique_for_overwrite<char[]>(kSpareSize);
  for (;;) {
    const ssize_t got = ::pread(fd_, spare_.get(), std::min(max, kSpareSize), static_cast<off_t>(off));
    if (got < 0 && errno == EINTR) continue;
    if (got > 0) visit(fn, spare_.get(), static_cast<size_t>(got));
    return got;
  }
}

ssize_t FileWindow::Read(uint64_t off, char* dst, size_t max) {
  return View(off, max, [dst](const char* p, size_t n) { std::memcpy(dst, p, n); });
}

}  // namespace tessivar
