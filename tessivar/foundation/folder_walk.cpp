#include "folder_walk.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace tessivar {

bool FolderEntry::StatItself(struct stat& st) const {
  return ::fstatat(folderFd_, entry_.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool FolderEntry::IsRegularFile() const {
  switch (entry_.d_type) {
    case DT_REG:
      return true;
    case DT_LNK:
    case DT_UNKNOWN: {
      // A link, or a file system that does not tell: what it names counts.
      struct stat st {};
      return ::fstatat(folderFd_, entry_.d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    default:
      return false;
  }
}

FolderWalk WalkFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit) {
  FolderWalk walk;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    walk.error = errno;
    return walk;
  }
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(fd), ::closedir);
  if (!dir) {
    walk.error = errno;
    ::close(fd);
    return walk;
  }
  walk.opened = true;
  for (;;) {
    // A visit may leave errno set; only the read's own counts.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      walk.error = errno;
      break;
    }
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!visit(FolderEntry(fd, *entry))) break;
  }
  return walk;
}

}  // namespace tessivar
