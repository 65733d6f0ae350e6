/*
 * Turns a finished validation into what the "Resumo" and "Críticas" tabs show. The summary grid
 * comes from the fifteen per-type counters, using checked 32-bit arithmetic. The verdict comes
 * from the rejection and warning counts. The critique listing filters critiques by kind through
 * Lists, caps them at a limit, and adds a closing message when fewer than the caller's total were
 * listed. A clicked critique's pane parses its "entry;index" tag, fetches the file line and marks
 * the layout field; each of these steps is reported on its own, so one failure does not stop the
 * next.
 */
#include "mainwindow/result_panes.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>

#include "codepage/windows1252.h"
#include "foundation/error_report.h"
#include "foundation/failure.h"
#include "foundation/line_reader.h"

namespace tessivar::mainwindow {

namespace {

// The Failure that Add and Sub throw in place of a wrapped result.
Failure Overflow() { return Failure(err::kOverflow, StandardDescription(err::kOverflow), kAppTitle); }

// Checked addition: INT32_MAX + 1 throws Overflow() rather than turning negative.
int32_t Add(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_add_overflow(a, b, &r)) throw Overflow();
  return r;
}

int32_t Sub(int32_t a, int32_t b) {
  int32_t r = 0;
  if (__builtin_sub_overflow(a, b, &r)) throw Overflow();
  return r;
}

// Whether the filter `option` lists a critique of `kind`.
bool Lists(ListOption option, validation::CritiqueKind kind) {
  // ListOption::None lists nothing, and so does any value outside the switch, which falls through
  // to false.
  switch (option) {
    case ListOption::Tudo:
      return true;
    case ListOption::Advertencias:
      return kind == validation::CritiqueKind::Warning;
    case ListOption::Erros:
      return kind == validation::CritiqueKind::Rejection;
    case ListOption::None:
      break;
  }
  return false;
}

}  // namespace

// Row 0 holds the column heads and column 0 the row labels. Every other cell starts as "0". Since
// r starts at 1, cell 0 keeps "Registros" from kHeads.
SummaryCells BuildSummaryCells(const std::array<int32_t, 15>& gaResumo) {
  static const char* const kHeads[kSummaryColumns] = {"Registros", "Válidos", "Advertências", "Rejeitados", "Total"};
  static const char* const kRows[kSummaryRows] = {"Registros",   "Registro 10", "Registro 11", "Registro 65",
                                                  "Registro 66", "Registro 90", "Total"};
  SummaryCells g;
  g.cells.fill("0");
  for (int c = 0; c < kSummaryColumns; ++c) g.cells[static_cast<size_t>(c)] = kHeads[c];
  for (int r = 1; r < kSummaryRows; ++r) g.cells[static_cast<size_t>(r * kSummaryColumns)] = kRows[r];

  std::array<int32_t, 4> total{};
  // Type t has its counters at 3t (warned), 3t+1 (rejected) and 3t+2 (read). Valid is read minus
  // rejected minus warned: with read 10, rejected 2 and warned 3, grid row t+1 shows 5, 3, 2, 10.
  for (int t = 0; t < 5; ++t) {
    int32_t warned = gaResumo[static_cast<size_t>(3 * t)];
    int32_t rejected = gaResumo[static_cast<size_t>(3 * t + 1)];
    int32_t read = gaResumo[static_cast<size_t>(3 * t + 2)];
    std::array<int32_t, 4> row = {Sub(Sub(read, rejected), warned), warned, rejected, read};
    for (size_t c = 0; c < row.size(); ++c) {
      g.cells[static_cast<size_t>((t + 1) * kSummaryColumns) + c + 1] = std::to_string(row[c]);
      total[c] = Add(total[c], row[c]);
    }
  }
  // Row 6 is the "Total" row: each column summed over the five types.
  for (size_t c = 0; c < total.size(); ++c)
    g.cells[static_cast<size_t>(6 * kSummaryColumns) + c + 1] = std::to_string(total[c]);
  return g;
}

VerdictPanes ChooseVerdict(int32_t qtdRejeicoes, int32_t qtdAdvertencias) {
  VerdictPanes v;
  // Any rejection decides the verdict whatever the warnings. Only the two accepted verdicts enable
  // media generation.
  if (qtdRejeicoes >= 1) {
    v.verdict = Verdict::Rejected;
    v.lblMsg = "ARQUIVO REJEITADO";
  } else if (qtdAdvertencias >= 1) {
    v.verdict = Verdict::AcceptedWithWarnings;
    v.lblMsg = "ARQUIVO ACEITO COM ADVERTÊNCIAS";
    v.enableGeraMidia = true;
  } else {
    v.verdict = Verdict::Accepted;
    v.lblMsg = "ARQUIVO ACEITO";
    v.lblMsg2 = "Nenhum erro ou advertência encontrado.";
    v.enableGeraMidia = true;
    v.closeCritiques = true;
  }
  return v;
}

ResultPanes BuildResultPanes(const validation::CritiqueList& list) {
  return {BuildSummaryCells(list.gaResumo), ChooseVerdict(list.QtdRejeicoes(), list.QtdAdvertencias())};
}

std::string LimitMessage(int32_t listed, int32_t total, ListOption option) {
  std::string n = std::to_string(listed), t = std::to_string(total);
  std::string text;
  switch (option) {
    case ListOption::Tudo:
      text = "Somente as primeiras " + n + " críticas foram listadas do total de " + t + ".";
      break;
    case ListOption::Advertencias:
      text = "Somente as primeiras " + n + " advertências foram listadas do total de " + t + ".";
      break;
    case ListOption::Erros:
      text = "Somente os primeiros " + n + " erros foram listados do total de " + t + ".";
      break;
    case ListOption::None:
      return {};
  }
  // Only when the listing stopped exactly at kLargestListLimit does it advise exporting. Any
  // smaller count advises raising the limit instead.
  text += "\r\n";
  text += listed == kLargestListLimit ? "Para ver todas as críticas, você deve clicar em Exportar."
                                      : "Para listar mais, deve-se aumentar o limite na página Configurar.";
  return text;
}

int16_t TipoErroOf(ListOption option) {
  switch (option) {
    case ListOption::Tudo:
      return 0;
    case ListOption::Advertencias:
      return static_cast<int16_t>(validation::CritiqueKind::Warning);
    case ListOption::Erros:
      return static_cast<int16_t>(validation::CritiqueKind::Rejection);
    case ListOption::None:
      break;
  }
  return -1;
}

// Critiques are numbered from 1. The reserve is clamped at 0, and a limit of 0 or less lists
// nothing.
std::vector<int32_t> SelectCritiques(const validation::ValidationSession& s, ListOption option, int32_t limit) {
  const validation::CritiqueList& list = s.critiques;
  const int32_t n = list.GetQtdCriticas();
  std::vector<int32_t> taken;
  taken.reserve(static_cast<size_t>(std::max(0, std::min(n, limit))));
  // The scan stops once `limit` matches are taken, so a limit of 100 reads only as far as the
  // 100th match.
  for (int32_t j = 1; j <= n && static_cast<int32_t>(taken.size()) < limit; ++j)
    if (Lists(option, list[j].Tipo)) taken.push_back(j);
  return taken;
}

CritiqueListing ListCritiques(const validation::ValidationSession& s, int32_t plNumErros, ListOption option,
                              int32_t limit) {
  CritiqueListing out;
  const std::vector<int32_t> taken = SelectCritiques(s, option, limit);
  out.rows.reserve(taken.size());
  for (int32_t j : taken) out.rows.push_back(validation::CritiqueRowOf(s, j));
  const auto listed = static_cast<int32_t>(taken.size());
  // `plNumErros` comes from the caller and is not recounted here; equal counts give no message.
  if (listed < plNumErros) out.limitMessage = LimitMessage(listed, plNumErros, option);
  return out;
}

CritiqueTag ParseCritiqueTag(const std::string& tag) {
  size_t semi = tag.find(';');
  CritiqueTag t;
  // A part counts only when it is non-empty and fully consumed: "12;3" gives entry 12 and index 3,
  // while "12;", "a;3" and "12;3x" throw kTypeMismatch.
  auto number = [&](size_t from, size_t to, int32_t& value) {
    auto r = std::from_chars(tag.data() + from, tag.data() + to, value);
    return r.ec == std::errc() && r.ptr == tag.data() + to && from < to;
  };
  if (semi == std::string::npos || !number(0, semi, t.entry) || !number(semi + 1, tag.size(), t.index))
    throw Failure(err::kTypeMismatch, StandardDescription(err::kTypeMismatch), kAppTitle);
  return t;
}

std::string FetchFileLine(const std::string& path, int32_t number) {
  // A number below 1 names no line.
  if (number < 1) return {};
  // The lines as the record pass counted them, so the number names the same
  // line even past a stray CR or LF.
  LineReader reader;
  reader.Open(path);
  TextLine line;
  // Lines are counted from 1 and reading stops at the match. A file that ends first gives "".
  for (int32_t k = 1; reader.Next(line, kLineChunk); ++k)
    if (k == number) return FromWindows1252(line.text);
  return {};
}

bool CheckCritiqueFile(const validation::CurrentFile& file) {
  struct stat st {};
  if (::stat(file.gsArquivoAtual.c_str(), &st) != 0) {
    Prompt(PromptIcon::Exclamation, "Arquivo Inválido", "Erro ao abrir arquivo " + file.gsArquivoAtual);
    return false;
  }
  // A stamp that differs from the one recorded at validation means the line shown might no longer
  // be the one critiqued.
  if (OwnFileStampOf(st) != file.gdtModificacao) {
    Prompt(PromptIcon::Critical, "Arquivo Inválido", "O arquivo foi modificado! Voce deve validá-lo novamente.");
    return false;
  }
  return true;
}

CritiqueLineView BuildCritiqueLine(const validation::ValidationSession& s, const std::string& itemText,
                                   const std::string& tag, const LineFetcher& fetch) {
  CritiqueLineView view;
  CritiqueTag parts;
  int step = 0;
  // Each step that fails is reported and the next one runs.
  auto run = [&](int number, auto&& body) {
    step = number;
    Reported({"frmMain", "lsvErro_ItemClick", ReportMode::Recoverable}, step, body);
  };
  // When parsing fails, `parts` keeps entry 0, so step 100 marks nothing.
  run(50, [&] { parts = ParseCritiqueTag(tag); });
  run(70, [&] {
    int32_t line = 0;
    // The item's text is its line number; anything else reads as 0.
    std::from_chars(itemText.data(), itemText.data() + itemText.size(), line);
    // Item text that is not a number leaves `line` at 0, and the text stays empty without any
    // fetch.
    if (line != 0) view.text = fetch(s.file.gsArquivoAtual, line);
  });
  // The caption's line number comes from the critique's Registro, not from the item text.
  run(80, [&] { view.caption = "Linha: " + std::to_string(s.critiques[parts.index].Registro); });
  run(100, [&] {
    if (parts.entry <= 0) return;
    // Entries above kLayoutEntries throw a subscript failure, which `run` reports.
    if (parts.entry > validation::kLayoutEntries)
      throw Failure(err::kSubscriptOutOfRange, StandardDescription(err::kSubscriptOutOfRange), kAppTitle);
    const validation::tCampoTR& e = s.tables.gaCamposTR[static_cast<size_t>(parts.entry)];
    // Inicio is 1-based and the marking 0-based: Inicio 5 with Tamanho 3 marks from position 4 for
    // 3 characters.
    view.marking = FieldMarking{e.Inicio - 1, e.Tamanho};
    view.caption += "        Posição: " + std::to_string(e.Inicio);
    view.caption += "        Tamanho: " + std::to_string(e.Tamanho);
  });
  return view;
}

}  // namespace tessivar::mainwindow
