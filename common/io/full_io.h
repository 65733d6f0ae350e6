#pragma once
// Whole reads and writes on a descriptor: a call that a signal interrupts is
// made again, and one that moves fewer bytes than asked is continued.
#include <sys/types.h>

#include <cstddef>

namespace tessivar {

// Reads until `size` bytes are in or the file ends. The count read (below
// `size` only at the end of the file), or -1 with errno set on a read error.
[[nodiscard]] ssize_t ReadFull(int fd, void* buffer, std::size_t size);

// Writes all `size` bytes. False with errno set when a write fails; ENOSPC
// when the descriptor takes no more bytes without saying why.
[[nodiscard]] bool WriteFull(int fd, const void* data, std::size_t size);

}  // namespace tessivar
