// One valid file of 1,000,000 lines validated from the run window (offscreen,
// the desktop's yield, the window's own labels and bar) beside the headless
// tool spawned on the same file in the same run. The counter x_check is the
// window's time over the tool's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <string>

#include "bench_support.h"
#include "gui/runwindow/run_window.h"
#include "gui/services/qt_services.h"
#include "service_fakes.h"
#include "valid_qem_file.h"

namespace {

std::string gFolder;  // the folder of this program: the program folder
std::string gFile;
double gCheckSeconds = 0;

void BM_CheckTool(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    const tessivar::bench::ChildRun run =
        tessivar::bench::SpawnQuietly({gFolder + "/tessivar-check", "--today", "2026-12-12", gFile});
    if (run.status != 0) {
      state.SkipWithError("the tool did not accept the file");
      return;
    }
    state.SetIterationTime(run.seconds);
    total += run.seconds;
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
  gFolder = tessivar::bench::ProgramFolder();
  const tessivar::bench::TempFolder work("tessivar-bench-");
  if (gFolder.empty() || work.path().empty()) return 1;
  gFile = tessivar::testing::WriteValidFile(work.path(), 1000000);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
