// The whole validation of a file (tessivar-check) against "wc -l" on the
// same file, both spawned and run interleaved round by round with the
// order turned each round: median and minimum wall time of each, their
// ratios, and the tool's own peak resident memory (read through a small
// launcher, in a run of its own). The files look like real ones (see
// realistic_qem_file.h): large businesses with long runs of records 65, and
// many small businesses whose short runs hold many records 66; the old
// uniform file is measured too, for comparison.
//
// bench_validation [--rounds N] [--quick] [--write-only FOLDER]
//   --quick: the 100,000-line file only; --write-only: leave the files in
//   FOLDER and measure nothing (to compare the tool's output on them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "realistic_qem_file.h"
#include "valid_qem_file.h"

namespace {

using namespace tessivar::testing;
using tessivar::bench::ChildRun;
using tessivar::bench::SpawnForPeak;
using tessivar::bench::SpawnQuietly;

struct Case {
  std::string name;
  std::string path;
  int expectedStatus;  // of tessivar-check: 0 accepted, 1 rejected
};

// The shape of a file as the record pass meets it: its lines, the share of
// records 66, and the mean length of a business's run of records 65 and 66.
void PrintShape(const Case& c) {
  std::ifstream in(c.path, std::ios::binary);
  long lines = 0, r66 = 0, runs = 0, inRuns = 0;
  std::string line, business;
  while (std::getline(in, line)) {
    ++lines;
    const bool detail = line.compare(0, 2, "65") == 0 || line.compare(0, 2, "66") == 0;
    if (line.compare(0, 2, "66") == 0) ++r66;
    if (!detail) continue;
    ++inRuns;
    if (line.compare(2, 14, business) != 0) {
      ++runs;
      business = line.substr(2, 14);
    }
  }
  std::printf("%-30s %ld lines, %.1f%% records 66, business runs of %.1f lines\n", c.name.c_str(), lines,
              lines ? 100.0 * static_cast<double>(r66) / static_cast<double>(lines) : 0.0,
              runs ? static_cast<double>(inRuns) / static_cast<double>(runs) : 0.0);
}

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
  const std::string launcher = folder + "/peak_launcher";

  auto realistic = [&](const std::string& name, long lines, double rejected) {
    RealisticFileOptions o;
    o.lines = lines;
    o.rejectedShare = rejected;
    return WriteRealisticFile((writeOnly.empty() ? work.path() : writeOnly) + "/" + name + ".txt", o);
  };
  auto small = [&](const std::string& name, long lines) {
    return WriteRealisticFile((writeOnly.empty() ? work.path() : writeOnly) + "/" + name + ".txt",
                              SmallBusinesses(lines));
  };
  std::vector<Case> cases = {{"realistic 100k", realistic("realistic_100k", 100000, 0), 0},
                             {"small businesses 100k", small("small_100k", 100000), 0}};
  if (!quick) {
    cases.push_back({"realistic 1M", realistic("realistic_1m", 1000000, 0), 0});
    cases.push_back({"small businesses 1M", small("small_1m", 1000000), 0});
    cases.push_back({"realistic 1M, 5% rejected", realistic("rejected_1m", 1000000, 0.05), 1});
    cases.push_back({"1M, critique cap early", realistic("cap_1m", 1000000, 0.3), 1});
    cases.push_back({"uniform 1M (old file)", WriteValidFile(writeOnly.empty() ? work.path() : writeOnly, 1000000), 0});
  }
  if (!writeOnly.empty()) return 0;

  // The least peak the launcher can read: a program that does nothing.
  const ChildRun idle = SpawnForPeak(launcher, {"true"});
  if (idle.maxRssKiB <= 0) {
    std::fprintf(stderr, "%s did not run\n", launcher.c_str());
    return 1;
  }
  std::printf("peak resident memory read through peak_launcher; \"true\" reads %.1f MiB\n",
              static_cast<double>(idle.maxRssKiB) / 1024.0);

  for (const Case& c : cases) {
    if (c.path.empty()) {
      std::fprintf(stderr, "%s: the file could not be written\n", c.name.c_str());
      return 1;
    }
    PrintShape(c);
    // The verdict first: a valid file that the tool rejects measures nothing.
    // This run also gives the tool's own peak memory.
    ChildRun first = SpawnForPeak(launcher, {tool, "--today", "2026-12-12", c.path});
    if (first.status != c.expectedStatus) {
      std::fprintf(stderr, "%s: tessivar-check exited %d, expected %d\n", c.name.c_str(), first.status,
                   c.expectedStatus);
      return 1;
    }
    const long peakKiB = first.maxRssKiB;
    bool wrong = false;
    auto t = tessivar::bench::Interleave(rounds, {[&] {
                                                    SpawnQuietly({"wc", "-l", c.path});
                                                  },
                                                  [&] {
                                                    ChildRun r = SpawnQuietly({tool, "--today", "2026-12-12", c.path});
                                                    wrong = wrong || r.status != c.expectedStatus;
                                                  }});
    if (wrong) {
      std::fprintf(stderr, "%s: tessivar-check changed its verdict\n", c.name.c_str());
      return 1;
    }
    tessivar::bench::PrintAgainstFloor(c.name, t[1], "wc -l", t[0], 4.0);
    std::printf("%-30s peak resident memory %.1f MiB (goal <= 64)\n", c.name.c_str(),
                static_cast<double>(peakKiB) / 1024.0);
  }
  return 0;
}
