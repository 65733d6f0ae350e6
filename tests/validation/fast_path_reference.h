#pragma once
// The references that the record pass's fast paths are held to: the line
// reader that finds every line by searching, the one-file sequence that
// counts the lines before the pass, and the detail lines checked one by one.
// Shared by the differential tests and the fuzz target; plain C++, no test
// framework.
#include <cstdint>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/line_reader.h"
#include "foundation/program_folder.h"
#include "foundation/row_count.h"
#include "foundation/services.h"
#include "qem_builder.h"
#include "service_fakes.h"
#include "validation/header_prevalidation.h"
#include "validation/record_pass.h"
#include "validation/text_fields.h"
#include "validation/validation_run.h"

namespace tessivar::testing {

// Reads the file with record runs recognised (fast) and with the search
// only (reference),
// asking each line with the limit of the plan in turn (0 = no limit): ""
// when both give the same lines, else where they part.
inline std::string CompareReaders(LineReader& fast, LineReader& reference, const std::string& path,
                                  const std::vector<uint64_t>& limits = {0}) {
  fast.Open(path);
  reference.Open(path);
  TextLine a, b;
  for (size_t n = 0;; ++n) {
    const uint64_t limit = limits[n % limits.size()];
    const bool more = limit ? fast.Next(a, limit) : fast.Next(a);
    const bool moreRef = limit ? reference.Next(b, limit) : reference.Next(b);
    std::ostringstream where;
    where << "line " << n + 1 << " (limit " << limit << "): ";
    if (more != moreRef) return where.str() + (more ? "a line too many" : "a line too few");
    if (!more) return "";
    if (a.text != b.text) return where.str() + "text differs";
    if (a.length != b.length)
      return where.str() + "length " + std::to_string(a.length) + " != " + std::to_string(b.length);
    if (a.hash != b.hash) return where.str() + "hash differs";
    if (a.cut != b.cut) return where.str() + "cut differs";
  }
}

inline std::string CompareReaders(const std::string& path, const std::vector<uint64_t>& limits = {0}) {
  LineReader fast, reference(/*searchOnly=*/true);
  return CompareReaders(fast, reference, path, limits);
}

// The one-file sequence with the count made first, on the user's thread,
// and the pass reading with it known: the reference for the sequence that
// counts while the pass reads.
inline bool SequentialArquivoValido(validation::ValidationSession& s, const std::string& sArqPath) {
  using namespace validation;
  int step = 10;
  try {
    CritiqueList& crit = s.critiques;
    bool result = false;
    s.run.bCancelado = false;
    s.run.bInterromper = false;
    s.bFalhaArquivo = false;
    crit.ClearResumo();
    crit.SetQtdCriticas(0);
    step = 20;
    s.MainWindow().HideResults(FileNameOf(sArqPath));
    step = 30;
    s.file.gsArquivoAtual = sArqPath;
    step = 40;
    result = PreValida(s);
    if (!result) return false;
    step = 50;
    s.run.bCancelado = false;
    s.run.bInterromper = false;
    crit.Recreate();
    s.tables.DropRunMessages();
    crit.SetQtdCriticas(0);
    step = 60;
    s.RunWindow().SetStatusText("Calculando o tamanho do arquivo...");
    s.RunWindow().Repaint();
    try {
      s.lTotalLinhas = TextFileRowCountFSO(sArqPath);
    } catch (const Failure&) {
      s.bFalhaArquivo = true;
      s.RunWindow().EnableClose();
      return false;
    }
    s.RunWindow().EnableClose();
    int64_t start = SecondsOnClock(Now());
    step = 70;
    if (!s.run.bCancelado) {
      s.RunWindow().SetLineProgress(0);
      s.RunWindow().SetStatusText("Validando registros do arquivo...");
      s.RunWindow().SetLineCounter("0 de " + FormatThousands(s.lTotalLinhas));
      step = 80;
      ValidaRegs(s, sArqPath);
      step = 90;
      if (!s.run.bCancelado && !s.bFalhaArquivo) {
        s.RunWindow().SetLineProgress(100);
        s.RunWindow().SetStatusText("Validação concluída em " + MontaTempo(SecondsOnClock(Now()) - start));
        if (crit.QtdRejeicoes() > 0 || s.run.gbPararMonitor || s.singleFileMode) {
          s.RunWindow().SetBusy(true);
          crit.CalculaResumo();
          s.MainWindow().MontaResultado();
          s.RunWindow().SetBusy(false);
          s.RunWindow().StopAnimation();
          if (crit.glQtdRejeicoes > kMaxStoredRejections) {
            Prompt(PromptIcon::Critical, kAppTitle,
                   "A validação foi cancelada pois o arquivo apresenta mais de 30.000 erros!");
          }
        }
      }
    }
    step = 100;
    if (s.run.bCancelado) {
      s.file.gsArquivoAtual.clear();
      crit.SetQtdCriticas(0);
      s.MainWindow().Reseta();
    }
    if (crit.QtdRejeicoes() > 0 || s.run.bCancelado || s.bFalhaArquivo) result = false;
    return result;
  } catch (const Failure& f) {
    ReportFailure("frmStatus", "ArquivoValido", "sArqPath=" + sArqPath, f, step, ReportMode::Fatal);
    return false;
  }
}

// Every call a run window gets, in order.
struct RecordingRunView : validation::RunView {
  std::vector<std::string> calls;
  void SetStatusText(const std::string& t) override { calls.push_back("status " + t); }
  void SetLineCounter(const std::string& t) override { calls.push_back("counter " + t); }
  void SetLineProgress(int p) override { calls.push_back("progress " + std::to_string(p)); }
  void EnableClose() override { calls.push_back("enable close"); }
  void SetBusy(bool b) override { calls.push_back(b ? "busy" : "not busy"); }
  void StopAnimation() override { calls.push_back("stop animation"); }
  void Repaint() override { calls.push_back("repaint"); }
};

// What a run leaves for the user: verdict, every critique, every counter,
// the messages made for the run, what the run window was told and every
// message shown.
struct RunOutcome {
  std::string text;
  bool operator==(const RunOutcome&) const = default;
};

inline RunOutcome DescribeRun(bool verdict, const validation::ValidationSession& s,
                              const std::vector<std::string>& viewCalls, const FakePrompts& prompts) {
  std::ostringstream o;
  o << "verdict " << verdict << " total " << s.lTotalLinhas << " failed " << s.bFalhaArquivo << " cancelled "
    << s.run.bCancelado << " interrupted " << s.run.bInterromper << "\n";
  o << "critiques " << s.critiques.glQtdCriticas << " rejections " << s.critiques.glQtdRejeicoes << " warnings "
    << s.critiques.glQtdAdvertencias << "\nresumo";
  for (int32_t v : s.critiques.gaResumo) o << ' ' << v;
  o << '\n';
  for (int32_t i = 1; i <= s.critiques.GetQtdCriticas(); ++i) {
    const validation::tCritica& c = s.critiques[i];
    o << c.Registro << ' ' << static_cast<int>(c.Tipo) << ' ' << c.Descricao << ' ' << c.TR[0] << c.TR[1] << ' '
      << static_cast<int>(c.Indice) << ' ' << s.tables.Message(c.Descricao) << '\n';
  }
  for (size_t m = static_cast<size_t>(validation::kFixedMessages); m < s.tables.gaMensagens.size(); ++m)
    o << "message " << m << ": " << s.tables.gaMensagens[m] << '\n';
  for (const std::string& call : viewCalls) o << "view: " << call << '\n';
  for (const ShownPrompt& p : prompts.shown) o << "prompt: " << p.title << ": " << p.text << '\n';
  return {o.str()};
}

// Validates the file at path on s through validate(s, path, view), with a
// recording run window attached when `window` is set: what the run left.
template <typename Validate>
RunOutcome DescribeRunOf(validation::ValidationSession& s, const std::string& path, bool window,
                         const FakePrompts& prompts, Validate validate) {
  RecordingRunView view;
  std::optional<validation::ScopedRunView> attached;
  if (window) attached.emplace(s, view);
  const bool verdict = validate(s, path, view);
  return DescribeRun(verdict, s, view.calls, prompts);
}

// The reference for the detail lines judged in one look: with the clean
// plans of 65 and 66 out of use every such line takes the checks one by one.
inline void TurnOffDetailPlans(validation::ValidationSession& s) {
  s.tables.clean[validation::SummaryIndex(validation::RecordType::R65)].usable = false;
  s.tables.clean[validation::SummaryIndex(validation::RecordType::R66)].usable = false;
}

// Deterministic numbers for generated files.
class Generator {
 public:
  explicit Generator(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }

 private:
  uint64_t s_;
};

// A valid file of two businesses with `operations` records 65 each, spread
// over monthly totals, then damaged `damage` times: bytes changed, CR and
// LF put in or taken out, comment, empty, doubled and moved lines, a cut end.
inline std::string GeneratedFile(Generator& g, int operations, int damage) {
  QemFile f;
  f.lines = {R10(), R11()};
  for (const char* cnpj : {kOtherCnpj, kBusinessCnpj}) {
    unsigned long long credit = 0, debit = 0;
    for (int k = 1; k <= operations; ++k) {
      const char nature = g.Below(3) == 0 ? '2' : '1';
      const unsigned long long amount = 1 + g.Below(100000);
      (nature == '1' ? credit : debit) += amount;
      f.lines.push_back(
          R65("202601" + Digits(10 + g.Below(19), 2), static_cast<unsigned long long>(k), nature, amount, cnpj));
    }
    f.lines.push_back(R66("202601", credit, debit, cnpj));
  }
  f.AppendTotals();
  for (int d = 0; d < damage && !f.lines.empty(); ++d) {
    std::string& l = f.lines[g.Below(f.lines.size())];
    switch (g.Below(9)) {
      case 0:
        if (!l.empty()) l[g.Below(l.size())] = static_cast<char>(g.Below(256));
        break;
      case 1:
        l.insert(g.Below(l.size() + 1), 1, '\r');
        break;
      case 2:
        l.insert(g.Below(l.size() + 1), 1, '\n');
        break;
      case 3:
        if (!l.empty()) l.erase(g.Below(l.size()), 1);
        break;
      case 4:
        f.lines.insert(f.lines.begin() + static_cast<long>(g.Below(f.lines.size())), "; a comment");
        break;
      case 5:
        f.lines.insert(f.lines.begin() + static_cast<long>(g.Below(f.lines.size())), std::string());
        break;
      case 6: {
        const std::string copy = l;
        f.lines.insert(f.lines.begin() + static_cast<long>(g.Below(f.lines.size())), copy);
        break;
      }
      case 7:
        std::swap(l, f.lines[g.Below(f.lines.size())]);
        break;
      case 8:
        l += std::string(g.Below(3) == 0 ? 70000 : 1 + g.Below(300), 'x');
        break;
    }
  }
  std::string bytes = f.Bytes();
  switch (g.Below(4)) {
    case 0:
      bytes.resize(g.Below(bytes.size() + 1));
      break;  // cut anywhere
    case 1:
      if (!bytes.empty()) bytes.pop_back();
      break;  // a last CR without its LF
    default:
      break;
  }
  return bytes;
}

}  // namespace tessivar::testing
