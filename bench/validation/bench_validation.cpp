// The whole validation of a file (tessivar-check) against "wc -l" on the
// same file, both spawned and run interleaved round by round: median and
// minimum wall time of each, their ratios, and the tool's peak resident
// memory. The files look like real ones (see realistic_qem_file.h); the old
// uniform file is measured too, for comparison.
//
// bench_validation [--rounds N] [--quick] [--write-only FOLDER]
//   --quick: the 100,000-line file only; --write-only: leave the files in
//   FOLDER and measure nothing (to compare the tool's output on them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "realistic_qem_file.h"
#include "valid_qem_file.h"

namespace {

using namespace tessivar::testing;
using tessivar::bench::ChildRun;
using tessivar::bench::SpawnQuietly;

struct Case {
  std::string name;
  std::string path;
  int expectedStatus;  // of tessivar-check: 0 accepted, 1 rejected
};

}  // namespace

int main(int argc, char** argv) {
  int rounds = tessivar::bench::kMinRounds;
  bool quick = false;
  std::string writeOnly;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--rounds") == 0 && k + 1 < argc) {
      rounds = std::atoi(argv[++k]);
    } else if (std::strcmp(argv[k], "--write-only") == 0 && k + 1 < argc) {
      writeOnly = argv[++k];
    } else if (std::strcmp(argv[k], "--quick") == 0) {
      quick = true;
    } else {
      std::fprintf(stderr, "usage: bench_validation [--rounds N] [--quick] [--write-only FOLDER]\n");
      return 2;
    }
  }
  const std::string folder = tessivar::bench::ProgramFolder();
  const tessivar::bench::TempFolder work("tessivar-bench-");
  if (folder.empty() || work.path().empty()) return 1;
  const std::string tool = folder + "/tessivar-check";

  auto realistic = [&](const std::string& name, long lines, double rejected) {
    RealisticFileOptions o;
    o.lines = lines;
    o.rejectedShare = rejected;
    return WriteRealisticFile((writeOnly.empty() ? work.path() : writeOnly) + "/" + name + ".txt", o);
  };
  std::vector<Case> cases = {{"realistic 100k", realistic("realistic_100k", 100000, 0), 0}};
  if (!quick) {
    cases.push_back({"realistic 1M", realistic("realistic_1m", 1000000, 0), 0});
    cases.push_back({"realistic 1M, 5% rejected", realistic("rejected_1m", 1000000, 0.05), 1});
    cases.push_back({"1M, critique cap early", realistic("cap_1m", 1000000, 0.3), 1});
    cases.push_back({"uniform 1M (old file)", WriteValidFile(writeOnly.empty() ? work.path() : writeOnly, 1000000), 0});
  }
  if (!writeOnly.empty()) return 0;

  for (const Case& c : cases) {
    if (c.path.empty()) {
      std::fprintf(stderr, "%s: the file could not be written\n", c.name.c_str());
      return 1;
    }
    // The verdict first: a valid file that the tool rejects measures nothing.
    ChildRun first = SpawnQuietly({tool, "--today", "2026-12-12", c.path});
    if (first.status != c.expectedStatus) {
      std::fprintf(stderr, "%s: tessivar-check exited %d, expected %d\n", c.name.c_str(), first.status,
                   c.expectedStatus);
      return 1;
    }
    long peakKiB = 0;
    bool wrong = false;
    auto t = tessivar::bench::Interleave(
        rounds, {[&] { SpawnQuietly({"wc", "-l", c.path}); },
                 [&] {
                   ChildRun r = SpawnQuietly({tool, "--today", "2026-12-12", c.path});
                   wrong = wrong || r.status != c.expectedStatus;
                   peakKiB = std::max(peakKiB, r.maxRssKiB);
                 }});
    if (wrong) {
      std::fprintf(stderr, "%s: tessivar-check changed its verdict\n", c.name.c_str());
      return 1;
    }
    tessivar::bench::PrintAgainstFloor(c.name, t[1], "wc -l", t[0], 5.0);
    std::printf("%-30s peak resident memory %.1f MiB (goal <= 64)\n", c.name.c_str(),
                static_cast<double>(peakKiB) / 1024.0);
  }
  return 0;
}
