#pragma once
// One walk over the entries of a folder, for the media list, the removal of
// receipts, the directory watch and the file search.
#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

namespace tessivar {

// An entry as the walk meets it; valid only during the visit.
class FolderEntry {
 public:
  FolderEntry(int folderFd, const dirent& entry) : folderFd_(folderFd), entry_(entry) {}

  std::string_view Name() const { return entry_.d_name; }
  // The entry itself, a link not followed; false when it is gone.
  bool StatItself(struct stat& st) const;
  // A regular file, or a link to one.
  bool IsRegularFile() const;

 private:
  int folderFd_;
  const dirent& entry_;
};

// How a walk ended: `error` 0, or the errno of the folder's opening
// (`opened` false) or of a read.
struct FolderWalk {
  int error = 0;
  bool opened = false;
};

// Visits the entries of `folder` but "." and "..", in the order the folder
// lists them, until `visit` answers false. A failure of `visit` leaves the
// folder closed.
FolderWalk WalkFolder(const std::string& folder, const std::function<bool(const FolderEntry&)>& visit);

}  // namespace tessivar
