// The record viewer on one valid file of 1,000,000 lines (offscreen): the
// time from choosing the file until the first page is painted, against the
// headless tool spawned on the same file; the peak memory of a process that
// only opens it, against the file's size; and the description of one click,
// which reads one record from the disk (its selection timed with it). The
// viewer and the tool run interleaved: bench_viewer [--rounds N].
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QApplication>
#include <QEvent>
#include <cstdio>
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
void OpenAndPaint(tessivar::gui::RecordViewer& w) {
  w.SetQEMFileName(gFile);
  w.ShowModeless();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  w.TextBox()->viewport()->repaint();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) {
    gFile = argv[2];
    QApplication app(argc, argv);
    tessivar::gui::DesktopServices desktop;
    tessivar::validation::ValidationSession session;
    tessivar::gui::RecordViewer w(session);
    OpenAndPaint(w);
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
  tessivar::gui::DesktopServices desktop;
  const int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  std::string failure;

  // Opening and painting the first page, against the tool on the same file,
  // in turn round by round.
  const auto t = tessivar::bench::Interleave(
      rounds, {[&] {
                 const auto run =
                     tessivar::bench::SpawnQuietly({gFolder + "/tessivar-check", "--today", "2026-12-12", gFile});
                 if (run.status != 0) failure = "the tool did not accept the file";
               },
               [&] {
                 tessivar::validation::ValidationSession session;
                 tessivar::gui::RecordViewer w(session);
                 OpenAndPaint(w);
                 if (!w.Core().Loaded() || w.Core().Invalid()) failure = "the file did not open";
               }});
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  tessivar::bench::PrintAgainstFloor("viewer open", t[1], "tessivar-check", t[0], 2.0);

  // A process that opens the file once: its peak memory over the file's size.
  const auto run = tessivar::bench::SpawnQuietly({gSelf, "--open-once", gFile});
  if (run.status != 0) {
    std::fprintf(stderr, "the viewer process failed\n");
    return 1;
  }
  std::printf("%-30s peak resident memory %.1f MiB, %.2f x the file's size\n", "viewer open, own process",
              static_cast<double>(run.maxRssKiB) / 1024.0, static_cast<double>(run.maxRssKiB) * 1024.0 / gFileBytes);

  // The description of one click, which reads one record from the disk.
  {
    tessivar::validation::ValidationSession session;
    tessivar::gui::RecordViewer w(session);
    OpenAndPaint(w);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> line(0, w.Core().Text().LineCount() - 2);
    std::uniform_int_distribution<int64_t> column(0, 125);
    constexpr int kClicks = 200;
    const auto clicks = tessivar::bench::Interleave(rounds, {[&] {
                                                      for (int k = 0; k < kClicks; ++k) {
                                                        w.TextBox()->Select(line(random), column(random), 0);
                                                        w.rtbQEMFile_Click();
                                                      }
                                                    }});
    if (!w.Panel(1).startsWith("Lin: ")) {
      std::fprintf(stderr, "the click was not served\n");
      return 1;
    }
    std::printf("%-30s median %9.3f us  min %9.3f us (%zu rounds of %d)\n", "click description",
                clicks[0].Median() * 1e6 / kClicks, clicks[0].Min() * 1e6 / kClicks, clicks[0].seconds.size(),
                kClicks);
  }
  return 0;
}
