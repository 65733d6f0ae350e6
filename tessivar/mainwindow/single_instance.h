#pragma once
// One running program per program folder. The lock is an flock() on a file
// kept outside the program folder (which may be read-only): the system drops
// it when the holder ends in any way, so a crashed run never blocks the next.
//
// The files live in folders that only this user can write, so nobody else
// can put a name there that decides whether the program runs: the user's
// runtime folder ("/run/user/<uid>") when it is the user's own and closed to
// others, "tessivar-<uid>" in "/tmp" and ".cache/tessivar" in the user's
// home as the user database gives it, both made with mode 0700. A folder is
// taken only when it is no link, belongs to the user and is closed to group
// and others. The lock is taken in every folder that serves, so a start that
// finds other folders serving than a running instance did (a runtime folder
// made since, say) still meets its lock in one they share. The folders come
// from the user's identity, never from the environment.
#include <functional>
#include <string>
#include <vector>

namespace tessivar::mainwindow {

class SingleInstanceLock {
 public:
  // Tries to take the lock of the folder; held until destruction.
  explicit SingleInstanceLock(const std::string& programFolder);
  // Each lock held is removed with its file, while still held: an instance
  // starting meanwhile finds that its file is gone and takes the lock on a
  // new one, so two never run at once.
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  // True when another running instance holds the lock.
  bool AnotherInstanceRunning() const { return anotherInstance_; }
  // False when the lock could not be taken for another reason (no private
  // folder could hold it): the program then runs unguarded, and says so.
  bool Held() const { return !locks_.empty(); }

  // The private folders of the lock files, in the order they are locked;
  // empty when none serves. May create the fallback folders.
  static std::vector<std::string> LockFolders();
  // The lock files of a program folder, one in each of those folders, named
  // from the user id and a hash of the folder's canonical path.
  static std::vector<std::string> LockFilePaths(const std::string& programFolder);

  // Tests only: the runtime, temporary and home folders in place of the
  // user's own, until cleared.
  static void SetLockFoldersForTests(std::string runtime, std::string temp, std::string home);
  static void ClearLockFoldersForTests();
  // Tests only: runs between the opening of the lock file and its locking.
  static void SetBeforeLockHook(std::function<void()> hook);

 private:
  struct Lock {
    int folderFd, fd;
  };
  // The locked file in the folder, or -1 (another instance holds it, or it
  // could not be taken).
  int LockIn(int folderFd);
  void Release();

  std::vector<Lock> locks_;
  std::string name_;
  bool anotherInstance_ = false;
};

}  // namespace tessivar::mainwindow
