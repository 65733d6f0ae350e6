// Start to window shown: Tessivar against a minimal Qt Widgets program that
// shows one empty window, both on a private Xvfb, rounds interleaved with
// the order turned each round. The time runs from the start of the process
// to the first paint of its main window (found by its title, not any other
// top-level window it makes first) reaching the X server: a mapped window
// still shows nothing until its client has drawn it. The time to the map
// is printed beside it.
//
// bench_startup [--rounds N | N]   (at least 15 rounds; run from the program
// folder's parent: build/)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from the start of the program to the first paint of its
// top-level window named `name` (and to its map, in `mapped`); -1 when none
// showed.
double TimeToWindow(tessivar::bench::XDisplay& x, const std::vector<std::string>& argv, const std::string& cwd,
                    const std::string& name, tessivar::bench::Timings& mapped) {
  x.Drain();
  const Clock::time_point start = Clock::now();
  const pid_t pid = tessivar::bench::SpawnOnDisplay(argv, cwd);
  double seconds = -1;
  if (auto shown = x.WaitPainted(name, 20000)) {
    seconds = std::chrono::duration<double>(shown->painted - start).count();
    mapped.seconds.push_back(std::chrono::duration<double>(shown->mapped - start).count());
  }
  tessivar::bench::KillAndReap(pid);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  if (argc == 2) rounds = std::max(tessivar::bench::kMinRounds, std::atoi(argv[1]));
  const std::string bin = tessivar::bench::ProgramFolder();
  if (bin.empty()) return 1;

  tessivar::bench::XDisplay x;
  if (!x.Ok()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }

  // Tessivar runs from a copy of the program folder, started once before
  // the rounds so its settings file exists, as on every start but the first.
  const tessivar::bench::TempFolder progFolder("tessivar-bench-");
  if (progFolder.path().empty()) return 1;
  const std::string& prog = progFolder.path();
  if (!tessivar::bench::CopyProgramFiles(bin, prog)) {
    std::fprintf(stderr, "the program could not be copied to %s\n", prog.c_str());
    return 1;
  }
  const std::vector<std::string> tessivar = {prog + "/tessivar"};
  const std::vector<std::string> minimal = {bin + "/minimal_qt_window"};
  tessivar::bench::Timings tMapped, mMapped, warmUp;
  TimeToWindow(x, tessivar, prog, "Tessivar", warmUp);
  TimeToWindow(x, minimal, prog, "Minimal", warmUp);

  // The order turns each round: neither program always meets the state the
  // other one left.
  const auto times =
      tessivar::bench::InterleaveMeasured(rounds, {[&] { return TimeToWindow(x, tessivar, prog, "Tessivar", tMapped); },
                                                   [&] { return TimeToWindow(x, minimal, prog, "Minimal", mMapped); }});
  const tessivar::bench::Timings& t = times[0];
  const tessivar::bench::Timings& m = times[1];
  if (t.Min() < 0 || m.Min() < 0) {
    std::fprintf(stderr, "a window never showed\n");
    return 1;
  }
  std::printf("start to first paint of the window, %d rounds interleaved, order turned each round\n", rounds);
  std::printf("  tessivar        median %7.1f ms  min %7.1f ms\n", t.Median() * 1e3, t.Min() * 1e3);
  std::printf("  minimal Qt      median %7.1f ms  min %7.1f ms\n", m.Median() * 1e3, m.Min() * 1e3);
  std::printf("  ratio           median %7.2fx    min %7.2fx   (goal <= 1.5x)\n", t.Median() / m.Median(),
              t.Min() / m.Min());
  std::printf("start to map of the window, same rounds\n");
  std::printf("  tessivar        median %7.1f ms  min %7.1f ms\n", tMapped.Median() * 1e3, tMapped.Min() * 1e3);
  std::printf("  minimal Qt      median %7.1f ms  min %7.1f ms\n", mMapped.Median() * 1e3, mMapped.Min() * 1e3);
  std::printf("  ratio           median %7.2fx    min %7.2fx\n", tMapped.Median() / mMapped.Median(),
              tMapped.Min() / mMapped.Min());
  return 0;
}
