/*
 * Reads and writes on a descriptor loop until the whole request has moved. A call that a signal
 * interrupts (EINTR) is made again, and a short count is continued from where it stopped.
 */
#include "io/full_io.h"

#include <unistd.h>

#include <cerrno>

namespace tessivar {

ssize_t ReadFull(int fd, void* buffer, std::size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  std::size_t got = 0;
  while (got < size) {
    // Each call asks only for the bytes still missing, placed after those already read: with size
    // 100, a first read of 60 makes the next call ask for 40 at p + 60.
    const ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

bool WriteFull(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Nothing written and no error: retrying would never end.
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace tessivar
