#pragma once
// Reading a file through a read-only mapping that slides along it: its bytes
// come straight from the page cache, without the copy that read() makes.
//
// Only a few MiB are mapped at a time, and a window is given back before the
// next one is mapped, so memory stays flat on a file of any size. A file cut
// short by another program while it is read ends where it now ends, as a
// read() at its new end would tell: the fault of touching a page past the
// new end is caught, and the bytes are looked at again. A file that cannot
// be mapped (or says it has no bytes, as some system files do) is read with
// read().
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

namespace tessivar {

class FileWindow {
 public:
  static constexpr size_t kWindowSize = size_t{8} << 20;

  FileWindow() = default;
  // A smaller window keeps less of the file resident at a time.
  explicit FileWindow(size_t windowSize) : windowSize_(windowSize) {}
  ~FileWindow() { Release(); }
  FileWindow(const FileWindow&) = delete;
  FileWindow& operator=(const FileWindow&) = delete;

  // The open file to read (not owned); forgets any earlier one.
  void Attach(int fd);
  void Release();

  // Calls fn(const char* p, size_t n) on the file's bytes from offset `off`:
  // at most `max` of them, fewer where a window or the file ends. Returns n,
  // 0 at the end of the file, or -1 with errno set when the file cannot be
  // read. fn may be called more than once (the bytes changed under it), so
  // it must keep only the effects of its last call, and it must not leave by
  // an exception or allocate: it may be abandoned part way.
  template <typename F>
  ssize_t View(uint64_t off, size_t max, F&& fn) {
    using Fn = std::remove_reference_t<F>;
    return ViewWith(off, max, &fn, [](void* f, const char* p, size_t n) { (*static_cast<Fn*>(f))(p, n); });
  }

  // Copies at most `max` bytes from offset `off` into dst; as View.
  ssize_t Read(uint64_t off, char* dst, size_t max);

  // Asks the processor to bring the mapped bytes at `off` (a cache line's
  // worth) into its cache ahead of a Read; nothing when they lie outside
  // the current window. A hint only: no fault, even on a file cut short.
  // Always inlined: a call to a function that only prefetches is dropped as
  // one without effect.
  [[gnu::always_inline]] void Prefetch(uint64_t off) const {
    const uint64_t k = off - offset_;  // wraps below the window
    if (k < length_) __builtin_prefetch(base_ + k, 0, 2);
  }

 private:
  using Visit = void (*)(void*, const char*, size_t);
  ssize_t ViewWith(uint64_t off, size_t max, void* fn, Visit visit);
  // Maps the window that holds `off`; false when the file has no byte there
  // by its size, or cannot be mapped.
  bool Cover(uint64_t off);
  void Unmap();

  size_t windowSize_ = kWindowSize;
  int fd_ = -1;
  uint64_t size_ = 0;       // the file's size when last asked
  bool noMapping_ = false;  // the file cannot be mapped: read() it is
  const char* base_ = nullptr;
  uint64_t offset_ = 0;  // of base_ in the file
  size_t length_ = 0;
  std::unique_ptr<char[]> spare_;  // for read(), made when first needed
};

}  // namespace tessivar
