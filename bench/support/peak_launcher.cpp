// peak_launcher PROGRAM [ARG...]: runs the program with its output on
// /dev/null and prints "<peak resident KiB> <exit status>" when it ends.
//
// The kernel carries a process's peak across exec: a program spawned
// straight from a benchmark reports the benchmark's own peak whenever that
// is the larger. This launcher is small and linked statically, so what it
// carries over stays far below any program measured through it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: peak_launcher PROGRAM [ARG...]\n");
    return 2;
  }
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 1);
    dup2(null, 2);
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return 1;
  std::printf("%ld %d\n", usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return 0;
}
