// One valid file of 1,000,000 lines validated from the run window (offscreen,
// the desktop's yield, the window's own labels and bar) beside the headless
// tool spawned on the same file in the same run. The counter x_check is the
// window's time over the tool's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/runwindow/run_window.h"
#include "gui/services/qt_services.h"
#include "service_fakes.h"
#include "valid_qem_file.h"

extern char** environ;

namespace {

std::string gFolder;  // the folder of this program: the program folder
std::string gFile;
double gCheckSeconds = 0;

double SpawnCheck(int* status) {
  std::vector<std::string> args = {gFolder + "/tessivar-check", "--today", "2026-12-12", gFile};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  *status = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_CheckTool(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    int status = 0;
    double seconds = SpawnCheck(&status);
    if (status != 0) {
      state.SkipWithError("the tool did not accept the file");
      return;
    }
    state.SetIterationTime(seconds);
    total += seconds;
  }
  gCheckSeconds = total / static_cast<double>(state.iterations());
}

void BM_RunWindow(benchmark::State& state) {
  using namespace tessivar;
  gui::DesktopServices desktop;
  // The tool's date, so that both judge the same period.
  testing::FakeClock clock;
  clock.now = LocalDateTime{2026, 12, 12, 10, 0, 0, 0};
  Services s;
  s.clock = &clock;
  ScopedServices scoped(s);
  double total = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    {
      validation::ValidationSession session;
      session.singleFileMode = true;
      gui::RunWindow w(session);
      w.SetarArquivoValidar(gFile);
      w.ShowModal();
      if (session.critiques.QtdRejeicoes() != 0 || session.bFalhaArquivo) {
        state.SkipWithError("the window did not accept the file");
        return;
      }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  double mean = total / static_cast<double>(state.iterations());
  if (gCheckSeconds > 0) state.counters["x_check"] = mean / gCheckSeconds;
}

BENCHMARK(BM_CheckTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RunWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 1;
  exe[n] = '\0';
  gFolder = std::filesystem::path(exe).parent_path().string();
  char tmpl[] = "/tmp/tessivar-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string work = tmpl;
  gFile = tessivar::testing::WriteValidFile(work, 1000000);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(work, ec);
  return 0;
}
