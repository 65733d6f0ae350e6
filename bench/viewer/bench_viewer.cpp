// The record viewer on one valid file of 1,000,000 lines (offscreen): the
// time from choosing the file until the first page is painted, against the
// headless tool spawned on the same file; the peak memory of a process that
// only opens it, against the file's size; and the description of one click,
// which reads one record from the disk.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QEvent>
#include <cstring>
#include <random>
#include <string>

#include "bench_support.h"
#include "gui/services/qt_services.h"
#include "gui/viewer/record_text_view.h"
#include "gui/viewer/record_viewer.h"
#include "valid_qem_file.h"

namespace {

std::string gFolder;
std::string gSelf;
std::string gFile;
double gFileBytes = 0;

// Opens the file in a new viewer and paints its first page.
void OpenAndPaint(tessivar::validation::ValidationSession& session, tessivar::gui::RecordViewer& w) {
  (void)session;
  w.SetQEMFileName(gFile);
  w.ShowModeless();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  w.TextBox()->viewport()->repaint();
}

void BM_CheckTool(benchmark::State& state) {
  for (auto _ : state) {
    const auto run = tessivar::bench::SpawnQuietly({gFolder + "/tessivar-check", "--today", "2026-12-12", gFile});
    if (run.status != 0) {
      state.SkipWithError("the tool did not accept the file");
      return;
    }
    state.SetIterationTime(run.seconds);
  }
}

void BM_ViewerOpen(benchmark::State& state) {
  tessivar::gui::DesktopServices desktop;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      tessivar::validation::ValidationSession session;
      tessivar::gui::RecordViewer w(session);
      OpenAndPaint(session, w);
      if (!w.Core().Loaded() || w.Core().Invalid()) {
        state.SkipWithError("the file did not open");
        return;
      }
      state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  }
}

// A process that opens the file once: its peak memory over the file's size.
void BM_ViewerOpenPeakMemory(benchmark::State& state) {
  long rss = 0;
  for (auto _ : state) {
    const auto run = tessivar::bench::SpawnQuietly({gSelf, "--open-once", gFile});
    if (run.status != 0) {
      state.SkipWithError("the viewer process failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    rss = run.maxRssKiB;
  }
  state.counters["peak_MiB"] = static_cast<double>(rss) / 1024.0;
  state.counters["x_file_size"] = static_cast<double>(rss) * 1024.0 / gFileBytes;
}

void BM_ClickDescription(benchmark::State& state) {
  tessivar::gui::DesktopServices desktop;
  tessivar::validation::ValidationSession session;
  tessivar::gui::RecordViewer w(session);
  OpenAndPaint(session, w);
  std::mt19937 random(7);
  std::uniform_int_distribution<int64_t> line(0, w.Core().Text().LineCount() - 2);
  std::uniform_int_distribution<int64_t> column(0, 125);
  for (auto _ : state) {
    state.PauseTiming();
    w.TextBox()->Select(line(random), column(random), 0);
    state.ResumeTiming();
    w.rtbQEMFile_Click();
  }
  if (!w.Panel(1).startsWith("Lin: ")) state.SkipWithError("the click was not served");
}

BENCHMARK(BM_CheckTool)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewerOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ViewerOpenPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClickDescription)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
    gFile = argv[2];
    QApplication app(argc, argv);
    tessivar::gui::DesktopServices desktop;
    tessivar::validation::ValidationSession session;
    tessivar::gui::RecordViewer w(session);
    OpenAndPaint(session, w);
    return w.Core().Loaded() ? 0 : 1;
  }
  gFolder = tessivar::bench::ProgramFolder();
  gSelf = gFolder + "/bench_viewer";
  const tessivar::bench::TempFolder work("tessivar-bench-");
  if (gFolder.empty() || work.path().empty()) return 1;
  gFile = tessivar::testing::WriteValidFile(work.path(), 1000000);
  struct stat st{};
  if (::stat(gFile.c_str(), &st) != 0) return 1;
  gFileBytes = static_cast<double>(st.st_size);

  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  tessivar::bench::RatioReporter reporter({{"BM_ViewerOpen", "BM_CheckTool", 2.0}}, 13, 12);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
