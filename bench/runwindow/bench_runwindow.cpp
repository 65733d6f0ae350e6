// One valid file of 1,000,000 lines validated from the run window (offscreen,
// the desktop's yield, the window's own labels and bar) beside the headless
// tool spawned on the same file, run interleaved round by round; the ratio is
// the window's time over the tool's.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <string>

#include "bench_support.h"
#include "gui/runwindow/run_window.h"
#include "gui/services/qt_services.h"
#include "service_fakes.h"
#include "valid_qem_file.h"

namespace {

std::string gFolder;  // the folder of this program: the program folder
std::string gFile;

}  // namespace

// bench_runwindow [--rounds N]: the window and the tool in turn, round by round.
int main(int argc, char** argv) {
  using namespace tessivar;
  const int rounds = bench::RoundsFromArgs(argc, argv);
  gFolder = bench::ProgramFolder();
  const bench::TempFolder work("tessivar-bench-");
  if (gFolder.empty() || work.path().empty()) return 1;
  gFile = testing::WriteValidFile(work.path(), 1000000);

  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  gui::DesktopServices desktop;
  // The tool's date, so that both judge the same period.
  testing::FakeClock clock;
  clock.now = LocalDateTime{2026, 12, 12, 10, 0, 0, 0};
  Services s;
  s.clock = &clock;
  ScopedServices scoped(s);

  bool toolRejected = false, windowRejected = false;
  const auto t = bench::Interleave(
      rounds, {[&] {
                 const bench::ChildRun run =
                     bench::SpawnQuietly({gFolder + "/tessivar-check", "--today", "2026-12-12", gFile});
                 toolRejected = toolRejected || run.status != 0;
               },
               [&] {
                 validation::ValidationSession session;
                 session.singleFileMode = true;
                 gui::RunWindow w(session);
                 w.SetarArquivoValidar(gFile);
                 w.ShowModal();
                 windowRejected = windowRejected || session.critiques.QtdRejeicoes() != 0 || session.bFalhaArquivo;
               }});
  if (toolRejected || windowRejected) {
    std::fprintf(stderr, "%s did not accept the file\n", toolRejected ? "the tool" : "the window");
    return 1;
  }
  bench::PrintAgainstFloor("run window", t[1], "tessivar-check", t[0], 1.3);
  return 0;
}
