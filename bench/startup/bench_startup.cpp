// Start to window shown: Tessivar against a minimal Qt Widgets program that
// shows one empty window, both on a private Xvfb, rounds interleaved with
// the order turned each round. The time runs from the start of the process
// to the X server's notice that its main window (found by its title, not
// any other top-level window it maps first) was mapped.
//
// bench_startup [--rounds N | N]   (at least 15 rounds; run from the program
// folder's parent: build/)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "x_display.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds from the start of the program to the map of its top-level window
// named `name`; -1 when none showed.
double TimeToWindow(tessivar::bench::XDisplay& x, const std::vector<std::string>& argv, const std::string& cwd,
                    const std::string& name) {
  x.Drain();
  const Clock::time_point start = Clock::now();
  const pid_t pid = tessivar::bench::SpawnOnDisplay(argv, cwd);
  double seconds = -1;
  if (auto shown = x.WaitMapped(name, 20000))
    seconds = std::chrono::duration<double>(shown->second - start).count();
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
  for (const char* f : {"tessivar", "libLumadex.so", "libconta.so", "libForvask.so", "libDllInscE32.so"})
    if (std::filesystem::exists(bin + "/" + f))
      std::filesystem::copy_file(bin + "/" + f, prog + "/" + f, std::filesystem::copy_options::overwrite_existing);
  const std::vector<std::string> tessivar = {prog + "/tessivar"};
  const std::vector<std::string> minimal = {bin + "/minimal_qt_window"};
  TimeToWindow(x, tessivar, prog, "Tessivar");
  TimeToWindow(x, minimal, prog, "Minimal");

  // The order turns each round: neither program always meets the state the
  // other one left.
  const auto times = tessivar::bench::InterleaveMeasured(
      rounds, {[&] { return TimeToWindow(x, tessivar, prog, "Tessivar"); },
               [&] { return TimeToWindow(x, minimal, prog, "Minimal"); }});
  const tessivar::bench::Timings& t = times[0];
  const tessivar::bench::Timings& m = times[1];
  if (t.Min() < 0 || m.Min() < 0) {
    std::fprintf(stderr, "a window never showed\n");
    return 1;
  }
  std::printf("start to window shown, %d rounds interleaved, order turned each round\n", rounds);
  std::printf("  tessivar        median %7.1f ms  min %7.1f ms\n", t.Median() * 1e3, t.Min() * 1e3);
  std::printf("  minimal Qt      median %7.1f ms  min %7.1f ms\n", m.Median() * 1e3, m.Min() * 1e3);
  std::printf("  ratio           median %7.2fx    min %7.2fx\n", t.Median() / m.Median(), t.Min() / m.Min());
  return 0;
}
