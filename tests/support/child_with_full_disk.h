#pragma once
// A full disk for one piece of work: it runs in a child process whose files
// cannot grow past `bytes` (RLIMIT_FSIZE, with SIGXFSZ ignored so a write
// fails with EFBIG instead of killing the child). The child's result comes
// back as its exit status; -1 when it did not exit normally.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace tessivar::testing {

inline int RunWithFullDisk(rlim_t bytes, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(125);
    int code = 126;
    try {
      code = work();
    } catch (...) {
    }
    ::_exit(code);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tessivar::testing
