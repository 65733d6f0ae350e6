// The record viewer on one valid file of 1,000,000 lines (offscreen): the
// time from choosing the file until the first page is painted, against
// reading the same file and indexing its lines in this process (the least
// any viewer that shows every line must do); the peak memory of a process
// that only opens it, read inside that process, against the file's size,
// for this file and for a file of one-byte lines; and the description of
// one click, which reads one record from the disk (its selection timed with
// it). The viewer and its floor run interleaved: bench_viewer [--rounds N].
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "gui/services/qt_services.h"
#include "gui/viewer/record_text_view.h"
#include "gui/viewer/record_viewer.h"
#include "valid_qem_file.h"

namespace {

std::string gFolder;
std::string gSelf;
std::string gFile;

// Opens the file in a new viewer and paints its first page.
void OpenAndPaint(tessivar::gui::RecordViewer& w) {
  w.SetQEMFileName(gFile);
  w.ShowModeless();
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&w, &activate);
  w.findChild<tessivar::gui::RecordTextView*>("rtbQEMFile")->viewport()->repaint();
}

// A line of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when unread.
long StatusKiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string name;
  long value = 0;
  while (status >> name) {
    if (name == std::string(key) + ":" && status >> value) return value;
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

// Spawns a process that opens `file` once and reports the memory it held
// before and its peak while opening; false when it failed.
bool MeasureOpening(const std::string& file, const std::string& report) {
  const auto run = tessivar::bench::SpawnQuietly({gSelf, "--open-once", file, report});
  std::ifstream in(report);
  long before = 0, peak = 0;
  if (run.status != 0 || !(in >> before >> peak)) return false;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  const double size = static_cast<double>(st.st_size);
  std::printf("%-30s %.1f MiB file: peak resident %.1f MiB, %.2f x the file's size above the %.1f MiB held before\n",
              ("viewer memory, " + std::filesystem::path(file).filename().string()).c_str(), size / 1048576.0,
              static_cast<double>(peak) / 1024.0, static_cast<double>(peak - before) * 1024.0 / size,
              static_cast<double>(before) / 1024.0);
  return true;
}

// The floor of opening: the whole file read into memory and the start of
// every line noted; the number of lines.
size_t ReadAndIndexLines(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  const size_t size = static_cast<size_t>(st.st_size);
  const auto bytes = std::make_unique_for_overwrite<char[]>(size);
  size_t got = 0;
  for (ssize_t n; got < size && (n = ::read(fd, bytes.get() + got, size - got)) > 0;) got += static_cast<size_t>(n);
  ::close(fd);
  std::vector<uint64_t> starts{0};
  starts.reserve(size / 64);
  for (const char* p = bytes.get(); (p = static_cast<const char*>(std::memchr(p, '\n', bytes.get() + got - p)));)
    starts.push_back(static_cast<uint64_t>(++p - bytes.get()));
  return starts.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::strcmp(argv[1], "--open-once") == 0) {
    // Measured inside this process: what it holds before the viewer opens
    // the file, and its peak from there (the peak is reset first).
    gFile = argv[2];
    QApplication app(argc, argv);
    tessivar::gui::DesktopServices desktop;
    tessivar::validation::ValidationSession session;
    tessivar::gui::RecordViewer w(session);
    w.ShowModeless();
    QApplication::processEvents();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKiB("VmRSS");
    OpenAndPaint(w);
    const long peak = StatusKiB("VmHWM");
    std::ofstream(argv[3]) << before << ' ' << peak << '\n';
    return w.Core().Loaded() && before > 0 && peak > 0 ? 0 : 1;
  }
  gFolder = tessivar::bench::ProgramFolder();
  gSelf = gFolder + "/bench_viewer";
  const tessivar::bench::TempFolder work("tessivar-bench-");
  if (gFolder.empty() || work.path().empty()) return 1;
  gFile = tessivar::testing::WriteValidFile(work.path(), 1000000);
  struct stat st {};
  if (::stat(gFile.c_str(), &st) != 0) return 1;

  QApplication app(argc, argv);
  tessivar::gui::DesktopServices desktop;
  const int rounds = tessivar::bench::RoundsFromArgs(argc, argv);
  std::string failure;

  // Opening and painting the first page, against reading and indexing the
  // same file, in turn round by round.
  const auto t = tessivar::bench::Interleave(rounds, {[&] {
                                                        if (ReadAndIndexLines(gFile) < 900000)
                                                          failure = "the file could not be read";
                                                      },
                                                      [&] {
                                                        tessivar::validation::ValidationSession session;
                                                        tessivar::gui::RecordViewer w(session);
                                                        OpenAndPaint(w);
                                                        if (!w.Core().Loaded() || w.Core().Invalid())
                                                          failure = "the file did not open";
                                                      }});
  if (!failure.empty()) {
    std::fprintf(stderr, "%s\n", failure.c_str());
    return 1;
  }
  tessivar::bench::PrintAgainstFloor("viewer open", t[1], "read + index", t[0], 2.0);

  // A process that opens the file once: its peak memory over the file's
  // size, for the records and for 16 MiB of one-byte lines (lone CRs), the
  // costliest lines for an index.
  const std::string shortLines = work.path() + "/linhas_curtas.txt";
  std::ofstream(shortLines, std::ios::binary) << std::string(size_t{16} << 20, '\r');
  if (!MeasureOpening(gFile, work.path() + "/memoria.txt") ||
      !MeasureOpening(shortLines, work.path() + "/memoria.txt")) {
    std::fprintf(stderr, "the viewer process failed\n");
    return 1;
  }

  // The description of one click, which reads one record from the disk.
  {
    tessivar::validation::ValidationSession session;
    tessivar::gui::RecordViewer w(session);
    OpenAndPaint(w);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> line(0, w.Core().Text().LineCount() - 2);
    std::uniform_int_distribution<int64_t> column(0, 125);
    constexpr int kClicks = 200;
    const auto clicks = tessivar::bench::Interleave(
        rounds, {[&] {
          for (int k = 0; k < kClicks; ++k) {
            w.findChild<tessivar::gui::RecordTextView*>("rtbQEMFile")->Select(line(random), column(random), 0);
            w.rtbQEMFile_Click();
          }
        }});
    if (!w.Panel(1).startsWith("Lin: ")) {
      std::fprintf(stderr, "the click was not served\n");
      return 1;
    }
    std::printf("%-30s median %9.3f us  min %9.3f us (%zu rounds of %d)\n", "click description",
                clicks[0].Median() * 1e6 / kClicks, clicks[0].Min() * 1e6 / kClicks, clicks[0].seconds.size(), kClicks);
  }
  return 0;
}
