#pragma once
// Opening files for reading safely: a folder, a FIFO or a device is refused
// at once instead of blocking or reading garbage.
#include <cstdint>
#include <string>

namespace tessivar {

// Opens a regular file read-only. Returns the descriptor, or -1 with the C
// library's error number in *errnum (EISDIR for a folder, ENODEV for any
// other kind of file that is not a regular file).
int OpenRegularFile(const std::string& path, int* errnum, uint64_t* size = nullptr);

// True when `path` names an existing regular file.
bool IsRegularFile(const std::string& path);
// True when `path` names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace tessivar
