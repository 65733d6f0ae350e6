// Filling the critique list with 30,000 critiques against writing the
// export of the same list, and the line of a critique near the end of a
// 1,000,000-line file against a plain newline scan to that line, in this
// process; each ratio is printed at the end. All run interleaved, round by
// round, the order turned each round.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench_support.h"
#include "mainwindow/result_panes.h"
#include "qem_builder.h"
#include "reports/critique_export.h"

#ifdef RESULTS_BENCH_GUI
#include <QApplication>
#include <QTreeView>

#include "gui/mainwindow/criticas_tab.h"
#endif

namespace {

using namespace tessivar;
using namespace tessivar::testing;

constexpr int32_t kCritiques = 30000;
constexpr long kLines = 1000000;
constexpr long kWantedLine = kLines - 10;
std::string gWork;

// A session holding 30,000 rejections spread over fields and messages, as a
// badly broken file gives.
validation::ValidationSession& Session() {
  static validation::ValidationSession* s = [] {
    auto* session = new validation::ValidationSession;
    for (int32_t i = 1; i <= kCritiques; ++i) {
      static const char* const kTypes[] = {"65", "66", "65", "XX"};
      uint8_t entry = static_cast<uint8_t>(i % 3 == 0 ? 0 : 22 + i % 18);
      session->critiques.AddErr(i + 2, 0, validation::CritiqueKind::Rejection, static_cast<int16_t>(1 + i % 40),
                                kTypes[i % 4], "", entry);
    }
    return session;
  }();
  return *s;
}

// A realistic data file: header, card operations, their totals, CR LF.
const std::string& DataFile() {
  static const std::string path = [] {
    std::string p = gWork + "/data.txt";
    std::ofstream out(p, std::ios::binary);
    std::string block;
    block += R10().str() + "\r\n" + R11().str() + "\r\n";
    for (long n = 2; n < kLines - 1; ++n) {
      if (n % 40 == 39)
        block += R66("202601", 10000 + static_cast<unsigned long long>(n), 20000).str();
      else
        block += R65("20260115", static_cast<unsigned long long>(n), n % 3 ? '1' : '2',
                     1000 + static_cast<unsigned long long>(n % 997))
                     .str();
      block += "\r\n";
      if (block.size() > (1u << 20)) {
        out << block;
        block.clear();
      }
    }
    block += QemFile().Totals() + "\r\n";
    out << block;
    return p;
  }();
  return path;
}

// The floor of fetching a line: read the file in large blocks, counting
// newlines until line `number` (from 1) begins, and return that line.
std::string ScanToLine(const std::string& path, long number) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  constexpr size_t kBlock = size_t{1} << 20;
  static char buffer[kBlock];
  std::string line;
  long seen = 1;  // the line that the next byte belongs to
  for (ssize_t n; (n = ::read(fd, buffer, kBlock)) > 0;) {
    const char* p = buffer;
    const char* end = buffer + n;
    while (seen < number) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      if (!nl) break;
      p = nl + 1;
      ++seen;
    }
    if (seen < number) continue;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    line.append(p, nl ? nl : end);
    if (nl) break;
  }
  ::close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// bench_results [--rounds N]: every path and its floor run interleaved,
// round by round.
int main(int argc, char** argv) {
#ifdef RESULTS_BENCH_GUI
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
#endif
  const int rounds = bench::RoundsFromArgs(argc, argv);
  const bench::TempFolder work("bench-results-");
  if (work.path().empty()) return 1;
  gWork = work.path();
  validation::ValidationSession& s = Session();
  const std::string& path = DataFile();
  std::ofstream null("/dev/null", std::ios::binary);
  bool failed = false;

  // The export of the list is the floor of the list's rows; a newline scan
  // to the line is the floor of fetching a critique's line ("sed" parses
  // every line it passes and is no floor).
  std::vector<std::function<void()>> bodies = {
      [&] {
        reports::WriteCritiqueExport(null, s, LocalDateTime{2026, 12, 12, 10, 0, 0, 0});
      },
      [&] {
        benchmark::DoNotOptimize(mainwindow::ListCritiques(s, kCritiques, mainwindow::ListOption::Tudo, kCritiques));
      },
      [&] { failed = failed || ScanToLine(path, kWantedLine).size() != 126; },
      [&] { failed = failed || mainwindow::FetchFileLine(path, kWantedLine).size() != 126; },
  };
#ifdef RESULTS_BENCH_GUI
  // The whole LoadErr of the tab, with the list on screen and painted.
  gui::CriticasTab tab;
  tab.resize(900, 600);
  tab.SetSession(&s);
  tab.SetLimitSource([] { return kCritiques; });
  tab.show();
  QApplication::processEvents();
  bodies.push_back([&] {
    tab.LoadErr(kCritiques, mainwindow::ListOption::Tudo);
    tab.findChild<QTreeView*>("lsvErro")->viewport()->repaint();
  });
#endif
  const std::vector<bench::Timings> t = bench::Interleave(rounds, bodies);
  if (failed) {
    std::fprintf(stderr, "the scan or the line fetch failed\n");
    return 1;
  }
  bench::PrintAgainstFloor("ListCritiques", t[1], "export", t[0], 3.0);
#ifdef RESULTS_BENCH_GUI
  bench::PrintAgainstFloor("LoadErr, painted", t[4], "export", t[0], 3.0);
#endif
  bench::PrintAgainstFloor("FetchFileLine", t[3], "newline scan", t[2], 1.5);
  return 0;
}
