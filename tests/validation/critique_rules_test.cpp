// Every critique the validation can raise, pinned whole: for each small file
// the exact critiques (line, record type, layout entry with its field name,
// message number with its text, kind), what the critique list shows for each
// (its row, the export line, the marked columns and the caption of the line
// pane), the summary counters and the verdict. The expected names, texts and
// columns below are the program's published layout and message tables,
// written out here by hand: a rule that names the wrong field, or a table
// that drifts, shows as a difference.
#include <algorithm>
#include <functional>
#include <ostream>
#include <cstdio>
#include <set>
#include <utility>

#include "mainwindow/result_panes.h"
#include "qem_builder.h"
#include "reports/critique_export.h"
#include "validation/record_pass.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

// ---- the published tables -------------------------------------------------------

struct Field {
  const char* tr;
  const char* campo;
  const char* conteudo;
  // tipo is compared as an int with the table's Tipo; no meaning of its values is assumed here.
  int tamanho, inicio, fim, tipo;
  bool temDominio, obrigatorio, soRegra;
  // gravidade is compared as an int with the table's Gravidade.
  int gravidade;
};

// Indexed by layout entry, the number a critique stores as Indice: entry 5 is record 10's layout
// version, columns 64-65, fixed content "02".
const Field kLayout[53] = {
    {"", "", "", 0, 0, 0, 0, false, false, false, 0},                                        // 0: never filled
    {"10", "Tipo do Registro", "10", 2, 1, 2, 1, false, true, true, 2},                      // 1
    {"10", "CNPJ/MF", "", 14, 3, 16, 4, false, true, false, 2},                              // 2
    {"10", "IE", "", 14, 17, 30, 2, false, false, false, 2},                                 // 3
    {"10", "Nome da Administradora", "", 33, 31, 63, 2, false, true, false, 2},              // 4
    {"10", "Versão do Layout", "02", 2, 64, 65, 1, false, true, false, 2},                   // 5
    {"10", "Município", "", 30, 66, 95, 2, false, true, false, 2},                           // 6
    {"10", "Unidade da Federação", "", 2, 96, 97, 2, true, true, false, 2},                  // 7
    {"10", "Fax", "", 10, 98, 107, 1, false, false, false, 2},                               // 8
    {"10", "Data Inicial", "", 8, 108, 115, 3, false, true, false, 2},                       // 9
    {"10", "Data Final", "", 8, 116, 123, 3, false, true, false, 2},                         // 10
    {"10", "Código Identificação do Convênio", "2", 1, 124, 124, 2, false, true, false, 2},  // 11
    {"10", "Código Natureza das Operações", "", 1, 125, 125, 2, true, true, false, 2},       // 12
    {"10", "Código Finalidade do Arquivo", "", 1, 126, 126, 2, true, true, false, 2},        // 13
    {"11", "Tipo do Registro", "11", 2, 1, 2, 1, false, true, true, 2},                      // 14
    {"11", "Logradouro", "", 34, 3, 36, 2, false, true, false, 2},                           // 15
    {"11", "Número", "", 5, 37, 41, 1, false, false, false, 2},                              // 16
    {"11", "Complemento do Logradouro", "", 22, 42, 63, 2, false, false, true, 2},           // 17
    {"11", "Bairro", "", 15, 64, 78, 2, false, false, true, 2},                              // 18
    {"11", "CEP", "", 8, 79, 86, 1, false, true, false, 2},                                  // 19
    {"11", "Nome do Contato", "", 28, 87, 114, 2, false, true, false, 2},                    // 20
    {"11", "Telefone", "", 12, 115, 126, 1, false, true, false, 2},                          // 21
    {"65", "Tipo do Registro", "65", 2, 1, 2, 1, false, true, true, 2},                      // 22
    {"65", "CNPJ/CPF", "", 14, 3, 16, 4, false, true, false, 2},                             // 23
    {"65", "IE", "", 14, 17, 30, 2, false, false, false, 2},                                 // 24
    {"65", "Data da Operação", "", 8, 31, 38, 3, false, true, false, 2},                     // 25
    {"65", "Número do Documento", "", 18, 39, 56, 2, false, true, false, 1},                 // 26
    {"65", "Natureza da Operação", "", 1, 57, 57, 2, true, true, false, 2},                  // 27
    {"65", "Tipo da Operação", "", 1, 58, 58, 2, true, true, false, 2},                      // 28
    {"65", "Valor da Operação", "", 13, 59, 71, 1, false, true, false, 2},                   // 29
    {"65", "Modelo de Documento Fiscal", "", 2, 72, 73, 1, true, false, false, 1},           // 30
    {"65", "Número do Documento Fiscal", "", 10, 74, 83, 1, false, true, false, 1},          // 31
    {"65", "CEP", "", 8, 84, 91, 1, false, true, false, 2},                                  // 32
    {"65", "Número Lógico do Ponto de Venda", "", 8, 92, 99, 2, false, false, false, 2},     // 33
    {"65", "Brancos", "", 4, 100, 103, 2, false, false, false, 1},                           // 34
    {"65", "UF do contribuinte", "", 2, 104, 105, 2, true, false, false, 2},                 // 35
    {"65", "Municipio IBGE", "", 7, 106, 112, 2, false, false, false, 2},                    // 36
    {"66", "Tipo do Registro", "66", 2, 1, 2, 1, false, false, true, 2},                     // 37
    {"66", "CNPJ/CPF", "", 14, 3, 16, 4, false, true, false, 2},                             // 38
    {"66", "IE", "", 14, 17, 30, 2, false, false, false, 2},                                 // 39
    {"66", "Período de Referência", "", 6, 31, 36, 1, false, true, false, 2},                // 40
    {"66", "Montante de Cartão de Crédito", "", 18, 37, 54, 1, false, false, false, 2},      // 41
    {"66", "Montante de Cartão de Débito", "", 18, 55, 72, 1, false, false, false, 2},       // 42
    {"90", "Tipo do Registro", "90", 2, 1, 2, 1, false, false, true, 2},                     // 43
    {"90", "CNPJ/MF", "", 14, 3, 16, 4, false, true, true, 2},                               // 44
    {"90", "IE", "", 14, 17, 30, 5, false, false, true, 2},                                  // 45
    {"90", "Tipo Registro Totalizado", "65", 2, 31, 32, 1, false, false, false, 2},          // 46
    {"90", "Total de Registros 65", "", 8, 33, 40, 1, false, false, false, 2},               // 47
    {"90", "Tipo Registro Totalizado", "66", 2, 41, 42, 1, false, false, false, 2},          // 48
    {"90", "Total de Registros 66", "", 8, 43, 50, 1, false, false, false, 2},               // 49
    {"90", "Total Geral", "99", 2, 51, 52, 1, false, false, false, 2},                       // 50
    {"90", "Total de Registros", "", 8, 53, 60, 1, false, false, false, 2},                  // 51
    {"90", "Total de Registros 90", "1", 1, 126, 126, 1, false, false, false, 2},            // 52
};

// Indexed by message number, the number a critique stores as Descricao; numbers from 53 on are
// run-time texts and are not listed here.
const char* const kMessages[53] = {
    /* 0 */ "Operação interrompida",
    /* 1 */ "Registro com tamanho inválido",
    /* 2 */ "O Registro 10 deve ser único",
    /* 3 */ "Dia de início de período deve ser igual a 1",
    /* 4 */ "Posterior a data atual",
    /* 5 */ "Dia final do período deve ser igual ao último dia do mês",
    /* 6 */ "Anterior à data inicial do período",
    /* 7 */ "Dígito verificador inválido. A UF pode não ser compatível com a IE.",
    /* 8 */ "O Registro 11 deve ser único",
    /* 9 */ "Conteúdo deve ser informado quando Complemento igual a branco",
    /* 10 */ "Registro 65 fora de ordem. CNPJ/CPF ou IE diferente do registro 65 anterior",
    /* 11 */ "Registro 65 fora de ordem. Data da Operação e Numero da Autorização menor que o do registro 65 anterior",
    /* 12 */ "Registro 65 fora de ordem. CNPJ/CPF menor ou igual ao registro 66 anterior",
    /* 13 */ "Registro 65 fora de ordem",
    /* 14 */ "Conteúdo igual ao CNPJ informado no registro tipo 10",
    /* 15 */ "Conteúdo igual ao IE informado no registro tipo 10",
    /* 16 */ "Não esta contida no período informado no registro tipo 10",
    /* 17 */ "Conteúdo não informado para campo de informação compulsória",
    /* 18 */ "Registros tipo 65 não encontrados para o período de referência informado",
    /* 19 */ "Registro 66 fora de ordem. CNPJ/CPF diferente do registro 65 anterior",
    /* 20 */ "Conteúdo inválido (MMYYYY)",
    /* 21 */ "Não está contido no período informado no registro tipo 10",
    /* 22 */ "Valor não confere com soma dos registros do tipo 65",
    /* 23 */ "Registros tipo 65 não encontrados para o período de referência informado",
    /* 24 */ "Registro 66 fora de ordem. CNPJ/CPF menor que registro 66 anterior",
    /* 25 */ "Conteúdo duplicado para mesmo CNPJ",
    /* 26 */ "Registro 66 fora de ordem",
    /* 27 */ "O Registro 90 deve ser único",
    /* 28 */ "O Registro 90 deve ser o último registro do arquivo",
    /* 29 */ "Conteúdo difere do CNPJ informado no registro tipo 10",
    /* 30 */ "Conteúdo difere da IE informada no registro tipo 10",
    /* 31 */ "Não corresponde à quantidade de registros tipo 65 lidos",
    /* 32 */ "Não corresponde à quantidade de registros tipo 66 lidos",
    /* 33 */ "Não corresponde à quantidade de registros encontrados no arquivo",
    /* 34 */ "Tipo de registro desconhecido",
    /* 35 */ "Registro do tipo 90 não encontrado",
    /* 36 */ "Conteúdo fixo diferente do esperado",
    /* 37 */ "Conteúdo não é compatível com formato do campo",
    /* 38 */ "Conteúdo fora do domínio",
    /* 39 */ "Conteúdo inválido (AAAAMMDD)",
    /* 40 */ "Dígito verificador inválido",
    /* 41 */ "Registro tipo 66 não encontrado para o período informado",
    /* 42 */ "Registro com conteúdo duplicado",
    /* 43 */ "Campos alfanuméricos, quando preenchidos, devem ser alinhados a esquerda",
    /* 44 */ " 4 é valido somente para o estado da Bahia",
    /* 45 */ "Arquivo deve conter dados de uma unica UF.",
    /* 46 */ "Registro 66 fora de ordem. Periodo referência menor que registro 66 anterior",
    /* 47 */ "Campo deve ser preenchido com brancos",
    /* 48 */ "Só permite 1 ou 2 para UF=RN!",
    /* 49 */ "Qdo inf. deve ter 7 posições preenchidas.",
    /* 50 */ "Código Municipio IBGE inválido.",
    /* 51 */ "Código inválido. ",
    /* 52 */ "Campo numérico deve ser preenchido alinhado a direita e com zeros a esquerda.",
};

// Both tables whole: every entry and every text, not only those a case below
// happens to raise.
TEST(PublishedTables, LayoutAndMessagesHoldEveryEntry) {
  validation::ValidationSession s;
  // 53 entries: the placeholder at 0 plus 52 fields.
  ASSERT_EQ(s.tables.gaCamposTR.size(), 53u);
  for (size_t i = 0; i < 53; ++i) {
    const validation::tCampoTR& e = s.tables.gaCamposTR[i];
    const Field& f = kLayout[i];
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(e.TR, f.tr);
    EXPECT_EQ(e.Campo, f.campo);
    EXPECT_EQ(e.Conteudo, f.conteudo);
    EXPECT_EQ(e.Tamanho, f.tamanho);
    EXPECT_EQ(e.Inicio, f.inicio);
    EXPECT_EQ(e.Fim, f.fim);
    EXPECT_EQ(static_cast<int>(e.Tipo), f.tipo);
    EXPECT_EQ(e.TemDominio, f.temDominio);
    EXPECT_EQ(e.Obrigatorio, f.obrigatorio);
    EXPECT_EQ(e.SoRegra, f.soRegra);
    EXPECT_EQ(static_cast<int>(e.Gravidade), f.gravidade);
  }
  // Message(n) must return exactly these texts for every fixed number 0 to 52.
  for (int16_t n = 0; n < 53; ++n) EXPECT_EQ(s.tables.Message(n), kMessages[n]) << n;
}

// ---- expected critiques ---------------------------------------------------------

// One critique as the rules must raise it. Every stored critique is a
// rejection (warnings are dropped on arrival). Messages from 53 on are the
// run's own texts, one per unmatched period: `period` names it.
struct Want {
  int32_t line;
  const char* tr;
  // The layout entry; 0 when the critique names no field.
  uint8_t entry;
  int16_t message;
  // The period text as the rule forms it from a date or period, such as "202601", or "20261" from
  // a date with a blank in its month.
  const char* period = nullptr;
};

std::string MessageText(const Want& w) {
  // Every run-time message is this text with its period appended; each case starts fresh, so its
  // first run-time message is number 53.
  if (w.message >= 53) return std::string("Registro tipo 66 não encontrado para o período ") + w.period;
  return kMessages[w.message];
}

// The whole of one critique as the program shows it: the stored fields, the
// list row, the export line, the line pane's caption and marked columns.
std::string Render(int32_t line, std::string_view tr, int entry, int message, int kind, const std::string& shownText,
                   const std::string& exportLine, const std::string& caption, const std::string& marked) {
  // Joins every compared part into one string, so a mismatch in any view shows as a single
  // difference; kind 2 is a rejection and 1 a warning.
  return std::to_string(line) + " [" + std::string(tr) + "] entry " + std::to_string(entry) + " message " +
         std::to_string(message) +
         (kind == 2   ? " rejection"
          : kind == 1 ? " warning"
                      : " kind?") +
         " | " + shownText + " | " + exportLine + " | " + caption + " | " + marked;
}

std::string Expected(const Want& w) {
  const Field& f = kLayout[w.entry];
  // A critique on a field starts with the field's name; entry 0 shows the message text alone.
  std::string shown = w.entry > 0 ? std::string(f.campo) + ": " + MessageText(w) : MessageText(w);
  std::string caption = "Linha: " + std::to_string(w.line);
  std::string marked = "no marking";
  if (w.entry > 0) {
    caption += "        Posição: " + std::to_string(f.inicio) + "        Tamanho: " + std::to_string(f.tamanho);
    marked = "columns " + std::to_string(f.inicio) + "-" + std::to_string(f.fim);
  }
  // Always kind 2, as only rejections are stored; the export line is line, type, "Rejeição" and
  // the shown text, separated by tabs.
  return Render(w.line, w.tr, w.entry, w.message, 2, shown,
                std::to_string(w.line) + "\t" + w.tr + "\tRejeição\t" + shown, caption, marked);
}

std::vector<std::string> Shown(const validation::ValidationSession& s) {
  std::vector<std::string> out;
  // Critiques run from index 1 up to GetQtdCriticas.
  for (int32_t j = 1; j <= s.critiques.GetQtdCriticas(); ++j) {
    const validation::tCritica& c = s.critiques[j];
    const validation::CritiqueRow row = validation::CritiqueRowOf(s, j);
    // The line-text lookup returns an empty string: only the caption and the marking are compared,
    // not the line's contents.
    const mainwindow::CritiqueLineView view =
        mainwindow::BuildCritiqueLine(s, row.line, row.tag, [](const std::string&, int32_t) { return std::string(); });
    std::string marked = "no marking";
    if (view.marking) {
      // The marking's start is 0-based, so adding 1 gives the layout's column: start 63 with
      // length 2 gives columns 64-65.
      marked = "columns " + std::to_string(view.marking->start + 1) + "-" +
               std::to_string(view.marking->start + view.marking->length);
    }
    // A kind other than rejection adds a suffix, so the row cannot match Expected.
    std::string kindShown = row.kind == validation::CritiqueKind::Rejection ? "" : " (icon is not a rejection's)";
    out.push_back(Render(std::stoi(row.line), row.recordType, c.Indice, c.Descricao, static_cast<int>(c.Tipo),
                         row.message + kindShown, reports::ExportCritiqueLine(s, j), view.caption, marked));
    // The stored critique's TRText must agree with the row's record type.
    EXPECT_EQ(std::string(c.TRText()), row.recordType);
  }
  return out;
}

// ---- files ------------------------------------------------------------------------

std::string With(const std::string& line, size_t column, std::string_view text) {
  // Copies the line onto an empty record at column 1, then writes text from the 1-based column,
  // the same numbering kLayout uses.
  return Rec("").Put(1, line).Put(column, text).str();
}

struct Edit {
  size_t index;  // 0-based line
  // 1-based, as kLayout's inicio: column 3 is where a CNPJ field starts.
  size_t column;
  std::string text;
};

QemFile Totalled(std::vector<std::string> lines, const std::vector<Edit>& edits = {}) {
  QemFile f;
  f.lines = std::move(lines);
  // Edits are applied before AppendTotals adds the last line, so no edit reaches the 90; cases
  // that change it do so on f.lines afterwards.
  for (const Edit& e : edits) f.lines[e.index] = With(f.lines[e.index], e.column, e.text);
  f.AppendTotals();
  return f;
}

// 10, 11, a credit (line 3) and a debit (line 4) of one business in January
// 2026, its monthly total (line 5), 90 (line 6).
std::vector<std::string> ValidLines() { return {R10(), R11(), R65(), R65("20260115", 124, '2', 20000), R66()}; }
QemFile Valid(const std::vector<Edit>& edits = {}) { return Totalled(ValidLines(), edits); }
// The same with `extra` lines after the 66, before the 90.
QemFile ValidPlus(std::vector<std::string> extra, const std::vector<Edit>& edits = {}) {
  std::vector<std::string> l = ValidLines();
  l.insert(l.end(), extra.begin(), extra.end());
  return Totalled(l, edits);
}
// 10, 11, one credit (line 3), its total (line 4), 90 (line 5).
QemFile One(const std::vector<Edit>& edits = {}) {
  // The 66 totals the single credit of 10000 with no debit.
  return Totalled({R10(), R11(), R65(), R66("202601", 10000, 0)}, edits);
}
// The same detail edit on lines 3 and 4 of One (a 65 and its 66).
std::vector<Edit> OnBoth(size_t column, const std::string& text) { return {{2, column, text}, {3, column, text}}; }
// A file of January and February 2026.
Rec R10Feb() { return Rec("").Put(1, R10()).Put(116, "20260228"); }

// Fourteen blanks, an empty value for the 14-column CNPJ and registration fields.
const std::string kBlank14(14, ' ');
const char* const kThird = "99999999000191";  // a valid CNPJ that sorts after both businesses

struct Case {
  const char* name;
  std::function<QemFile()> file;
  std::vector<Want> want;
};
// Lets gtest print a case by its name instead of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<Case> HeaderCases() {
  return {
      // Field checks of line 1, made before the pass: any rejection stops there.
      {"declarant CNPJ check digit",
       [] {
         // The format is right but the check digits do not match, so the message is 40 rather than
         // 37.
         return Valid({{0, 3, "11222333000182"}});
       },
       {{1, "10", 2, 40}}},
      {"declarant CNPJ with a blank",
       [] {
         // A blank inside the 14 columns is a format fault, 37, and no check digit is judged.
         return Valid({{0, 3, "1122233300018 "}});
       },
       {{1, "10", 2, 37}}},
      {"declarant CNPJ of zeros",
       [] {
         // All zeros counts as not informed, 17, rather than as a check-digit fault.
         return Valid({{0, 3, "00000000000000"}});
       },
       {{1, "10", 2, 17}}},
      {"declarant CPF of zeros",
       [] {
         // Three leading blanks and 11 digits are read as a CPF; zeros again count as not
         // informed.
         return Valid({{0, 3, "   00000000000"}});
       },
       {{1, "10", 2, 17}}},
      {"declarant CPF check digit",
       [] {
         return Valid({{0, 3, "   12345678900"}});
       },
       {{1, "10", 2, 40}}},
      {"declarant CPF one digit short",
       [] {
         // One digit short leaves a trailing blank, which makes it a format fault.
         return Valid({{0, 3, "   1234567890 "}});
       },
       {{1, "10", 2, 37}}},
      {"declarant with a valid CPF",
       [] {
         // A valid CPF in the declarant's field raises nothing.
         return Valid({{0, 3, "   12345678909"}});
       },
       {}},
      {"declarant registration after a blank",
       [] {
         // A leading blank in an alphanumeric field gives 43, the left-alignment rule.
         return Valid({{0, 17, " 110042490114 "}});
       },
       {{1, "10", 3, 43}}},
      {"name blank",
       [] {
         // A required name left blank is 17.
         return Valid({{0, 31, std::string(33, ' ')}});
       },
       {{1, "10", 4, 17}}},
      {"name after a blank",
       [] {
         return Valid({{0, 31, " ADMINISTRADORA"}});
       },
       {{1, "10", 4, 43}}},
      {"layout version",
       [] {
         // The layout version is fixed content "02", so any other value is 36.
         return Valid({{0, 64, "03"}});
       },
       {{1, "10", 5, 36}}},
      {"municipality name blank",
       [] {
         return Valid({{0, 66, std::string(30, ' ')}});
       },
       {{1, "10", 6, 17}}},
      {"state not a state",
       [] {
         return Valid({{0, 96, "XX"}});
       },
       {{1, "10", 7, 38}}},
      {"state blank is not looked up",
       [] {
         // Only 17 comes back; a domain lookup would have added 38.
         return Valid({{0, 96, "  "}});
       },
       {{1, "10", 7, 17}}},
      {"state after a blank is not looked up",
       [] {
         // A value starting with a blank gets 43, and the domain lookup is skipped as well.
         return Valid({{0, 96, " S"}});
       },
       {{1, "10", 7, 43}}},
      {"fax blank",
       [] {
         // Fax is not required, yet blanks still give 52: numeric fields must be digits padded
         // with zeros on the left.
         return Valid({{0, 98, std::string(10, ' ')}});
       },
       {{1, "10", 8, 52}}},
      {"start date with a blank",
       [] {
         return Valid({{0, 108, "2026010 "}});
       },
       {{1, "10", 9, 37}}},
      {"start date of zeros",
       [] {
         // A start date of zeros counts as not informed, 17.
         return Valid({{0, 108, "00000000"}});
       },
       {{1, "10", 9, 17}}},
      {"start date 30 February",
       [] {
         // 30 February has the right format but is not a date, 39.
         return Valid({{0, 108, "20260230"}});
       },
       {{1, "10", 9, 39}}},
      {"end date month 13",
       [] {
         return Valid({{0, 116, "20261331"}});
       },
       {{1, "10", 10, 39}}},
      {"end date of zeros",
       [] {
         return Valid({{0, 116, "00000000"}});
       },
       {{1, "10", 10, 17}}},
      {"agreement code",
       [] {
         // The agreement code is fixed content "2", so "3" is 36.
         return Valid({{0, 124, "3"}});
       },
       {{1, "10", 11, 36}}},
      {"nature code outside its values",
       [] {
         // 6 is outside entry 12's values, 4 and 5, so it is 38.
         return Valid({{0, 125, "6"}});
       },
       {{1, "10", 12, 38}}},
      {"nature code blank",
       [] {
         return Valid({{0, 125, " "}});
       },
       {{1, "10", 12, 17}}},
      {"purpose code outside its values",
       [] {
         return Valid({{0, 126, "5"}});
       },
       {{1, "10", 13, 38}}},
      {"nature code 5",
       [] {
         // 5 is one of entry 12's values and raises nothing.
         return Valid({{0, 125, "5"}});
       },
       {}},
      // Line 2.
      {"street blank",
       [] {
         return Valid({{1, 3, std::string(34, ' ')}});
       },
       {{2, "11", 15, 17}}},
      {"street after a blank",
       [] {
         return Valid({{1, 3, " RUA"}});
       },
       {{2, "11", 15, 43}}},
      {"number with blanks",
       [] {
         // Right-aligned with blanks is still 52; the number must carry leading zeros.
         return Valid({{1, 37, "  123"}});
       },
       {{2, "11", 16, 52}}},
      {"number with a letter",
       [] {
         // A letter inside the number also gives 52.
         return Valid({{1, 37, "12A45"}});
       },
       {{2, "11", 16, 52}}},
      {"postal code of zeros",
       [] {
         return Valid({{1, 79, "00000000"}});
       },
       {{2, "11", 19, 17}}},
      {"postal code with a blank",
       [] {
         // A blank in a numeric postal code is 52, while zeros are 17.
         return Valid({{1, 79, "0100100 "}});
       },
       {{2, "11", 19, 52}}},
      {"contact blank",
       [] {
         return Valid({{1, 87, std::string(28, ' ')}});
       },
       {{2, "11", 20, 17}}},
      {"phone of zeros",
       [] {
         return Valid({{1, 115, "000000000000"}});
       },
       {{2, "11", 21, 17}}},
      {"phone with blanks",
       [] {
         // Trailing blanks in the phone also give 52.
         return Valid({{1, 115, "1133334444  "}});
       },
       {{2, "11", 21, 52}}},
      {"complement and district are the rules' only",
       [] {
         // Complement and district are flagged soRegra, and leading blanks in them raise nothing
         // here.
         return Valid({{1, 42, "  APTO 1"}, {1, 64, " CENTRO"}});
       },
       {}},
      {"several header fields, in entry order",
       [] {
         // Edits come in any order, but the critiques come out by line and then by entry: 5, 7,
         // 15, 21.
         return Valid({{0, 96, "XX"}, {0, 64, "03"}, {1, 115, "000000000000"}, {1, 3, " RUA"}});
       },
       {{1, "10", 5, 36}, {1, "10", 7, 38}, {2, "11", 15, 43}, {2, "11", 21, 17}}},
  };
}

std::vector<Case> HeaderRuleCases() {
  return {
      // Record 10 rules of the pass; today is 12 December 2026.
      {"period starts on day 2",
       [] {
         // A start on day 2 is 3 on entry 9; the January operations stay inside the period, so
         // nothing else is raised.
         return Valid({{0, 108, "20260102"}});
       },
       {{1, "10", 9, 3}}},
      {"period ends on day 30",
       [] {
         // January ends on the 31st, so a period ending on the 30th is 5; the operation on the
         // 15th still falls inside.
         return Valid({{0, 116, "20260130"}});
       },
       {{1, "10", 10, 5}}},
      {"period ends after today",
       [] {
         // The period ends 31 December 2026, after today, 12 December: 4 on the end date only;
         // every date moves to December so that no other rule fires.
         return Valid(
             {{0, 108, "20261201"}, {0, 116, "20261231"}, {2, 31, "20261215"}, {3, 31, "20261215"}, {4, 31, "202612"}});
       },
       {{1, "10", 10, 4}}},
      {"period after today",
       [] {
         // A January 2027 period lies wholly after today, so both dates get 4.
         return Valid(
             {{0, 108, "20270101"}, {0, 116, "20270131"}, {2, 31, "20270115"}, {3, 31, "20270115"}, {4, 31, "202701"}});
       },
       {{1, "10", 9, 4}, {1, "10", 10, 4}}},
      {"period start, end and order each told",
       [] {
         // Start 15 February and end 30 January give 3, 5 and 6; both January operations then fall
         // outside the period (16), the 66's period is outside too (21), and 202601 is left
         // unmatched on the 90's line.
         return Valid({{0, 108, "20260215"}, {0, 116, "20260130"}});
       },
       {{1, "10", 9, 3},
        {1, "10", 10, 5},
        {1, "10", 10, 6},
        {3, "65", 25, 16},
        {4, "65", 25, 16},
        {5, "66", 40, 21},
        {6, "90", 0, 53, "202601"}}},
      {"registration check digit",
       [] {
         // A registration with a wrong check digit is 7, the message that also says the state may
         // not suit it.
         return Valid({{0, 17, "110042490115"}});
       },
       {{1, "10", 3, 7}}},
      {"registration of zeros",
       [] {
         // All zeros is still judged by its check digit and fails with 7, not 17.
         return Valid({{0, 17, "000000000000"}});
       },
       {{1, "10", 3, 7}}},
      {"registration of letters",
       [] {
         // Letters are not digits, so "ISENTO" also fails the check digit, 7.
         return Valid({{0, 17, "ISENTO"}});
       },
       {{1, "10", 3, 7}}},
      {"blank registration is only a warning, and no 65 shares it",
       [] {
         // A blank registration would be only a warning, which is dropped, and no 65 carries it,
         // so 15 cannot fire.
         return Valid({{0, 17, kBlank14}});
       },
       {}},
      {"second record 10", [] { return ValidPlus({With(R10(), 31, "OUTRA")}); }, {{6, "10", 0, 2}}},
      {"second record 10 of another length", [] { return ValidPlus({R10().str().substr(0, 125)}); }, {{6, "10", 0, 1}}},
      // Record 11 rules.
      {"number zero and no complement names the number",
       [] {
         // Number 00000 with a blank complement is 9, and it is marked on the number, entry 16.
         return Valid({{1, 37, "00000"}});
       },
       {{2, "11", 16, 9}}},
      {"number zero with a complement",
       [] {
         // Any complement lifts rule 9 for a zero number.
         return Valid({{1, 37, "00000"}, {1, 42, "APTO 1"}});
       },
       {}},
      {"number zero with a complement after blanks",
       [] {
         // A complement that starts with blanks still counts as filled.
         return Valid({{1, 37, "00000"}, {1, 52, "FUNDOS"}});
       },
       {}},
      {"second record 11", [] { return ValidPlus({With(R11(), 87, "OUTRO")}); }, {{6, "11", 0, 8}}},
      {"second record 11 of another length", [] { return ValidPlus({R11().str() + "X"}); }, {{6, "11", 0, 1}}},
      {"second record 11 repeated",
       [] {
         // The first extra 11 is 8, not unique; the second is equal to it and gets 42, the
         // duplicate rule, instead of another 8.
         return ValidPlus({With(R11(), 87, "OUTRO"), With(R11(), 87, "OUTRO")});
       },
       {{6, "11", 0, 8}, {7, "11", 0, 42}}},
  };
}

std::vector<Case> OperationCases() {
  return {
      // Field checks of a record 65 (and of its 66, which repeats the CNPJ/CPF).
      {"business CNPJ check digit",
       [] { return One(OnBoth(3, "11444777000162")); },
       {{3, "65", 23, 40}, {4, "66", 38, 40}}},
      {"business CNPJ of zeros",
       [] { return One(OnBoth(3, "00000000000000")); },
       {{3, "65", 23, 17}, {4, "66", 38, 17}}},
      {"business CNPJ with a blank",
       [] { return One(OnBoth(3, "1144477700016 ")); },
       {{3, "65", 23, 37}, {4, "66", 38, 37}}},
      {"business with a valid CPF", [] { return One(OnBoth(3, "   12345678909")); }, {}},
      {"business CPF check digit",
       [] { return One(OnBoth(3, "   12345678900")); },
       {{3, "65", 23, 40}, {4, "66", 38, 40}}},
      {"business CPF of zeros",
       [] { return One(OnBoth(3, "   00000000000")); },
       {{3, "65", 23, 17}, {4, "66", 38, 17}}},
      {"business CPF with a letter",
       [] { return One(OnBoth(3, "   1234567890X")); },
       {{3, "65", 23, 37}, {4, "66", 38, 37}}},
      {"business registration after a blank",
       [] {
         return One({{2, 17, " 1234"}});
       },
       {{3, "65", 24, 43}}},
      {"operation date with a blank",
       [] {
         // The blank sits past the year and month, so the amount still lands in 202601 and the
         // totals agree.
         return One({{2, 31, "2026011 "}});
       },
       {{3, "65", 25, 37}}},
      {"operation date with a blank is summed under the value of its digits",
       [] {
         // The period is read from the digits with the blank dropped, "20261": the 66 for 202601
         // finds no 65s (23), and 20261 is left unmatched on the 90's line.
         return One({{2, 31, "2026 115"}});
       },
       {{3, "65", 25, 37}, {4, "66", 40, 23}, {5, "90", 0, 53, "20261"}}},
      {"operation date of zeros is summed under no period",
       [] {
         // A date of zeros gives no period at all, so the 66 finds no 65s (23) and no run-time
         // message is added.
         return One({{2, 31, "00000000"}});
       },
       {{3, "65", 25, 17}, {4, "66", 40, 23}}},
      {"operation date 32 January",
       [] {
         // Day 32 is not a date, 39, but the operation's month is still January and the totals
         // agree.
         return One({{2, 31, "20260132"}});
       },
       {{3, "65", 25, 39}}},
      {"document blank is only a warning",
       [] {
         // A blank document raises only a warning, and warnings are dropped.
         return One({{2, 39, std::string(18, ' ')}});
       },
       {}},
      {"document after a blank is only a warning",
       [] {
         return One({{2, 39, " 123" + std::string(14, ' ')}});
       },
       {}},
      {"document of zeros",
       [] {
         // Eighteen zeros count as not informed, 17.
         return One({{2, 39, std::string(18, '0')}});
       },
       {{3, "65", 26, 17}}},
      {"document of a zero and blanks",
       [] {
         // A single zero followed by blanks is still 17.
         return One({{2, 39, "0" + std::string(17, ' ')}});
       },
       {{3, "65", 26, 17}}},
      {"document of blanks and a zero",
       [] {
         // A single zero after blanks is 17 as well.
         return One({{2, 39, std::string(17, ' ') + "0"}});
       },
       {{3, "65", 26, 17}}},
      {"document of two zeros",
       [] {
         // Two zeros count as informed and raise nothing.
         return One({{2, 39, "00" + std::string(16, ' ')}});
       },
       {}},
      {"document of a blank, a zero and blanks",
       [] {
         // Unlike the two cases before, a blank ahead of the single zero lets it pass.
         return One({{2, 39, " 0" + std::string(16, ' ')}});
       },
       {}},
      {"nature 3 sums nothing",
       [] {
         // 3 is outside entry 27's values, 1 and 2, and the 65 then adds to neither credit nor
         // debit, so the 66's credit disagrees: 22 on entry 41.
         return One({{2, 57, "3"}});
       },
       {{3, "65", 27, 38}, {4, "66", 41, 22}}},
      {"nature blank sums nothing",
       [] {
         return One({{2, 57, " "}});
       },
       {{3, "65", 27, 17}, {4, "66", 41, 22}}},
      {"operation type 6",
       [] {
         // 6 is outside entry 28's values, 1 to 5.
         return One({{2, 58, "6"}});
       },
       {{3, "65", 28, 38}}},
      {"operation type 0",
       [] {
         // 0 is outside them too.
         return One({{2, 58, "0"}});
       },
       {{3, "65", 28, 38}}},
      {"amount with a comma is not summed",
       [] {
         // A malformed amount is 37 and is not summed, so the month's 66 is left with no 65 and
         // gets 18 on its period.
         return One({{2, 59, "00000000100,0"}});
       },
       {{3, "65", 29, 37}, {4, "66", 40, 18}}},
      {"amount with a point",
       [] {
         return One({{2, 59, "0000000100.00"}});
       },
       {{3, "65", 29, 37}, {4, "66", 40, 18}}},
      {"amount with a blank",
       [] {
         return One({{2, 59, " 000000010000"}});
       },
       {{3, "65", 29, 37}, {4, "66", 40, 18}}},
      {"amount with a sign",
       [] {
         return One({{2, 59, "+000000010000"}});
       },
       {{3, "65", 29, 37}, {4, "66", 40, 18}}},
      {"amount zero",
       [] {
         // Zero is 17 but the 65 still counts for the month, so the 66 gets 22 on its credit, not
         // 18.
         return One({{2, 59, "0000000000000"}});
       },
       {{3, "65", 29, 17}, {4, "66", 41, 22}}},
      {"model outside its values is only a warning",
       [] {
         // 99 is outside entry 30's values but raises only a warning, while the blank model below
         // is 52.
         return One({{2, 72, "99"}});
       },
       {}},
      {"model blank still records a rejection",
       [] {
         return One({{2, 72, "  "}});
       },
       {{3, "65", 30, 52}}},
      {"fiscal document of zeros is only a warning",
       [] {
         // Zeros here give only a warning, unlike the operation's postal code, where zeros are 17.
         return One({{2, 74, "0000000000"}});
       },
       {}},
      {"fiscal document with a letter",
       [] {
         // A letter in the fiscal document number is 52.
         return One({{2, 74, "000000000A"}});
       },
       {{3, "65", 31, 52}}},
      {"operation postal code of zeros",
       [] {
         return One({{2, 84, "00000000"}});
       },
       {{3, "65", 32, 17}}},
      {"operation postal code with a blank",
       [] {
         return One({{2, 84, "0100100 "}});
       },
       {{3, "65", 32, 52}}},
      {"point of sale after a blank",
       [] {
         return One({{2, 92, " PDV0001"}});
       },
       {{3, "65", 33, 43}}},
      {"blanks field holding text",
       [] {
         // The Brancos field holding text raises nothing that is stored.
         return One({{2, 100, "XXXX"}});
       },
       {}},
      {"blanks field holding text after a blank",
       [] {
         return One({{2, 100, " X"}});
       },
       {}},
      {"fields fail in entry order",
       [] {
         // Edits in falling column order; the critiques come out by entry: 24, 28, 32.
         return One({{2, 84, "00000000"}, {2, 58, "6"}, {2, 17, " 1"}});
       },
       {{3, "65", 24, 43}, {3, "65", 28, 38}, {3, "65", 32, 17}}},
      // State and municipality of a later record 65 (the first one's state is the file's).
      {"state in lower case",
       [] {
         // A later 65 compares its state regardless of case; the first 65 in lower case is
         // refused, see HeaderRefusalTest.
         return Valid({{3, 104, "sp"}});
       },
       {}},
      {"second state",
       [] {
         // The second 65 of another state is 45 and is left out of the debit sum, so the 66 gets
         // 22 on its debit, entry 42.
         return Valid({{3, 104, "RJ"}});
       },
       {{4, "65", 35, 45}, {5, "66", 42, 22}}},
      {"municipality of six digits and a blank",
       [] {
         // A municipality that is filled but not seven digits long is 49.
         return Valid({{3, 106, "355030 "}});
       },
       {{4, "65", 36, 49}, {5, "66", 42, 22}}},
      {"municipality of a blank and six digits",
       [] {
         return Valid({{3, 106, " 355030"}});
       },
       {{4, "65", 36, 49}, {5, "66", 42, 22}}},
      {"municipality of seven letters",
       [] {
         // Seven characters that are not digits give 51.
         return Valid({{3, 106, "ABCDEFG"}});
       },
       {{4, "65", 36, 51}, {5, "66", 42, 22}}},
      {"municipality of six digits and a letter",
       [] {
         return Valid({{3, 106, "355030A"}});
       },
       {{4, "65", 36, 51}, {5, "66", 42, 22}}},
      {"municipality not in the registry",
       [] {
         // Seven digits missing from the municipality registry give 38.
         return Valid({{3, 106, "1234567"}});
       },
       {{4, "65", 36, 38}, {5, "66", 42, 22}}},
      {"municipality 0000001",
       [] {
         return Valid({{3, 106, "0000001"}});
       },
       {{4, "65", 36, 38}, {5, "66", 42, 22}}},
      {"municipality 0000000",
       [] {
         // 0000000 and blanks count as not informed and raise nothing, while 0000001 is looked up
         // and fails.
         return Valid({{3, 106, "0000000"}});
       },
       {}},
      {"municipality blank",
       [] {
         return Valid({{3, 106, "       "}});
       },
       {}},
      {"municipality of another state",
       [] {
         // A municipality code of another state is not compared with the record's state.
         return Valid({{3, 106, "2927408"}});
       },
       {}},
      {"state and municipality both told",
       [] {
         return Valid({{3, 104, "RJ"}, {3, 106, "355030 "}});
       },
       {{4, "65", 35, 45}, {4, "65", 36, 49}, {5, "66", 42, 22}}},
      {"municipality and amount both told",
       [] {
         // The municipality's critique comes before the amount's although entry 36 follows 29, so
         // critiques of one line are not always in entry order.
         return Valid({{3, 106, "ABCDEFG"}, {3, 59, "00000000200,0"}});
       },
       {{4, "65", 36, 51}, {4, "65", 29, 37}, {5, "66", 42, 22}}},
      // Record 65 rules.
      {"business is the declarant",
       [] {
         // The business has the declarant's CNPJ: 14 on both 65s; the 66 carries the same CNPJ and
         // raises nothing.
         return Valid({{2, 3, kDeclarantCnpj}, {3, 3, kDeclarantCnpj}, {4, 3, kDeclarantCnpj}});
       },
       {{3, "65", 23, 14}, {4, "65", 23, 14}}},
      {"registration is the declarant's",
       [] {
         // Both 65s carry the declarant's registration, 15.
         return Valid({{2, 17, kDeclarantIe}, {3, 17, kDeclarantIe}});
       },
       {{3, "65", 24, 15}, {4, "65", 24, 15}}},
      {"operation before the period",
       [] {
         // The credit falls in December 2025, outside the period (16); it is not summed, so the
         // 66's credit is 22, and 202512 is left unmatched on the 90's line.
         return Valid({{2, 31, "20251231"}});
       },
       {{3, "65", 25, 16}, {5, "66", 41, 22}, {6, "90", 0, 53, "202512"}}},
      {"operation after the period",
       [] {
         // The debit falls in February, outside the period, so the 66's debit is 22 and 202602 is
         // left unmatched.
         return Valid({{3, 31, "20260201"}});
       },
       {{4, "65", 25, 16}, {5, "66", 42, 22}, {6, "90", 0, 53, "202602"}}},
      {"operations on the period's first and last day",
       [] {
         // The period's first and last days both count as inside it.
         return Valid({{2, 31, "20260101"}, {3, 31, "20260131"}});
       },
       {}},
      {"65 of a smaller business",
       [] {
         // A 65 whose business sorts below the previous 65's is 10 with no field named, and its
         // debit is left out of the sum.
         return Valid({{3, 3, kOtherCnpj}});
       },
       {{4, "65", 0, 10}, {5, "66", 42, 22}}},
      {"65 of the same business with a smaller registration",
       [] {
         // The same business with registration 1111 after 2222 is also 10.
         return Valid({{2, 17, "2222"}, {3, 17, "1111"}});
       },
       {{4, "65", 0, 10}, {5, "66", 42, 22}}},
      {"65 of the same business with a greater registration shares its months",
       [] {
         // A greater registration keeps the order, and the second 65 still sums into the same 66.
         return Valid({{3, 17, "1111"}});
       },
       {}},
      {"65 of an earlier document",
       [] {
         // The second 65's document is set below the first's on the same day, 11.
         return Valid({{3, 39, Digits(122, 18)}});
       },
       {{4, "65", 0, 11}, {5, "66", 42, 22}}},
      {"65 of an earlier day",
       [] {
         // An earlier day than the previous 65 is also 11.
         return Valid({{3, 31, "20260114"}});
       },
       {{4, "65", 0, 11}, {5, "66", 42, 22}}},
      {"65 of the same day and document",
       [] {
         // The same day and the same document number as the first 65 raise nothing, and both
         // amounts are summed.
         return Valid({{3, 39, Digits(123, 18)}});
       },
       {}},
      {"65 after the 66 of its business", [] { return ValidPlus({R65("20260120", 125)}); }, {{6, "65", 0, 12}}},
      {"65 of a smaller business after a 66",
       [] { return ValidPlus({R65("20260120", 125, '1', 5, kOtherCnpj)}); },
       {{6, "65", 0, 12}}},
      {"65 of a new business after a 66 opens its own group",
       [] {
         // A third business after the 66 opens its own group, closed by its own 66.
         return ValidPlus({R65("20260120", 1, '1', 5, kThird), R66("202601", 5, 0, kThird)});
       },
       {}},
      {"65 of a new business after a 66 is checked at the totals",
       [] { return ValidPlus({R65("20260120", 1, '1', 5, kThird)}); },
       {{7, "90", 0, 53, "202601"}}},
      {"65 of a new business closes the group before it",
       [] {
         return Totalled({R10(), R11(), R65(), R65("20260120", 1, '1', 5, kThird), R66("202601", 5, 0, kThird)});
       },
       {{4, "65", 0, 53, "202601"}}},
      {"unknown line before a 65",
       [] {
         std::vector<std::string> l = ValidLines();
         // An unknown line at index 3 is 34; the 65 after it is out of order (13), so is the 66
         // (26), and January is left unmatched.
         l.insert(l.begin() + 3, Rec("XX"));
         return Totalled(l);
       },
       {{4, "XX", 0, 34}, {5, "65", 0, 13}, {6, "66", 0, 26}, {7, "90", 0, 53, "202601"}}},
      {"65 after a short 65",
       [] {
         QemFile f = Valid();
         // One character short, the first 65 is 1 and is not summed, so the credit disagrees on
         // the 66.
         f.lines[2].pop_back();
         return f;
       },
       {{3, "65", 0, 1}, {5, "66", 41, 22}}},
      {"equal records 65 are both summed",
       [] {
         std::vector<std::string> l = ValidLines();
         // An equal 65 is not a duplicate: both are summed, so the credit is twice the 66's.
         l.insert(l.begin() + 3, R65());
         return Totalled(l);
       },
       {{6, "66", 41, 22}}},
  };
}

std::vector<Case> TotalCases() {
  return {
      // Record 66.
      {"66 of another business than its 65s",
       [] {
         // A 66 of another business is 19, and the business's 202601 stays unmatched.
         return Valid({{4, 3, kOtherCnpj}});
       },
       {{5, "66", 0, 19}, {6, "90", 0, 53, "202601"}}},
      {"period month 13",
       [] {
         // Month 13 is not a real period, 20.
         return Valid({{4, 31, "202613"}});
       },
       {{5, "66", 40, 20}, {6, "90", 0, 53, "202601"}}},
      {"period of 1899",
       [] {
         // 1899 is refused as a period, 20.
         return Valid({{4, 31, "189912"}});
       },
       {{5, "66", 40, 20}, {6, "90", 0, 53, "202601"}}},
      {"period with letters",
       [] {
         return Valid({{4, 31, "2026AB"}});
       },
       {{5, "66", 40, 20}, {6, "90", 0, 53, "202601"}}},
      {"period after the file's",
       [] {
         // A real month outside the file's period is 21, and January is left without a 66.
         return Valid({{4, 31, "202602"}});
       },
       {{5, "66", 40, 21}, {6, "90", 0, 53, "202601"}}},
      {"period before the file's",
       [] {
         return Valid({{4, 31, "202512"}});
       },
       {{5, "66", 40, 21}, {6, "90", 0, 53, "202601"}}},
      {"credit off by one",
       [] {
         // The credit is written as 18 digits, one over the summed 10000, so 22 on entry 41.
         return Valid({{4, 37, Digits(10001, 18)}});
       },
       {{5, "66", 41, 22}}},
      {"debit off by one",
       [] {
         return Valid({{4, 55, Digits(19999, 18)}});
       },
       {{5, "66", 42, 22}}},
      {"credit and debit swapped",
       [] {
         // Swapped amounts disagree on both credit and debit.
         return Valid({{4, 37, Digits(20000, 18)}, {4, 55, Digits(10000, 18)}});
       },
       {{5, "66", 41, 22}, {5, "66", 42, 22}}},
      {"debit for a month without 65s, after a 65",
       [] {
         // R10Feb stretches the period to 28 February; February has no 65s, so a nonzero debit
         // there is 23, and January is left unmatched.
         return Totalled({R10Feb(), R11(), R65(), R66("202602", 0, 5)});
       },
       {{4, "66", 40, 23}, {5, "90", 0, 53, "202601"}}},
      {"credit for a month without 65s, after a 65",
       [] {
         return Totalled({R10Feb(), R11(), R65(), R66("202602", 5, 0)});
       },
       {{4, "66", 40, 23}, {5, "90", 0, 53, "202601"}}},
      {"zero amounts for a month without 65s, after a 65",
       [] {
         // Zero amounts for a month without 65s raise nothing on the 66.
         return Totalled({R10Feb(), R11(), R65(), R66("202602", 0, 0)});
       },
       {{5, "90", 0, 53, "202601"}}},
      {"debit for a month without 65s, after a 66",
       [] {
         // After the business's January 66, a nonzero February amount is still 23.
         return Totalled({R10Feb(), R11(), R65(), R66("202601", 10000, 0), R66("202602", 0, 5)});
       },
       {{5, "66", 40, 23}}},
      {"zero amounts for a month without 65s, after a 66",
       [] {
         return Totalled({R10Feb(), R11(), R65(), R66("202601", 10000, 0), R66("202602", 0, 0)});
       },
       {}},
      {"debit of a business without 65s", [] { return ValidPlus({R66("202601", 0, 5, kThird)}); }, {{6, "66", 40, 23}}},
      {"credit of a business without 65s",
       [] { return ValidPlus({R66("202601", 5, 0, kThird)}); },
       {{6, "66", 40, 23}}},
      {"zero amounts of a business without 65s", [] { return ValidPlus({R66("202601", 0, 0, kThird)}); }, {}},
      {"business without 65s, period month 13",
       [] { return ValidPlus({R66("202613", 0, 5, kThird)}); },
       {{6, "66", 40, 20}}},
      {"business without 65s, period outside the file's",
       [] { return ValidPlus({R66("202602", 0, 5, kThird)}); },
       {{6, "66", 40, 21}}},
      {"business without 65s, period month 00",
       [] { return ValidPlus({R66("202600", 0, 5, kThird)}); },
       {{6, "66", 40, 20}}},
      {"business without 65s, period of 1899",
       [] { return ValidPlus({R66("189912", 0, 5, kThird)}); },
       {{6, "66", 40, 20}}},
      {"business without 65s, period of 1900, a real month",
       [] { return ValidPlus({R66("190001", 0, 5, kThird)}); },
       {{6, "66", 40, 21}}},
      {"66 of a business without 65s right after a 65",
       [] {
         // Right after a 65, a 66 of a business with no 65s is 19, and January stays unmatched.
         return Totalled({R10(), R11(), R65(), R66("202601", 0, 0, kThird)});
       },
       {{4, "66", 0, 19}, {5, "90", 0, 53, "202601"}}},
      {"66 after the group's last 66 closes it",
       [] {
         // The second 65 is February's, and the 66 for February never comes: the third business's
         // 66 closes the group and 202602 is reported on its line.
         return Totalled({R10Feb(), R11(), R65(), R65("20260210", 2, '1', 7), R66("202601", 10000, 0),
                          R66("202601", 0, 0, kThird)});
       },
       {{6, "66", 0, 53, "202602"}}},
      {"equal records 66", [] { return ValidPlus({R66()}); }, {{6, "66", 0, 42}}},
      {"66 of the same period", [] { return ValidPlus({R66("202601", 0, 0)}); }, {{6, "66", 40, 25}}},
      {"66 of an earlier period",
       [] {
         // Periods must not go down within a business: 202601 after 202602 is 46, and January is
         // left unmatched.
         return Totalled(
             {R10Feb(), R11(), R65(), R65("20260210", 2, '1', 7), R66("202602", 7, 0), R66("202601", 10000, 0)});
       },
       {{6, "66", 40, 46}, {7, "90", 0, 53, "202601"}}},
      {"66 of a smaller business after a 66",
       [] { return ValidPlus({R66("202601", 0, 0, kOtherCnpj)}); },
       {{6, "66", 0, 24}}},
      {"66 after a second record 10",
       [] {
         // The second 10 is 2, and the 66 after it is out of order, 26.
         return ValidPlus({With(R10(), 31, "OUTRA"), R66("202601", 0, 0)});
       },
       {{6, "10", 0, 2}, {7, "66", 0, 26}}},
      {"66 registration filled",
       [] {
         // A 66's registration must be blank, 47.
         return Valid({{4, 17, "123"}});
       },
       {{5, "66", 39, 47}}},
      {"66 registration after a blank",
       [] {
         // A leading blank adds 43 ahead of the 47.
         return Valid({{4, 17, " 123"}});
       },
       {{5, "66", 39, 43}, {5, "66", 39, 47}}},
      {"short 66",
       [] {
         QemFile f = Valid();
         // One character too many is 1, and January is left unmatched.
         f.lines[4] += "X";
         return f;
       },
       {{5, "66", 0, 1}, {6, "90", 0, 53, "202601"}}},
      // Right after record 11 (the 90 before it is no previous line).
      {"debit right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         f.lines.push_back(R66("202601", 0, 5));
         return f;
       },
       {{3, "90", 0, 28}, {4, "66", 40, 18}}},
      {"credit right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         f.lines.push_back(R66("202601", 5, 0));
         return f;
       },
       {{3, "90", 0, 28}, {4, "66", 40, 18}}},
      {"zero amounts right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         // Zero amounts raise nothing on the 66 here; only the 28 remains.
         f.lines.push_back(R66("202601", 0, 0));
         return f;
       },
       {{3, "90", 0, 28}}},
      {"period with a blank right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         f.lines.push_back(R66("2026 1", 0, 0));
         // A blank in the period is 52, the padding rule, rather than 20.
         return f;
       },
       {{3, "90", 0, 28}, {4, "66", 40, 52}}},
      {"credit with blanks right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         // Seventeen blanks over the credit leave one digit at the right, which is still 52.
         f.lines.push_back(With(R66("202601", 0, 0), 37, std::string(17, ' ')));
         return f;
       },
       {{3, "90", 0, 28}, {4, "66", 41, 52}}},
      {"debit with blanks right after record 11",
       [] {
         QemFile f = Totalled({R10(), R11()});
         f.lines.push_back(With(R66("202601", 0, 0), 55, std::string(17, ' ')));
         return f;
       },
       {{3, "90", 0, 28}, {4, "66", 42, 52}}},
      // Record 90.
      {"totals of another declarant",
       [] {
         QemFile f = Valid();
         // lines[5] is the 90; another CNPJ there is 29 on entry 44.
         f.lines[5] = With(f.lines[5], 3, kOtherCnpj);
         return f;
       },
       {{6, "90", 44, 29}}},
      {"totals of another registration",
       [] {
         QemFile f = Valid();
         // Another registration in the 90 is 30 on entry 45.
         f.lines[5] = With(f.lines[5], 17, "110042490115");
         return f;
       },
       {{6, "90", 45, 30}}},
      {"totals of another declarant and registration",
       [] {
         QemFile f = Valid();
         // A blank registration also differs from the declarant's, so both 29 and 30.
         f.lines[5] = With(With(f.lines[5], 3, kOtherCnpj), 17, kBlank14);
         return f;
       },
       {{6, "90", 44, 29}, {6, "90", 45, 30}}},
      {"count of 65s",
       [] {
         QemFile f = Valid();
         // The 90 counts one 65 against the two read, 31.
         f.lines[5] = With(f.lines[5], 33, "00000001");
         return f;
       },
       {{6, "90", 47, 31}}},
      {"count of 66s",
       [] {
         QemFile f = Valid();
         // The 90 counts two 66s against the one read, 32.
         f.lines[5] = With(f.lines[5], 43, "00000002");
         return f;
       },
       {{6, "90", 49, 32}}},
      {"count of lines",
       [] {
         QemFile f = Valid();
         // The 90 counts five lines against six, 33.
         f.lines[5] = With(f.lines[5], 53, "00000005");
         return f;
       },
       {{6, "90", 51, 33}}},
      {"counts with blanks",
       [] {
         QemFile f = Valid();
         // Counts right-aligned with blanks are 52 and are not compared with the lines read.
         f.lines[5] = With(With(With(f.lines[5], 33, "       2"), 43, "      01"), 53, "     006");
         return f;
       },
       {{6, "90", 47, 52}, {6, "90", 49, 52}, {6, "90", 51, 52}}},
      {"code before the 65 count",
       [] {
         QemFile f = Valid();
         // Each fixed code of the 90 ("65", "66", "99", and "1" at column 126) is 36 when changed.
         f.lines[5] = With(f.lines[5], 31, "56");
         return f;
       },
       {{6, "90", 46, 36}}},
      {"code before the 66 count",
       [] {
         QemFile f = Valid();
         f.lines[5] = With(f.lines[5], 41, "65");
         return f;
       },
       {{6, "90", 48, 36}}},
      {"grand total code",
       [] {
         QemFile f = Valid();
         f.lines[5] = With(f.lines[5], 51, "98");
         return f;
       },
       {{6, "90", 50, 36}}},
      {"last column",
       [] {
         QemFile f = Valid();
         f.lines[5] = With(f.lines[5], 126, "2");
         return f;
       },
       {{6, "90", 52, 36}}},
      {"columns no field covers",
       [] {
         QemFile f = Valid();
         // Columns 61 to 125 belong to no entry, so text there passes.
         f.lines[5] = With(f.lines[5], 61, "XYZ");
         return f;
       },
       {}},
      {"short totals",
       [] {
         QemFile f = Valid();
         // A short 90 is 1 and raises nothing else.
         f.lines[5].pop_back();
         return f;
       },
       {{6, "90", 0, 1}}},
      {"short totals right after a 65 close the group only",
       [] {
         QemFile f = Totalled({R10(), R11(), R65()});
         // The short 90 still closes the open group of the 65, so 202601 is reported on its line.
         f.lines[3].pop_back();
         return f;
       },
       {{4, "90", 0, 53, "202601"}}},
      {"wrong totals right after a 65 close the group only",
       [] {
         QemFile f = Totalled({R10(), R11(), R65(), R66("202601", 10000, 0), R65("20260120", 1, '1', 5, kThird)});
         // With a third business's group open, the 90 with another CNPJ only closes that group;
         // its own field critiques are not raised.
         f.lines[5] = With(f.lines[5], 3, kOtherCnpj);
         return f;
       },
       {{6, "90", 0, 53, "202601"}}},
      {"totals not last",
       [] {
         QemFile f = Valid();
         // A comment line after the 90 makes it not last, 28, and raises nothing itself.
         f.lines.push_back(";fim");
         return f;
       },
       {{6, "90", 0, 28}}},
      {"two equal totals",
       [] {
         QemFile f = Valid();
         // The first 90 is not last (28), and its copy is a second 90 (27).
         f.lines.push_back(f.lines[5]);
         return f;
       },
       {{6, "90", 0, 28}, {7, "90", 0, 27}}},
      {"no totals",
       [] {
         QemFile f = Valid();
         // With no 90, 35 goes on the last line read, with a blank type.
         f.lines.pop_back();
         return f;
       },
       {{5, "  ", 0, 35}}},
      // Lines of no known type, and comment lines.
      {"repeated unknown lines",
       [] {
         // The repeated unknown line is 42 instead of a second 34.
         return ValidPlus({"XX", "XX"});
       },
       {{6, "XX", 0, 34}, {7, "XX", 0, 42}}},
      {"empty line", [] { return ValidPlus({""}); }, {{6, "  ", 0, 34}}},
      // Lines longer than the pass keeps whole are still compared whole.
      {"repeated lines longer than kept",
       [] {
         // 70000 columns; the duplicate check compares the whole lines, so equal ones give 42.
         return ValidPlus({Rec("XX").Put(70000, "Z"), Rec("XX").Put(70000, "Z")});
       },
       {{6, "XX", 0, 34}, {7, "XX", 0, 42}}},
      {"long lines differing past what is kept",
       [] {
         return ValidPlus({Rec("XX").Put(70000, "Z"), Rec("XX").Put(70000, "Y")});
       },
       {{6, "XX", 0, 34}, {7, "XX", 0, 34}}},
      {"long lines differing in length only",
       [] {
         return ValidPlus({Rec("XX").Put(70000, " "), Rec("XX").Put(70001, " ")});
       },
       {{6, "XX", 0, 34}, {7, "XX", 0, 34}}},
      {"comment lines count",
       [] {
         std::vector<std::string> l = ValidLines();
         l.insert(l.begin() + 3, ";comentario");
         l[5] = With(l[5], 17, "123");
         return Totalled(l);
       },
       {{6, "66", 39, 47}}},
  };
}

std::vector<Case> AllCases() {
  std::vector<Case> all;
  // The four lists run as one suite, in this order.
  for (auto part : {HeaderCases(), HeaderRuleCases(), OperationCases(), TotalCases()})
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Tells from a case's wants whether the run stopped at the header check.
bool HeaderFieldCritique(const Want& w) {
  // The pass raises only 3-7 on record 10 and 9 on record 11; anything else
  // on lines 1 and 2 comes from the header check, which stops the run.
  return w.line <= 2 && !(w.message >= 3 && w.message <= 7) && w.message != 9;
}

// gaResumo as the summary must count the file: three counters per type 10,
// 11, 65, 66, 90 (warned, rejected, read). Each line with critiques counts
// once, for the type of its last critique.
std::array<int32_t, 15> ExpectedResumo(const QemFile& f, const std::vector<Want>& want) {
  std::array<int32_t, 15> r{};
  const std::string codes[5] = {"10", "11", "65", "66", "90"};
  auto slot = [&](const std::string& tr) {
    for (int t = 0; t < 5; ++t)
      if (codes[t] == tr) return t;
    return -1;
  };
  bool header = false;
  for (const Want& w : want) header = header || HeaderFieldCritique(w);
  // A header refusal reads only records 10 and 11: a read counter of 1 for each and 0 for the
  // rest.
  if (header) {
    r[3 * 0 + 2] = r[3 * 1 + 2] = 1;
  } else {
    // Otherwise each line whose first two characters are a known type counts as read; comment and
    // unknown lines do not.
    for (const std::string& l : f.lines)
      if (int t = slot(l.substr(0, std::min<size_t>(2, l.size()))); t >= 0) ++r[3 * t + 2];
  }
  for (size_t k = 0; k < want.size(); ++k) {
    // Relies on each line's wants being adjacent; only the last one on a line counts, so a line
    // with several critiques counts once, for that critique's type.
    if (k + 1 < want.size() && want[k + 1].line == want[k].line) continue;
    if (int t = slot(want[k].tr); t >= 0) ++r[3 * t + 1];
  }
  return r;
}

class CritiqueRulesTest : public ValidationTest, public ::testing::WithParamInterface<Case> {};

TEST_P(CritiqueRulesTest, CritiquesViewsCountersAndVerdict) {
  const Case& c = GetParam();
  const QemFile f = c.file();
  // Validate returns whether the file was accepted.
  const bool accepted = Validate(f.Bytes());

  std::vector<std::string> want;
  for (const Want& w : c.want) want.push_back(Expected(w));
  EXPECT_EQ(Shown(*session), want);

  // Accepted exactly when no critique is expected.
  EXPECT_EQ(accepted, c.want.empty());
  // The stored count equals the rejection count, since no case comes near the storage cap.
  EXPECT_EQ(session->critiques.QtdRejeicoes(), static_cast<int32_t>(c.want.size()));
  EXPECT_EQ(mainwindow::ChooseVerdict(session->critiques.QtdRejeicoes(), session->critiques.QtdAdvertencias()).lblMsg,
            c.want.empty() ? "ARQUIVO ACEITO" : "ARQUIVO REJEITADO");
  // Summary counters as ExpectedResumo derives them from the file and the wants.
  EXPECT_EQ(session->critiques.gaResumo, ExpectedResumo(f, c.want));

  bool header = false;
  for (const Want& w : c.want) header = header || HeaderFieldCritique(w);
  std::vector<std::string> prompts;
  // A header refusal shows exactly this prompt; the other cases expect none.
  if (header) {
    prompts.push_back(
        "TR10/TR11 Inválido: Registro Tipo 10 e/ou Tipo 11 com problema! A validação não pôde prosseguir. Verifique "
        "as inconsistências e processe o arquivo novamente!");
  }
  EXPECT_EQ(PromptTexts(env.prompts), prompts);
}

INSTANTIATE_TEST_SUITE_P(Files, CritiqueRulesTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
  std::string n;
  // gtest names take only letters, digits and underscores, so every other character becomes "_".
  for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// Every message of the layouts that a data file can bring about is among the
// cases above; those that no rule raises (0, 41, 44, 48, 50) are not.
TEST(CritiqueRulesCoverage, EveryReachableMessageHasACase) {
  std::set<int> seen;
  for (const Case& c : AllCases())
    for (const Want& w : c.want) seen.insert(std::min<int>(w.message, 53));
  std::set<int> want;
  for (int n = 1; n <= 53; ++n)
    if (n != 41 && n != 44 && n != 48 && n != 50) want.insert(n);
  EXPECT_EQ(seen, want);
}

// ---- the header check's refusals: prompts and counters ------------------------------

struct Refusal {
  const char* name;
  std::function<QemFile()> file;
  std::vector<std::string> prompts;  // "title: text"
  // The summary counters after the refusal, as in gaResumo.
  std::array<int32_t, 15> resumo;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

const std::string kFirstUf =
    "TR10/TR11 Inválido: Primeiro registro tipo 65 com UF inválida! A validação não pôde prosseguir. Verifique as "
    "inconsistências e processe o arquivo novamente!";
const std::string kBahia = "Tessivar: Finalidade 4 é válida apenas para a Bahia";
const std::string kRn = "Tessivar: UF=RN aceita apenas finalidade 1 e 2";
// Read counters of 10, 11 and a first 65.
constexpr std::array<int32_t, 15> kRead65 = {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0};

class HeaderRefusalTest : public ValidationTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(HeaderRefusalTest, PromptsCountersAndNoCritique) {
  const Refusal& c = GetParam();
  const bool accepted = Validate(c.file().Bytes());
  // Accepted exactly when no refusal prompt is shown.
  EXPECT_EQ(accepted, c.prompts.empty());
  EXPECT_EQ(PromptTexts(env.prompts), c.prompts);
  EXPECT_EQ(session->critiques.gaResumo, c.resumo);
  // A refusal leaves no critique stored.
  EXPECT_EQ(session->critiques.GetQtdCriticas(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderRefusalTest,
    ::testing::Values(Refusal{"first_65_of_no_state",
                              [] {
                                // The first 65's state becomes the file's; XX is refused.
                                return Valid({{2, 104, "XX"}});
                              },
                              {kFirstUf},
                              kRead65},
                      Refusal{"first_65_state_in_lower_case",
                              [] {
                                // Lower case is refused for the first 65, though later 65s accept
                                // it.
                                return Valid({{2, 104, "sp"}, {3, 104, "sp"}});
                              },
                              {kFirstUf},
                              kRead65},
                      Refusal{"first_65_of_no_state_and_purpose_4",
                              [] {
                                // Both refusals are shown, the state's first.
                                return Valid({{0, 126, "4"}, {2, 104, "XX"}});
                              },
                              {kFirstUf, kBahia},
                              kRead65},
                      Refusal{"purpose_4_outside_bahia",
                              [] {
                                // Purpose 4 with the state SP is refused.
                                return Valid({{0, 126, "4"}});
                              },
                              {kBahia},
                              kRead65},
                      Refusal{"purpose_3_in_rio_grande_do_norte",
                              [] {
                                return Valid({{0, 126, "3"}, {2, 104, "RN"}, {3, 104, "RN"}});
                              },
                              {kRn},
                              kRead65},
                      Refusal{"purpose_4_in_rio_grande_do_norte",
                              [] {
                                return Valid({{0, 126, "4"}, {2, 104, "RN"}, {3, 104, "RN"}});
                              },
                              {kRn},
                              kRead65},
                      Refusal{"purpose_2_in_rio_grande_do_norte",
                              [] {
                                // RN with purpose 2 passes, and the whole file is counted as read.
                                return Valid({{0, 126, "2"}, {2, 104, "RN"}, {3, 104, "RN"}});
                              },
                              {},
                              {0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 1}},
                      Refusal{"purpose_4_in_bahia",
                              [] {
                                // Purpose 4 in BA passes.
                                return Valid({{0, 126, "4"}, {2, 104, "BA"}, {3, 104, "BA"}});
                              },
                              {},
                              {0, 0, 1, 0, 0, 1, 0, 0, 2, 0, 0, 1, 0, 0, 1}},
                      Refusal{"third_line_a_65_too_short_for_a_state",
                              [] {
                                // A third line holding only the type and a CNPJ has no state
                                // column, and is refused like a wrong state.
                                return Totalled({R10(), R11(), "65" + std::string(kDeclarantCnpj), R65(), R66()});
                              },
                              {kFirstUf},
                              kRead65},
                      Refusal{"third_line_a_66",
                              [] {
                                // A 66 as third line is refused; only 10 and 11 are counted as
                                // read.
                                return Totalled({R10(), R11(), R66("202601", 0, 0)});
                              },
                              {"Tessivar: O terceiro registro do arquivo deve ser TR65 ou TR90"},
                              {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                      Refusal{"third_line_a_comment",
                              [] {
                                // A comment line as third line is refused the same way.
                                return Totalled({R10(), R11(), ";x", R65(), R66("202601", 10000, 0)});
                              },
                              {"Tessivar: O terceiro registro do arquivo deve ser TR65 ou TR90"},
                              {0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a period of every month -------------------------------------------------------

// Each month of a common year, a leap year, 1900 and 2000 as a file's period:
// operations on its first and last day are accepted; a period that ends a day
// early, or an operation or a period end a day late, is told exactly.
class MonthFileTest : public ValidationTest {
 protected:
  std::vector<std::string> Check(const QemFile& f, bool accepted) {
    EXPECT_EQ(Validate(f.Bytes()), accepted);
    // Prompts are cleared so that each check starts with none shown.
    env.prompts.shown.clear();
    return Shown(*session);
  }
};

TEST_F(MonthFileTest, EveryMonthsLastDayIsInItsPeriod) {
  // February's slot is 0; its length comes from the year.
  const int kDays[13] = {0, 31, 0, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 1900 is not a leap year and 2000 is, so both century rules are covered.
  for (auto [year, february] : {std::pair{2025, 28}, std::pair{2024, 29}, std::pair{1900, 28}, std::pair{2000, 29}}) {
    for (int m = 1; m <= 12; ++m) {
      const int last = m == 2 ? february : kDays[m];
      auto text = [](const char* format, int a, int b, int c) {
        char buf[48];
        std::snprintf(buf, sizeof buf, format, a, b, c);
        return std::string(buf);
      };
      const std::string firstDay = text("%04d%02d%02d", year, m, 1), lastDay = text("%04d%02d%02d", year, m, last);
      const std::string period = firstDay.substr(0, 6);
      const std::string dayBefore = text("%04d%02d%02d", year, m, last - 1);
      // For a 31-day month last+1 is 32, a day that never exists; for February 2025 it is 29.
      const std::string dayAfter = text("%04d%02d%02d", year, m, last + 1);
      SCOPED_TRACE(lastDay);
      // For 1900-02 this gives 28, and for 2000-02 it gives 29.
      EXPECT_EQ(validation::LastDayOfMonth(MatchDateYmd(firstDay)), last);
      auto file = [&](const std::string& periodEnd, const std::string& lastOperation) {
        // The period runs from the first day to periodEnd; a credit of 300 on the first day and a
        // debit of 400 on lastOperation are matched by the 66.
        return Totalled({Rec("").Put(1, R10()).Put(108, firstDay).Put(116, periodEnd), R11(),
                         R65(firstDay, 1, '1', 300), R65(lastOperation, 2, '2', 400), R66(period, 300, 400)});
      };
      EXPECT_EQ(Check(file(lastDay, lastDay), true), std::vector<std::string>{});
      // A period ending a day early is 5 on its end, and the last operation falls outside it, 16.
      EXPECT_EQ(Check(file(dayBefore, lastDay), false),
                (std::vector<std::string>{Expected({1, "10", 10, 5}), Expected({4, "65", 25, 16})}));
      // The day after the last is not a date: 39 on the period's end.
      EXPECT_EQ(Check(file(dayAfter, lastDay), false), std::vector<std::string>{Expected({1, "10", 10, 39})});
      // An operation dated a day late is 39 alone; the 66's totals still agree.
      EXPECT_EQ(Check(file(lastDay, dayAfter), false), std::vector<std::string>{Expected({4, "65", 25, 39})});
    }
  }
}

// ---- the pass over lines the header check never lets through ----------------------

class PassOnlyTest : public ValidationTest {
 protected:
  // The pass alone over `lines`, told the file has `total` lines (its own
  // count when negative).
  std::vector<std::string> Pass(const std::vector<std::string>& lines, int32_t total = -1) {
    std::string bytes;
    for (const std::string& l : lines) bytes += l + "\r\n";
    path = dir.File("p.txt");
    WriteFileBytes(path, bytes);
    session->file.gsArquivoAtual = path;
    // Set as the header check would leave them, since Pass goes straight to the pass.
    session->file.gtRegistro10.Assign(R10().str());
    session->file.gtRegistro11.Assign(lines.size() > 1 && lines[1].compare(0, 2, "11") == 0 ? lines[1]
                                                                                            : std::string(R11()));
    // The file's state is SP, as a first 65 of SP would make it.
    session->file.gsUF[0] = 'S';
    session->file.gsUF[1] = 'P';
    // lTotalLinhas is the count the progress percentage is taken against.
    session->lTotalLinhas = total < 0 ? static_cast<int32_t>(lines.size()) : total;
    // Clears the previous run's critiques and counters, since one test may call Pass several
    // times.
    session->critiques.SetQtdCriticas(0);
    session->critiques.ClearResumo();
    validation::ValidaRegs(*session, path);
    return Shown(*session);
  }
};

TEST_F(PassOnlyTest, FirstOperationRightAfterRecord10) {
  // A 65 right after the 10, with no 11, raises nothing.
  EXPECT_EQ(Pass({R10(), R65(), R66("202601", 10000, 0), R90(1, 1, 4)}), std::vector<std::string>{});
}

TEST_F(PassOnlyTest, Record11ThatFailsItsFieldsGetsNoNumberRule) {
  const std::string r11 = With(With(R11(), 37, "00000"), 3, std::string(34, ' '));
  // Record 11 fails its street (blank, 17), so the number rule is not run and there is no 9 for
  // the zero number.
  EXPECT_EQ(Pass({R10(), r11, R65(), R66("202601", 10000, 0), R90(1, 1, 5)}),
            (std::vector<std::string>{Expected({2, "11", 15, 17})}));
}

// The progress every 775 lines, comment lines included, held at 100 when the
// line count given is smaller than the lines read, and 100 with no count.
TEST_F(PassOnlyTest, ProgressIsHeldAt100) {
  struct Bar : validation::RunView {
    std::vector<int> percents;
    void SetLineProgress(int p) override { percents.push_back(p); }
  };
  std::vector<std::string> lines = {R10(), R11()};
  lines.resize(1550, ";");
  // With 1000 lines given, 775 is 77.5 percent, shown as 78, and 1550 is held at 100; with 2000 it
  // is 39 and 78; a count of 0 gives 100 twice.
  for (auto [total, want] : {std::pair{1000, std::vector<int>{78, 100}}, std::pair{0, std::vector<int>{100, 100}},
                             std::pair{2000, std::vector<int>{39, 78}}}) {
    Bar bar;
    validation::ScopedRunView attached(*session, bar);
    EXPECT_EQ(Pass(lines, total), std::vector<std::string>{Expected({1550, "  ", 0, 35})});
    EXPECT_EQ(bar.percents, want) << total;
  }
}

TEST_F(PassOnlyTest, OperationAfterAnEmptyFirstLine) {
  EXPECT_EQ(Pass({"", R65()}), (std::vector<std::string>{Expected({1, "  ", 0, 42}), Expected({2, "65", 0, 13}),
                                                         Expected({2, "  ", 0, 35})}));
}

}  // namespace
}  // namespace tessivar::testing
