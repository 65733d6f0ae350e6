// The whole validation of a file (tessivar-check) against "wc -l" on the
// same file, both spawned in the same run; wall time and the child's peak
// resident memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "valid_qem_file.h"

extern char** environ;

namespace {

using namespace tessivar::testing;

std::string gFolder;  // the folder of this program: the program folder
std::string gWork;
std::map<std::string, double> gWcSeconds;

// A header that passes, then 40,000 lines of an unknown record type.
std::string WriteRejectedFile() {
  std::string path = gWork + "/rejected_40000.txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  auto put = [&](const std::string& l) {
    std::fwrite(l.data(), 1, l.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  };
  put(R10());
  put(R11());
  put(R65());
  for (int k = 3; k < 40000; ++k) put(Rec(k % 2 ? "XX" : "YY").str());
  std::fclose(f);
  return path;
}

struct ChildRun {
  double seconds = 0;
  long maxRssKiB = 0;
  int status = -1;
};

ChildRun Spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  auto start = std::chrono::steady_clock::now();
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

std::map<long, std::string> gValid;
std::string gRejected;

const std::string& ValidFile(long lines) {
  auto it = gValid.find(lines);
  if (it == gValid.end()) it = gValid.emplace(lines, WriteValidFile(gWork, lines)).first;
  return it->second;
}

// The floor: "wc -l" on the same file, remembered for the ratio.
void MeasureWc(benchmark::State& state, const std::string& path) {
  double total = 0;
  for (auto _ : state) {
    ChildRun r = Spawn({"wc", "-l", path});
    state.SetIterationTime(r.seconds);
    total += r.seconds;
  }
  gWcSeconds[path] = total / static_cast<double>(state.iterations());
}

void BM_WcFloor(benchmark::State& state) { MeasureWc(state, ValidFile(state.range(0))); }

void Check(benchmark::State& state, const std::string& path, int expectedStatus, const std::string& floorPath) {
  double total = 0;
  long rss = 0;
  for (auto _ : state) {
    ChildRun r = Spawn({gFolder + "/tessivar-check", "--today", "2026-12-12", path});
    if (r.status != expectedStatus) {
      state.SkipWithError("unexpected verdict");
      break;
    }
    state.SetIterationTime(r.seconds);
    total += r.seconds;
    rss = std::max(rss, r.maxRssKiB);
  }
  double mean = total / static_cast<double>(state.iterations());
  state.counters["peak_rss_MiB"] = static_cast<double>(rss) / 1024.0;
  auto wc = gWcSeconds.find(floorPath);
  if (wc != gWcSeconds.end() && wc->second > 0) state.counters["x_wc"] = mean / wc->second;
}

void BM_CheckValid(benchmark::State& state) {
  const std::string& path = ValidFile(state.range(0));
  Check(state, path, 0, path);
}

void BM_WcRejectedFloor(benchmark::State& state) {
  if (gRejected.empty()) gRejected = WriteRejectedFile();
  MeasureWc(state, gRejected);
}

void BM_CheckRejected40k(benchmark::State& state) {
  if (gRejected.empty()) gRejected = WriteRejectedFile();
  Check(state, gRejected, 1, gRejected);
}

BENCHMARK(BM_WcFloor)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckValid)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WcRejectedFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckRejected40k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  exe[n] = '\0';
  gFolder = std::filesystem::path(exe).parent_path().string();
  char tmpl[] = "/tmp/tessivar-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  gWork = tmpl;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(gWork, ec);
  return 0;
}
