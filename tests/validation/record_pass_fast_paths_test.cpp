// The record pass's fast paths against their references: the recognition of
// record runs against the line search, and the count made beside the pass
// against the count made before it. Every line, every critique, every
// counter, every text of the run window and every message must be the same.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fast_path_reference.h"
#include "foundation/cnpj_cpf_checks.h"
#include "validation/record_pass.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

// A CNPJ of fourteen digits is checked where it stands; with a blank in
// front it takes the general path, which trims and pads it: both must agree
// on every check-digit pair of many bases, leading zeros and zero bases
// among them.
TEST(CnpjOfFourteenDigits, CheckedAsTheGeneralPathChecksIt) {
  Generator g(11);
  int valid = 0;
  for (int k = 0; k < 3000; ++k) {
    std::string base = Digits(g.Below(1000000) * 1000000ull + g.Below(1000000), 12);
    if (k % 7 == 0) base.replace(0, 1 + k % 11, std::string(1 + k % 11, '0'));
    if (k == 1) base = std::string(12, '0');
    for (int check = 0; check < 100; ++check) {
      const std::string cnpj = base + Digits(static_cast<unsigned long long>(check), 2);
      const bool fast = CheckCNPJ(cnpj);
      valid += fast;
      ASSERT_EQ(fast, CheckCNPJ(" " + cnpj)) << cnpj;
    }
  }
  EXPECT_GT(valid, 2900);  // each base but the zero one has its pair
}

// Record lines around every edge of the recognition: a CR inside a slot, a
// slot without its LF, lone CRs and LFs, short, empty and long lines, runs
// cut by the end of a refill, and files that end inside a slot.
TEST(RecordRuns, ReadTheSameLinesAsTheSearch) {
  TempDir dir;
  const std::string record(126, 'r');
  const std::string slot = record + "\r\n";
  auto slots = [&](size_t n) {
    std::string out;
    for (size_t k = 0; k < n; ++k) out += slot;
    return out;
  };
  std::string withLf = record;
  withLf[40] = '\n';
  const size_t fill = LineReader::kFillSize / LineReader::kSlotSize;
  const std::vector<std::string> shapes = {
      "",
      slot,
      slots(3) + record,                                                                  // a last line without its end
      slots(3) + record + "\r",                                                           // ... ended by a lone CR
      slots(2) + record.substr(0, 60) + "\r" + record.substr(0, 65) + "\r\n" + slots(2),  // a CR inside a slot
      slots(2) + record + "\r" + record + "\r\n" + slots(2),                              // a slot ended by a lone CR
      slots(2) + record + "\n\n" + slots(2),                                              // LF where the CR belongs
      slots(2) + withLf + "\r\n" + slots(2),                              // an LF inside a record is one of its bytes
      slots(2) + "\r\n\r\n" + slots(2),                                   // empty lines
      slots(2) + std::string(127, 'l') + "\r\n" + slots(2),               // one byte too long
      slots(fill) + slots(fill) + slots(7),                               // runs across refills
      std::string(5, 'a') + "\r\n" + slots(fill * 3),                     // every slot off the refill's grid
      slots(fill - 1) + std::string(200000, 'L') + "\r\n" + slots(fill),  // a line longer than kept
      slots(fill * 2) + record.substr(0, 100),                            // the end inside a slot
  };
  const std::vector<std::vector<uint64_t>> limitPlans = {{0}, {1, 0, 126, 127}, {125, 2000, 0}};
  for (size_t k = 0; k < shapes.size(); ++k) {
    WriteFileBytes(dir.File("f"), shapes[k]);
    for (const auto& limits : limitPlans) EXPECT_EQ(CompareReaders(dir.File("f"), limits), "") << "shape " << k;
  }
  // Generated and damaged files, many of them.
  Generator g(7);
  for (int k = 0; k < 150; ++k) {
    WriteFileBytes(dir.File("g"), GeneratedFile(g, 1 + static_cast<int>(g.Below(600)), static_cast<int>(g.Below(12))));
    EXPECT_EQ(CompareReaders(dir.File("g"), limitPlans[static_cast<size_t>(k) % limitPlans.size()]), "")
        << "file " << k;
  }
}

TEST(RecordRuns, FindWellFormedSlotsOnly) {
  const std::string slot = std::string(126, 's') + "\r\n";
  std::string bytes = slot + slot + slot;
  EXPECT_EQ(LineReader::RegularSlots(bytes.data(), 3), 3u);
  struct Case {
    size_t at;
    char byte;
    size_t slots;
  } cases[] = {{128 + 0, '\r', 1},  {128 + 125, '\r', 1}, {128 + 126, 'x', 1}, {128 + 127, '\r', 1},
               {128 + 127, 'x', 1}, {0, '\r', 0},         {300, '\n', 3}};
  for (const Case& c : cases) {
    std::string b = bytes;
    b[c.at] = c.byte;
    EXPECT_EQ(LineReader::RegularSlots(b.data(), 3), c.slots) << c.at << " " << int(c.byte);
  }
}

class CountBesideThePass : public ValidationTest {
 protected:
  // Validates `bytes` with the given sequence on a fresh session; with a
  // run window attached when `window` is set.
  RunOutcome Run(const std::string& bytes, bool window, bool sequential) {
    session = std::make_unique<validation::ValidationSession>();
    env.prompts.shown.clear();
    path = dir.File("data.txt");
    WriteFileBytes(path, bytes);
    return DescribeRunOf(*session, path, window, env.prompts,
                         [&](validation::ValidationSession& s, const std::string& p, RecordingRunView&) {
                           return sequential ? SequentialArquivoValido(s, p) : validation::ArquivoValido(s, p);
                         });
  }
};

// The run leaves the same critiques, counters, texts and messages as the
// sequence that counts the lines first, on valid, damaged and cut files,
// with and without a run window.
TEST_F(CountBesideThePass, LeavesWhatTheCountFirstLeaves) {
  Generator g(11);
  for (int k = 0; k < 80; ++k) {
    const int operations = 1 + static_cast<int>(g.Below(k % 4 == 0 ? 2000 : 300));
    const std::string bytes = GeneratedFile(g, operations, static_cast<int>(g.Below(10)));
    const bool window = k % 2 == 0;
    const RunOutcome expected = Run(bytes, window, true);
    EXPECT_EQ(Run(bytes, window, false), expected) << "file " << k << " window " << window;
  }
}

// What is given only after the count: a file over the rejection cap (the
// pass stops early) and a record 90 that is not the last line.
TEST_F(CountBesideThePass, AwaitsTheCountWhereThePassNeedsIt) {
  QemFile over;
  over.lines = {R10(), R11()};
  for (int k = 0; k < 30001; ++k) over.lines.push_back(Rec("77"));
  over.AppendTotals();
  QemFile early = QemFile::Operations(900);
  early.lines.insert(early.lines.begin() + 5, early.Totals());
  for (const QemFile* f : {&over, &early}) {
    for (bool window : {false, true}) EXPECT_EQ(Run(f->Bytes(), window, false), Run(f->Bytes(), window, true));
  }
}

// A file that goes away before it is counted: the count's failure is the
// one message, and nothing of the pass is left.
TEST_F(CountBesideThePass, CountFailureIsToldAlone) {
  struct Remover : RecordingRunView {
    std::string target;
    void Repaint() override {
      RecordingRunView::Repaint();
      std::remove(target.c_str());
    }
  } remover;
  path = dir.File("gone.txt");
  WriteFileBytes(path, QemFile::Operations(2000).Bytes());
  remover.target = path;
  validation::ScopedRunView attached(*session, remover);
  EXPECT_FALSE(ValidatePath(path));
  ASSERT_EQ(env.prompts.shown.size(), 1u);
  EXPECT_NE(env.prompts.shown[0].text.find("TextFileRowCountFSO"), std::string::npos) << env.prompts.shown[0].text;
  EXPECT_TRUE(session->bFalhaArquivo);
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
  EXPECT_EQ(remover.calls,
            (std::vector<std::string>{"status Calculando o tamanho do arquivo...", "repaint", "enable close"}));
}

// The pass told that the count failed, or that the run was stopped while
// the lines were counted: it leaves no trace, or, interrupted, it is a pass
// that read no line. Told the count, it is the pass that knew it before.
TEST_F(CountBesideThePass, PassUndoesWhatItReadBeforeTheCount) {
  enum class Count { Failed, Cancelled, Interrupted, Known };
  QemFile f = QemFile::Operations(3000);
  f.lines[7] = Rec("77");  // a critique before the count is awaited
  f.lines.insert(f.lines.begin() + 900, "; made by hand");
  f.RefreshTotals();
  const int32_t lines = static_cast<int32_t>(f.lines.size());
  path = dir.File("data.txt");
  WriteFileBytes(path, f.Bytes());
  auto prepare = [&] {
    session = std::make_unique<validation::ValidationSession>();
    env.prompts.shown.clear();
    session->file.gsArquivoAtual = path;
    ASSERT_TRUE(validation::PreValida(*session));
    session->critiques.Recreate();
    session->critiques.SetQtdCriticas(0);
  };
  prepare();
  session->lTotalLinhas = lines;
  validation::ValidaRegs(*session, path);
  const std::vector<std::string> known = CritiqueLines(*session);
  const auto knownResumo = session->critiques.gaResumo;
  ASSERT_GE(known.size(), 1u);

  struct Case {
    const char* name;
    Count count;
    std::vector<std::string> critiques;
  } cases[] = {
      {"failed", Count::Failed, {}},
      {"cancelled", Count::Cancelled, {}},
      {"interrupted", Count::Interrupted, {}},  // and the stopped list takes no critique 35
      {"known", Count::Known, known},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prepare();
    session->lTotalLinhas = -1;
    const auto resumo = session->critiques.gaResumo;
    const size_t messages = session->tables.gaMensagens.size();
    int awaited = 0;
    validation::ValidaRegs(*session, path, [&] {
      ++awaited;
      switch (c.count) {
        case Count::Failed:
          return false;
        case Count::Cancelled:
          session->run.bCancelado = true;
          return false;
        case Count::Interrupted:
          session->run.bInterromper = true;
          [[fallthrough]];
        case Count::Known:
          session->lTotalLinhas = lines;
          return true;
      }
      return false;
    });
    EXPECT_EQ(awaited, 1);
    EXPECT_EQ(CritiqueLines(*session), c.critiques);
    EXPECT_TRUE(env.prompts.shown.empty());
    if (c.count == Count::Known) {
      EXPECT_EQ(session->critiques.gaResumo, knownResumo);
    } else {
      EXPECT_EQ(session->critiques.gaResumo, resumo);
      EXPECT_EQ(session->tables.gaMensagens.size(), messages);
    }
  }
}

// With a run window, the lines are read on while the count is under way:
// the progress texts of the points passed meanwhile wait, and once the
// count is known the window is told all of them, in their order, as if the
// count had come first. A record 90 before the end needs the count early;
// a file without one that ends on a progress point has that point told
// with its bar too, however late the count comes.
TEST_F(CountBesideThePass, ProgressHeldWhileCountingIsToldInOrder) {
  QemFile plain = QemFile::Operations(3000);
  plain.lines[7] = Rec("77");
  plain.RefreshTotals();
  QemFile early = QemFile::Operations(3000);
  early.lines.insert(early.lines.begin() + 1000, early.Totals());
  QemFile endsOnAPoint = QemFile::Operations(1547);
  endsOnAPoint.lines.pop_back();
  ASSERT_EQ(endsOnAPoint.lines.size(), 1550u);
  for (const QemFile* f : {&plain, &early, &endsOnAPoint}) {
    path = dir.File("data.txt");
    WriteFileBytes(path, f->Bytes());
    const int32_t lines = static_cast<int32_t>(f->lines.size());
    // The window's texts and the critiques of one pass; the count becomes
    // known at the given turn of countKnown (-1: never before it is needed).
    auto run = [&](int knownAt) {
      session = std::make_unique<validation::ValidationSession>();
      session->file.gsArquivoAtual = path;
      EXPECT_TRUE(validation::PreValida(*session));
      session->critiques.Recreate();
      session->critiques.SetQtdCriticas(0);
      RecordingRunView view;
      validation::ScopedRunView attached(*session, view);
      int asked = 0, awaited = 0;
      if (knownAt == 0) {
        view.calls.push_back("count known");
        session->lTotalLinhas = lines;
        validation::ValidaRegs(*session, path);
      } else {
        validation::ValidaRegs(
            *session, path,
            [&] {
              ++awaited;
              view.calls.push_back("count known");
              session->lTotalLinhas = lines;
              return true;
            },
            [&] { return knownAt > 0 && ++asked >= knownAt; });
        EXPECT_EQ(awaited, 1);
      }
      std::vector<std::string> out = view.calls;
      for (const std::string& c : CritiqueLines(*session)) out.push_back(c);
      return out;
    };
    const std::vector<std::string> first = run(0);
    ASSERT_GT(first.size(), 4u);
    for (int knownAt : {1, 2, 3, -1}) EXPECT_EQ(run(knownAt), first) << "known at turn " << knownAt;
  }
}

// The user may still cancel while the lines are counted: the pass does not
// run and the main window is reset, as when the count ends after a cancel.
TEST_F(CountBesideThePass, CancelWhileCountingStopsTheRun) {
  struct MainLog : validation::MainView {
    int resets = 0;
    void Reseta() override { ++resets; }
  } main;
  RecordingRunView view;
  validation::ScopedRunView attachedRun(*session, view);
  validation::ScopedMainView attachedMain(*session, main);
  env.yield.inputPending = true;
  env.yield.onYield = [&] { session->run.bCancelado = true; };
  EXPECT_FALSE(Validate(QemFile::Operations(6000).Bytes()));
  env.yield.onYield = nullptr;
  EXPECT_EQ(main.resets, 1);
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
  EXPECT_EQ(view.calls,
            (std::vector<std::string>{"status Calculando o tamanho do arquivo...", "repaint", "enable close"}));
}

}  // namespace
}  // namespace tessivar::testing
