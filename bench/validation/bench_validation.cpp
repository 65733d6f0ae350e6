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

#include "qem_builder.h"

extern char** environ;

namespace {

using namespace tessivar::testing;

std::string gFolder;  // the folder of this program: the program folder
std::string gWork;
std::map<std::string, double> gWcSeconds;

std::string Cnpj(unsigned long long base) {
  std::string b = Digits(base, 12);
  auto digit = [](const std::string& s, const int* w, int n) {
    int sum = 0;
    for (int k = 0; k < n; ++k) sum += (s[static_cast<size_t>(k)] - '0') * w[k];
    int r = sum % 11;
    return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
  };
  static const int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static const int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  b += digit(b, w1, 12);
  b += digit(b, w2, 13);
  return b;
}

// A valid file of about `lines` lines: businesses with operations over three
// months of the year and the monthly totals of each.
std::string WriteValidFile(long lines) {
  std::string path = gWork + "/valid_" + std::to_string(lines) + ".txt";
  FILE* f = std::fopen(path.c_str(), "wb");
  auto put = [&](const std::string& l) {
    std::fwrite(l.data(), 1, l.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  };
  put(Rec("").Put(1, R10()).Put(108, "20250101").Put(116, "20251231").str());
  put(R11());
  long n = 2, n65 = 0, n66 = 0;
  // Whole businesses only: twelve operations in each of three months, then
  // the three monthly totals.
  for (unsigned long long business = 100000000001ull; n + 39 < lines; ++business) {
    std::string id = Cnpj(business);
    unsigned long long credit[3] = {}, debit[3] = {};
    for (int month = 1; month <= 3; ++month) {
      for (int op = 0; op < 12; ++op) {
        char date[16];
        std::snprintf(date, sizeof date, "2025%02d%02d", month, 1 + op * 2);
        char nature = op % 3 ? '1' : '2';
        unsigned long long amount = 1000 + static_cast<unsigned long long>(op) * 37 + business % 100;
        (nature == '1' ? credit : debit)[month - 1] += amount;
        put(R65(date, static_cast<unsigned long long>(op + 1), nature, amount, id));
        ++n;
        ++n65;
      }
    }
    for (int month = 1; month <= 3; ++month) {
      char period[8];
      std::snprintf(period, sizeof period, "2025%02d", month);
      put(R66(period, credit[month - 1], debit[month - 1], id));
      ++n;
      ++n66;
    }
  }
  put(Rec("90")
          .Put(3, kDeclarantCnpj)
          .Put(17, kDeclarantIe)
          .Put(31, "65")
          .Put(33, Digits(static_cast<unsigned long long>(n65), 8))
          .Put(41, "66")
          .Put(43, Digits(static_cast<unsigned long long>(n66), 8))
          .Put(51, "99")
          .Put(53, Digits(static_cast<unsigned long long>(n + 1), 8))
          .Put(126, "1")
          .str());
  std::fclose(f);
  return path;
}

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
  if (it == gValid.end()) it = gValid.emplace(lines, WriteValidFile(lines)).first;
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
