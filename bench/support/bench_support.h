#pragma once
// What the benchmarks share: candidates and their floors run interleaved,
// a body timed by name, each path's ratio to its floor printed after the
// run, a program spawned quietly, the folder of the running program and a
// work folder for the run's files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tessivar::bench {

// The seconds one body took in each round of an interleaved run.
struct Timings {
  std::vector<double> seconds;

  double Median() const {
    if (seconds.empty()) return 0;
    std::vector<double> s = seconds;
    std::sort(s.begin(), s.end());
    const size_t m = s.size() / 2;
    return s.size() % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
  }
  double Min() const { return seconds.empty() ? 0 : *std::min_element(seconds.begin(), seconds.end()); }
};

// The least number of rounds of an interleaved run.
inline constexpr int kMinRounds = 15;

// The rounds asked for with "--rounds N" among the arguments, else the
// least; other arguments are left to the program.
inline int RoundsFromArgs(int argc, char** argv) {
  for (int k = 1; k + 1 < argc; ++k)
    if (std::string(argv[k]) == "--rounds") return std::max(kMinRounds, std::atoi(argv[k + 1]));
  return kMinRounds;
}

// Runs every body once per round, for `rounds` rounds (at least kMinRounds),
// each round beginning with the next body: a candidate and its floor then
// meet the same state of the machine (page cache, clock speed, neighbours)
// instead of one of them having the quiet minute.
inline std::vector<Timings> Interleave(int rounds, const std::vector<std::function<void()>>& bodies) {
  std::vector<Timings> t(bodies.size());
  if (rounds < kMinRounds) rounds = kMinRounds;
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < bodies.size(); ++k) {
      const size_t b = (k + static_cast<size_t>(r)) % bodies.size();
      const auto t0 = std::chrono::steady_clock::now();
      bodies[b]();
      t[b].seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  return t;
}

// As Interleave, for bodies that time themselves (a window watched from
// outside, with its set-up left out): each returns its seconds, or a
// negative number when it failed, which is kept as it is.
inline std::vector<Timings> InterleaveMeasured(int rounds, const std::vector<std::function<double()>>& bodies) {
  std::vector<Timings> t(bodies.size());
  if (rounds < kMinRounds) rounds = kMinRounds;
  for (int r = 0; r < rounds; ++r)
    for (size_t k = 0; k < bodies.size(); ++k) {
      const size_t b = (k + static_cast<size_t>(r)) % bodies.size();
      t[b].seconds.push_back(bodies[b]());
    }
  return t;
}

// One line for a candidate against its floor: median and minimum of each,
// and their ratios against the goal.
inline void PrintAgainstFloor(const std::string& candidate, const Timings& c, const std::string& floor,
                              const Timings& f, double goal) {
  const double med = f.Median() > 0 ? c.Median() / f.Median() : 0;
  const double min = f.Min() > 0 ? c.Min() / f.Min() : 0;
  std::printf(
      "%-30s median %9.3f ms  min %9.3f ms | %-14s median %9.3f ms  min %9.3f ms | "
      "x median %5.2f  x min %5.2f (goal <= %.1f, %zu rounds)\n",
      candidate.c_str(), c.Median() * 1e3, c.Min() * 1e3, floor.c_str(), f.Median() * 1e3, f.Min() * 1e3, med, min,
      goal, c.seconds.size());
  std::fflush(stdout);
}

// Mean seconds per iteration by name, so that paths measured in separate
// benchmarks can be set against each other once the run is over.
class MeanSeconds {
 public:
  // Only the body is timed, not the library's own loop around it.
  template <typename F>
  void Timed(benchmark::State& state, const std::string& name, F&& body) {
    double total = 0;
    for (auto _ : state) {
      const auto t0 = std::chrono::steady_clock::now();
      body();
      total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    seconds_[name] = total / static_cast<double>(state.iterations());
  }

  // "a / b   r x (goal <= g)", only when both ran: a filtered run prints
  // nothing it did not measure.
  void PrintRatio(const std::string& a, const std::string& b, const char* goal) const {
    auto x = seconds_.find(a), y = seconds_.find(b);
    if (x == seconds_.end() || y == seconds_.end() || y->second <= 0) return;
    std::printf("%-34s %.2fx (goal <= %s)\n", (a + " / " + b).c_str(), x->second / y->second, goal);
  }

 private:
  std::map<std::string, double> seconds_;
};

// A measured benchmark, the floor it is held against, and the most it may
// take as a multiple of that floor.
struct RatioGoal {
  const char* path;
  const char* floor;
  double goal;
};

// The console report, then "path / floor = r x (goal <= g)" for each goal
// whose two benchmarks ran, so that the verdict stands beside the numbers.
// The widths keep each program's columns aligned for its own names.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::vector<RatioGoal> goals, int pathWidth, int floorWidth)
      : goals_(std::move(goals)), pathWidth_(pathWidth), floorWidth_(floorWidth) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
        seconds_[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const RatioGoal& g : goals_) {
      auto path = seconds_.find(g.path), floor = seconds_.find(g.floor);
      if (path == seconds_.end() || floor == seconds_.end()) continue;
      std::printf("%-*s / %-*s = %.2fx (goal <= %.1fx)\n", pathWidth_, g.path, floorWidth_, g.floor,
                  path->second / floor->second, g.goal);
    }
  }

 private:
  std::vector<RatioGoal> goals_;
  int pathWidth_;
  int floorWidth_;
  std::map<std::string, double> seconds_;
};

// How a spawned program ended: its wall time, its peak resident memory and
// its exit status (-1 when it could not start or did not exit). Spawned
// directly, the peak is at least this process's own (the kernel carries it
// across exec): SpawnForPeak gives the program's own.
struct ChildRun {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
};

// Runs a program (found in PATH unless args[0] holds a slash) with stdout
// and stderr on /dev/null, so that its printing costs no terminal time and
// stays out of the report.
inline ChildRun SpawnQuietly(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// A program run through the launcher `launcher` (peak_launcher): its own peak
// resident memory, not the one the kernel carries over from this process,
// and its exit status; maxRssKiB stays 0 when the launcher failed. The
// time includes the launcher's start: use it for memory, not for ratios.
inline ChildRun SpawnForPeak(const std::string& launcher, const std::vector<std::string>& args) {
  int fds[2];
  ChildRun run;
  if (pipe(fds) != 0) return run;
  std::vector<char*> argv = {const_cast<char*>(launcher.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buf[64] = {};
  size_t got = 0;
  for (ssize_t n; got + 1 < sizeof buf && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(fds[0]);
  if (!spawned) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long kib = 0;
  int childStatus = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::sscanf(buf, "%ld %d", &kib, &childStatus) == 2) {
    run.maxRssKiB = kib;
    run.status = childStatus;
  }
  return run;
}

// The folder of the running program (build/bin), where the programs and
// libraries it measures are built; empty when it cannot be read.
inline std::string ProgramFolder() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return {};
  exe[n] = '\0';
  return std::filesystem::path(exe).parent_path().string();
}

// Copies the program and the libraries it loads from the build's program
// folder `bin` into `prog`, as a user's program folder holds them; false
// when one that was built could not be copied.
inline bool CopyProgramFiles(const std::string& bin, const std::string& prog) {
  bool copied = true;
  for (const char* f :
       {"tessivar", "libLumadex.so", "libconta.so", "libForvask.so", "libDllInscE32.so", "libTessivarPrint.so"}) {
    std::error_code ec;
    if (std::filesystem::exists(bin + "/" + f))
      copied = std::filesystem::copy_file(bin + "/" + f, prog + "/" + f,
                                          std::filesystem::copy_options::overwrite_existing, ec) &&
               copied;
  }
  return copied;
}

// A fresh folder /tmp/<prefix>XXXXXX for the run's files, removed with all
// it holds when the run ends, whichever way main returns. The path is empty
// when the folder could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix) {
    std::string tmpl = "/tmp/" + prefix + "XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace tessivar::bench
