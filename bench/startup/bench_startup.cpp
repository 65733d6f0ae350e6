// Start to window shown: Tessivar against a minimal Qt Widgets program that
// shows one empty window, both on a private Xvfb, rounds interleaved. The
// time runs from the start of the process to the X server's notice that
// its top-level window was mapped.
//
// bench_startup [--rounds N | N]   (at least 15 rounds; run from the program
// folder's parent: build/)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd, int stdoutFd = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  kill(pid, SIGKILL);
  int status;
  waitpid(pid, &status, 0);
}

// Seconds from the start of the program to the map of a top-level window;
// -1 when none showed.
double TimeToWindow(xcb_connection_t* c, const std::vector<std::string>& argv, const std::string& cwd) {
  // Forget what earlier rounds left.
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) free(e);
  Clock::time_point start = Clock::now();
  pid_t pid = Spawn(argv, cwd);
  double seconds = -1;
  int fd = xcb_get_file_descriptor(c);
  while (seconds < 0) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20000) <= 0) break;
      continue;
    }
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    free(e);
  }
  Stop(pid);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  if (argc == 2) rounds = std::max(tessivar::bench::kMinRounds, std::atoi(argv[1]));
  const std::string bin = tessivar::bench::ProgramFolder();
  if (bin.empty()) return 1;

  // A private X server on a free display.
  int fds[2];
  if (pipe(fds) != 0) return 1;
  pid_t xvfb = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                      "tcp"},
                     "");
  close(fds[1]);
  char buf[16] = {};
  ssize_t n = read(fds[0], buf, sizeof buf - 1);
  close(fds[0]);
  if (n <= 0) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  std::string display = ":" + std::string(buf, strcspn(buf, "\n"));
  setenv("DISPLAY", display.c_str(), 1);
  unsetenv("QT_QPA_PLATFORM");

  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  // Tessivar runs from a copy of the program folder, started once before
  // the rounds so its settings file exists, as on every start but the first.
  const tessivar::bench::TempFolder progFolder("tessivar-bench-");
  if (progFolder.path().empty()) {
    Stop(xvfb);
    return 1;
  }
  const std::string& prog = progFolder.path();
  for (const char* f : {"tessivar", "libLumadex.so", "libconta.so", "libForvask.so", "libDllInscE32.so"})
    if (std::filesystem::exists(bin + "/" + f))
      std::filesystem::copy_file(bin + "/" + f, prog + "/" + f, std::filesystem::copy_options::overwrite_existing);
  const std::vector<std::string> tessivar = {prog + "/tessivar"};
  const std::vector<std::string> minimal = {bin + "/bench_minimal_window"};
  TimeToWindow(c, tessivar, prog);
  TimeToWindow(c, minimal, prog);

  tessivar::bench::Timings t, m;
  for (int r = 0; r < rounds; ++r) {
    t.seconds.push_back(TimeToWindow(c, tessivar, prog));
    m.seconds.push_back(TimeToWindow(c, minimal, prog));
  }
  xcb_disconnect(c);
  Stop(xvfb);
  if (t.Min() < 0 || m.Min() < 0) {
    std::fprintf(stderr, "a window never showed\n");
    return 1;
  }
  std::printf("start to window shown, %d rounds interleaved\n", rounds);
  std::printf("  tessivar        median %7.1f ms  min %7.1f ms\n", t.Median() * 1e3, t.Min() * 1e3);
  std::printf("  minimal Qt      median %7.1f ms  min %7.1f ms\n", m.Median() * 1e3, m.Min() * 1e3);
  std::printf("  ratio           median %7.2fx    min %7.2fx\n", t.Median() / m.Median(), t.Min() / m.Min());
  return 0;
}
