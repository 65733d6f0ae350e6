#pragma once
// A file descriptor owned by one scope: closed however the scope is left,
// so no early return or exception leaks it.
#include <unistd.h>

namespace tessivar {

class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int fd) : fd_(fd) {}
  ~UniqueDescriptor() { Close(); }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

  // The descriptor, or a negative number when none is held.
  int get() const { return fd_; }
  // Closes the one held, if any, and takes `fd` in its place.
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  void Close() { Reset(); }

 private:
  int fd_ = -1;
};

}  // namespace tessivar
