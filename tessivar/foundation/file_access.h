#pragma once
// Opening files for reading safely (a folder, a FIFO or a device is refused
// at once instead of blocking or reading garbage), and replacing one whole.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tessivar {

// Opens a regular file read-only. Returns the descriptor, or -1 with the C
// library's error number in *errnum (EISDIR for a folder, ENODEV for any
// other kind of file that is not a regular file).
int OpenRegularFile(const std::string& path, int* errnum, uint64_t* size = nullptr);

// Replaces a file's content as a whole, or creates the file: through a
// temporary file in the same folder and a rename, so readers see either the
// old or the new content and a failure leaves the old one. An existing file
// keeps its permissions, and a link keeps pointing at it. 0, or the C
// library's error number of the failure.
int ReplaceFileContent(const std::string& path, std::string_view content);
// The same, the content written by `write` on the new file's descriptor: it
// returns 0 or an error number. What it throws passes on, the file kept.
// `unchanged`, when given, is asked at the last moment before the new file
// takes the old one's place: false leaves the file on disk as it is and
// gives ECANCELED.
int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write,
                    const std::function<bool()>& unchanged = {});
// Tests only: runs in ReplaceFileWith once the new file is written, before
// `unchanged` is asked (another program's write lands there).
void SetReplaceBeforeRenameHook(std::function<void()> hook);
// The first half of a replace: writes a new file beside `target` (same
// folder) through `write`, gives it `mode`, syncs and closes it. 0 with
// `temp` naming the file (a hidden name), ready to be renamed over the
// target; or an error number, the file gone. The file has no name while it
// is written, where the file system allows, so a kill meanwhile leaves
// nothing. What `write` throws passes on.
int WriteAside(const std::string& target, const std::function<int(int fd)>& write, unsigned mode, std::string& temp);
// Tests only: off, writes aside go through a hidden named file at once, as
// on a file system without unnamed files.
void SetUnnamedTemporaryFilesForTests(bool on);
// The mode a new file gets: the usual permissions under the process's umask.
unsigned NewFileMode();
// The folder in which a replace of `path` writes: that of the file a link
// names.
std::string ReplacementFolder(const std::string& path);

// True when `path` names an existing regular file.
bool IsRegularFile(const std::string& path);
// True when `path` names an existing folder.
bool IsFolder(const std::string& path);

}  // namespace tessivar
