// A valid file of 1,000,000 lines validated from the run window beside the
// headless tool on the same file, rounds interleaved with the order turned
// each round; the ratio is the window's time over the tool's.
//
// The figure that counts is the real program on a private Xvfb: it starts
// with the file in its recent list, the keyboard brings the focus to
// "Validar" (Tab Tab Down Tab Tab, as a user would) and presses it; the
// time runs from the key to the unmap of "Validando Arquivo", when the
// summary is already shown. X traffic, the display server and the program's
// own painting are all inside it. The same window run offscreen, inside
// this process, follows as a second line: it shows the window's own cost
// without any display.
//
// bench_runwindow [--rounds N]
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench_support.h"
#include "foundation/recent_path_scrambling.h"
#include "gui/runwindow/run_window.h"
#include "gui/services/qt_services.h"
#include "mainwindow/main_settings.h"
#include "service_fakes.h"
#include "valid_qem_file.h"
#include "x_display.h"

namespace {

using namespace tessivar;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kTab = 0xff09, kDown = 0xff54, kSpace = 0x20;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// A copy of the program folder set for file mode, with `file` first in the
// recent list; empty when it could not be made.
bool PrepareProgramFolder(const std::string& bin, const std::string& prog, const std::string& file) {
  std::error_code ec;
  std::filesystem::create_directory(prog, ec);
  const bool copied = tessivar::bench::CopyProgramFiles(bin, prog);
  std::ofstream config(prog + "/" + mainwindow::kConfigFileName, std::ios::binary);
  config << "[PATH]\r\nFilePath = /nowhere/transmit\r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
            "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 1\r\n";
  std::ofstream recent(prog + "/" + mainwindow::kRecentFilesFileName, std::ios::binary);
  recent << EncodeText(file, mainwindow::kRecentPathKey) << "\r\n";
  return !ec && copied && config.good() && recent.good();
}

// One round of the real program: started, given the keys to "Validar",
// timed from the press to the run window's unmap; -1 when a window never
// came.
double ProgramRound(bench::XDisplay& x, const std::string& prog) {
  x.Drain();
  const pid_t pid = bench::SpawnOnDisplay({prog + "/tessivar"}, prog);
  double seconds = -1;
  if (auto main = x.WaitMapped("Tessivar", 20000)) {
    // Settled: the tabs built after the first show, the libraries loaded.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    x.Focus(main->first);
    for (uint32_t k : {kTab, kTab, kDown, kTab, kTab}) x.Key(k);
    x.Sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    x.Drain();
    const Clock::time_point start = Clock::now();
    x.Key(kSpace);
    if (auto run = x.WaitMapped("Validando Arquivo", 10000))
      if (auto end = x.WaitUnmapped(run->first, 120000)) seconds = Seconds(start, *end);
  }
  bench::KillAndReap(pid);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = bench::RoundsFromArgs(argc, argv);
  const std::string bin = bench::ProgramFolder();
  const bench::TempFolder work("tessivar-bench-");
  if (bin.empty() || work.path().empty()) return 1;
  const std::string file = testing::WriteValidFile(work.path(), 1000000);
  const std::string tool = bin + "/tessivar-check";
  if (file.empty()) {
    std::fprintf(stderr, "the file could not be written\n");
    return 1;
  }
  std::printf("1,000,000-line valid file, %d rounds interleaved, order turned each round\n", rounds);

  // The real program judges the file against today: so does the tool here.
  bool toolRejected = false;
  auto toolRound = [&](std::vector<std::string> args) {
    const bench::ChildRun run = bench::SpawnQuietly(args);
    toolRejected = toolRejected || run.status != 0;
    return run.status == 0 ? run.seconds : -1.0;
  };
  {
    bench::XDisplay x;
    const std::string prog = work.path() + "/prog";
    if (!x.Ok() || !PrepareProgramFolder(bin, prog, file)) {
      std::fprintf(stderr, "Xvfb or the program folder could not be set up\n");
      return 1;
    }
    // Once before the rounds: the files the program writes on its first
    // start, the page cache.
    const double warm = ProgramRound(x, prog);
    toolRound({tool, file});
    if (warm < 0) {
      std::fprintf(stderr, "the run window never came and went after the keys to \"Validar\"\n");
      return 1;
    }
    const auto t = bench::InterleaveMeasured(rounds, {[&] {
                                                        return toolRound({tool, file});
                                                      },
                                                      [&] { return ProgramRound(x, prog); }});
    if (toolRejected || t[1].Min() < 0) {
      std::fprintf(stderr, "%s\n", toolRejected ? "the tool did not accept the file" : "a round of the program failed");
      return 1;
    }
    bench::PrintAgainstFloor("program on Xvfb, key to unmap", t[1], "tessivar-check", t[0], 1.3);
  }

  // The same window offscreen, in this process.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  gui::DesktopServices desktop;
  // The tool's date, so that both judge the same period.
  testing::FakeClock clock;
  clock.now = LocalDateTime{2026, 12, 12, 10, 0, 0, 0};
  Services s;
  s.clock = &clock;
  ScopedServices scoped(s);
  bool windowRejected = false;
  const auto t = bench::Interleave(
      rounds, {[&] {
                 toolRound({tool, "--today", "2026-12-12", file});
               },
               [&] {
                 validation::ValidationSession session;
                 session.singleFileMode = true;
                 gui::RunWindow w(session);
                 w.SetarArquivoValidar(file);
                 w.ShowModal();
                 windowRejected = windowRejected || session.critiques.QtdRejeicoes() != 0 || session.bFalhaArquivo;
               }});
  if (toolRejected || windowRejected) {
    std::fprintf(stderr, "%s did not accept the file\n", toolRejected ? "the tool" : "the window");
    return 1;
  }
  bench::PrintAgainstFloor("window offscreen, in process", t[1], "tessivar-check", t[0], 1.3);
  return 0;
}
