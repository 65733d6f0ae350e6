#pragma once
// One running program per program folder. The lock is an flock() on a file
// kept outside the program folder (which may be read-only): the system drops
// it when the holder ends in any way, so a crashed run never blocks the next.
#include <string>

namespace tessivar::mainwindow {

class SingleInstanceLock {
 public:
  // Tries to take the lock of the folder; held until destruction.
  explicit SingleInstanceLock(const std::string& programFolder);
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another running instance holds the lock. When the lock cannot
  // be taken for any other reason the program is let run.
  bool AnotherInstanceRunning() const { return anotherInstance_; }

  // The lock file of a program folder: in $XDG_RUNTIME_DIR, else /tmp, named
  // from the user id and a hash of the folder's canonical path.
  static std::string LockFilePath(const std::string& programFolder);

 private:
  int fd_ = -1;
  bool anotherInstance_ = false;
};

}  // namespace tessivar::mainwindow
