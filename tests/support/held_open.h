#pragma once
// A file held open by another process for the scope: a child opens it with
// the flags given and keeps it open until released. One at a time: a second
// child would inherit the first one's release.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace tessivar::testing {

class HeldOpenElsewhere {
 public:
  HeldOpenElsewhere(const std::string& path, int flags) {
    int ready[2], release[2];
    if (::pipe(ready) != 0) return;
    if (::pipe(release) != 0) {
      ::close(ready[0]);
      ::close(ready[1]);
      return;
    }
    child_ = ::fork();
    if (child_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const int fd = ::open(path.c_str(), flags);
      char c = fd >= 0 ? 'y' : 'n';
      if (::write(ready[1], &c, 1) == 1) {
        // Until the parent lets go (or ends).
        while (::read(release[0], &c, 1) > 0) {
        }
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char c = 'n';
    held_ = child_ > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~HeldOpenElsewhere() { Release(); }
  HeldOpenElsewhere(const HeldOpenElsewhere&) = delete;
  HeldOpenElsewhere& operator=(const HeldOpenElsewhere&) = delete;

  // The child has the file open.
  bool Held() const { return held_; }
  // The child closes the file and ends; it is gone on return.
  void Release() {
    if (release_ >= 0) ::close(release_);
    release_ = -1;
    if (child_ > 0) ::waitpid(child_, nullptr, 0);
    child_ = -1;
    held_ = false;
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

}  // namespace tessivar::testing
