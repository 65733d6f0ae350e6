// Whole-file validations: one table of files, each with the exact critique
// lines it must produce (line, record type, kind, field and message).
#include <functional>

#include "qem_builder.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

using Edit = std::function<void(QemFile&)>;

// One row of the table: `body` runs on the valid file after its last line is dropped, `post` runs
// once `AppendTotals` has added the totals line, `expected` lists the critique lines in export
// order, and `today` becomes the fake clock before validating.
struct GoldenCase {
  const char* name;
  Edit body;  // edits lines 1-5 before the record 90 is built
  Edit post;  // edits the finished file
  std::vector<std::string> expected;
  // Same default as the harness clock, months after January 2026, so the date rules only fire in
  // cases that set an earlier `today`.
  LocalDateTime today{2026, 12, 12, 10, 30, 45, 0};
};
// Cases print as their name in test listings.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

Edit Set(size_t index, size_t column, std::string text) {
  return [=](QemFile& f) { f.lines[index] = Rec("").Put(1, f.lines[index]).Put(column, text).str(); };
}
// Runs `a` then `b` on the same file; nesting two calls, as in DetailId, chains three edits.
Edit Both(Edit a, Edit b) {
  return [=](QemFile& f) {
    a(f);
    b(f);
  };
}
// In `body` the line lands before the totals that AppendTotals adds; in `post` it lands after
// them.
Edit Push(std::string line) {
  return [=](QemFile& f) { f.lines.push_back(line); };
}
Edit Insert(size_t index, std::string line) {
  return [=](QemFile& f) { f.lines.insert(f.lines.begin() + static_cast<long>(index), line); };
}
// The CNPJ/CPF of every detail record.
Edit DetailId(std::string id) { return Both(Set(2, 3, id), Both(Set(3, 3, id), Set(4, 3, id))); }

// Builds one expected export line, tab separated: line number, record type, the kind "Rejeição"
// and the message, e.g. R(1, "10", "x") gives "1\t10\tRejeição\tx".
std::string R(int line, std::string tr, std::string text) {
  return std::to_string(line) + "\t" + tr + "\tRejeição\t" + text;
}

// Message texts shared by several rows; the field name goes in front of them, as in "Fax: " +
// kNumericAlign.
const std::string kNotSummed = "Valor não confere com soma dos registros do tipo 65";
const std::string kCreditOff = "Montante de Cartão de Crédito: " + kNotSummed;
const std::string kDebitOff = "Montante de Cartão de Débito: " + kNotSummed;
const std::string kNumericAlign = "Campo numérico deve ser preenchido alinhado a direita e com zeros a esquerda.";
const std::string kCompulsory = "Conteúdo não informado para campo de informação compulsória";
const std::string kFormat = "Conteúdo não é compatível com formato do campo";
// The "no record 66" rejection is reported against the totals line, with the period written as
// year and month, e.g. "202601".
std::string Unmatched(int line, const char* period) {
  return R(line, "90", std::string("Registro tipo 66 não encontrado para o período ") + period);
}

// Judged by the indices the rows use, the valid body is record 10, record 11, two records 65 and
// one record 66 (indices 0 to 4), and the totals line becomes index 5.
std::vector<GoldenCase> Cases() {
  // Fourteen blanks, used to blank the registration field of record 10.
  std::string blank14(14, ' ');
  return {
      {"valid file", {}, {}, {}},
      // Header fields, found by the pre-validation.
      {"layout version", Set(0, 64, "03"), {}, {R(1, "10", "Versão do Layout: Conteúdo fixo diferente do esperado")}},
      {"blank fax", Set(0, 98, std::string(10, ' ')), {}, {R(1, "10", "Fax: " + kNumericAlign)}},
      {"zero CNPJ", Set(0, 3, "00000000000000"), {}, {R(1, "10", "CNPJ/MF: " + kCompulsory)}},
      {"unknown state", Set(0, 96, "XX"), {}, {R(1, "10", "Unidade da Federação: Conteúdo fora do domínio")}},
      {"blank name", Set(0, 31, std::string(33, ' ')), {}, {R(1, "10", "Nome da Administradora: " + kCompulsory)}},
      {"start date not a date",
       Set(0, 108, "20261301"),
       {},
       {R(1, "10", "Data Inicial: Conteúdo inválido (AAAAMMDD)")}},
      {"street after a blank",
       Set(1, 3, " RUA DAS FLORES"),
       {},
       {R(2, "11", "Logradouro: Campos alfanuméricos, quando preenchidos, devem ser alinhados a esquerda")}},
      {"number with blanks", Set(1, 37, "  123"), {}, {R(2, "11", "Número: " + kNumericAlign)}},
      // Record 10 and 11 rules of the pass.
      {"no number and no complement",
       Set(1, 37, "00000"),
       {},
       {R(2, "11", "Número: Conteúdo deve ser informado quando Complemento igual a branco")}},
      {"bad registration",
       Set(0, 17, "110042490115"),
       {},
       {R(1, "10", "IE: Dígito verificador inválido. A UF pode não ser compatível com a IE.")}},
      {"zero registration",
       Set(0, 17, "000000000000"),
       {},
       {R(1, "10", "IE: Dígito verificador inválido. A UF pode não ser compatível com a IE.")}},
      {"blank registration is only a warning", Set(0, 17, blank14), {}, {}},
      {"period starts on day 2",
       Set(0, 108, "20260102"),
       {},
       {R(1, "10", "Data Inicial: Dia de início de período deve ser igual a 1")}},
      {"period ends after today",
       {},
       {},
       {R(1, "10", "Data Final: Posterior a data atual")},
       {2026, 1, 20, 9, 0, 0, 0}},
      {"period ends on day 30",
       Set(0, 116, "20260130"),
       {},
       {R(1, "10", "Data Final: Dia final do período deve ser igual ao último dia do mês")}},
      {"period starts today", {}, {}, {R(1, "10", "Data Final: Posterior a data atual")}, {2026, 1, 1, 0, 0, 0, 0}},
      {"period ends today", {}, {}, {}, {2026, 1, 31, 23, 59, 59, 0}},
      {"period ends on the last day there is",
       Set(0, 116, "99991231"),
       {},
       {R(1, "10", "Data Final: Posterior a data atual")}},
      {"period starts after it ends",
       Set(0, 108, "20260201"),
       {},
       {R(1, "10", "Data Final: Anterior à data inicial do período"),
        R(3, "65", "Data da Operação: Não esta contida no período informado no registro tipo 10"),
        R(4, "65", "Data da Operação: Não esta contida no período informado no registro tipo 10"),
        R(5, "66", "Período de Referência: Não está contido no período informado no registro tipo 10"),
        Unmatched(6, "202601")}},
      {"second record 10",
       Insert(3, Rec("").Put(1, R10()).Put(31, "OUTRA").str()),
       {},
       {R(4, "10", "O Registro 10 deve ser único")}},
      {"second record 11",
       Insert(3, Rec("").Put(1, R11()).Put(87, "OUTRO").str()),
       {},
       {R(4, "11", "O Registro 11 deve ser único")}},
      // Record 65 fields.
      {"operation day 00", Set(2, 31, "20260100"), {}, {R(3, "65", "Data da Operação: Conteúdo inválido (AAAAMMDD)")}},
      {"CPF with wrong check digits",
       DetailId("   12345678900"),
       {},
       {R(3, "65", "CNPJ/CPF: Dígito verificador inválido"), R(4, "65", "CNPJ/CPF: Dígito verificador inválido"),
        R(5, "66", "CNPJ/CPF: Dígito verificador inválido")}},
      {"valid CPF", DetailId("   12345678909"), {}, {}},
      {"two blanks and twelve digits",
       DetailId("  123456789012"),
       {},
       {R(3, "65", "CNPJ/CPF: " + kFormat), R(4, "65", "CNPJ/CPF: " + kFormat), R(5, "66", "CNPJ/CPF: " + kFormat)}},
      {"blank document number is only a warning", Set(2, 39, std::string(18, ' ')), {}, {}},
      {"document number of zeros",
       Set(2, 39, std::string(18, '0')),
       {},
       {R(3, "65", "Número do Documento: " + kCompulsory)}},
      {"document number of a zero and blanks",
       Set(2, 39, "0" + std::string(17, ' ')),
       {},
       {R(3, "65", "Número do Documento: " + kCompulsory)}},
      {"document number of blanks and a zero",
       Set(2, 39, std::string(17, ' ') + "0"),
       {},
       {R(3, "65", "Número do Documento: " + kCompulsory)}},
      {"blank model still records a rejection",
       Set(2, 72, "  "),
       {},
       {R(3, "65", "Modelo de Documento Fiscal: " + kNumericAlign)}},
      {"business is the declarant",
       DetailId(kDeclarantCnpj),
       {},
       {R(3, "65", "CNPJ/CPF: Conteúdo igual ao CNPJ informado no registro tipo 10"),
        R(4, "65", "CNPJ/CPF: Conteúdo igual ao CNPJ informado no registro tipo 10")}},
      {"registration is the declarant's",
       Both(Set(2, 17, kDeclarantIe), Set(3, 17, kDeclarantIe)),
       {},
       {R(3, "65", "IE: Conteúdo igual ao IE informado no registro tipo 10"),
        R(4, "65", "IE: Conteúdo igual ao IE informado no registro tipo 10")}},
      {"operation outside the period",
       Set(2, 31, "20251231"),
       {},
       {R(3, "65", "Data da Operação: Não esta contida no período informado no registro tipo 10"),
        R(5, "66", kCreditOff), Unmatched(6, "202512")}},
      {"operations on the first and the last day of the period",
       [](QemFile& f) {
         // Replaces the whole body: the period is stretched to March 31 and one operation sits on
         // each end of it. February has neither operations nor a record 66, and no critique is
         // expected for that gap.
         f.lines = {Rec("").Put(1, R10()).Put(116, "20260331").str(),
                    R11(),
                    R65("20260101", 1, '1', 100),
                    R65("20260331", 2, '2', 200),
                    R66("202601", 100, 0),
                    R66("202603", 0, 200)};
       },
       {},
       {}},
      {"operation the day after the period",
       Set(3, 31, "20260201"),
       {},
       {R(4, "65", "Data da Operação: Não esta contida no período informado no registro tipo 10"),
        R(5, "66", kDebitOff), Unmatched(6, "202602")}},
      {"amount with a comma",
       Set(2, 59, "00000000100,0"),
       {},
       {R(3, "65", "Valor da Operação: " + kFormat), R(5, "66", kCreditOff)}},
      {"unknown municipality",
       Set(3, 106, "1234567"),
       {},
       {R(4, "65", "Municipio IBGE: Conteúdo fora do domínio"), R(5, "66", kDebitOff)}},
      {"short municipality",
       Set(3, 106, "123456 "),
       {},
       {R(4, "65", "Municipio IBGE: Qdo inf. deve ter 7 posições preenchidas."), R(5, "66", kDebitOff)}},
      {"municipality of letters",
       Set(3, 106, "ABCDEFG"),
       {},
       {R(4, "65", "Municipio IBGE: Código inválido. "), R(5, "66", kDebitOff)}},
      {"municipality of zeros", Set(3, 106, "0000000"), {}, {}},
      {"blank municipality", Set(3, 106, "       "), {}, {}},
      {"second state",
       Set(3, 104, "RJ"),
       {},
       {R(4, "65", "UF do contribuinte: Arquivo deve conter dados de uma unica UF."), R(5, "66", kDebitOff)}},
      {"state differing in its second letter",
       Set(3, 104, "SE"),
       {},
       {R(4, "65", "UF do contribuinte: Arquivo deve conter dados de uma unica UF."), R(5, "66", kDebitOff)}},
      {"state differing in its first letter",
       Set(3, 104, "AP"),
       {},
       {R(4, "65", "UF do contribuinte: Arquivo deve conter dados de uma unica UF."), R(5, "66", kDebitOff)}},
      {"short record 65",
       [](QemFile& f) { f.lines[2].pop_back(); },
       {},
       {R(3, "65", "Registro com tamanho inválido"), R(5, "66", kCreditOff)}},
      // Order of the detail records.
      {"65 of a smaller business",
       Set(3, 3, kOtherCnpj),
       {},
       {R(4, "65", "Registro 65 fora de ordem. CNPJ/CPF ou IE diferente do registro 65 anterior"),
        R(5, "66", kDebitOff)}},
      {"65 of an earlier document",
       Set(3, 39, Digits(122, 18)),
       {},
       {R(4, "65",
          "Registro 65 fora de ordem. Data da Operação e Numero da Autorização menor que o do registro 65 anterior"),
        R(5, "66", kDebitOff)}},
      {"equal records 65 are both summed", Insert(3, R65()), {}, {R(6, "66", kCreditOff)}},
      {"equal records 66", Push(R66()), {}, {R(6, "66", "Registro com conteúdo duplicado")}},
      {"65 after the 66 of its business",
       Push(R65("20260120", 125)),
       {},
       {R(6, "65", "Registro 65 fora de ordem. CNPJ/CPF menor ou igual ao registro 66 anterior")}},
      {"unknown record type",
       Insert(3, Rec("XX")),
       {},
       {R(4, "XX", "Tipo de registro desconhecido"), R(5, "65", "Registro 65 fora de ordem"),
        R(6, "66", "Registro 66 fora de ordem"), Unmatched(7, "202601")}},
      {"comment lines are counted",
       Both(Insert(3, ";comentario"), Set(5, 17, "123")),
       {},
       {R(6, "66", "IE: Campo deve ser preenchido com brancos")}},
      {"comment lines do not fool the count", Insert(3, ";" + std::string(253, 'c')), {}, {}},
      // Records 66.
      {"66 of another business",
       Set(4, 3, kOtherCnpj),
       {},
       {R(5, "66", "Registro 66 fora de ordem. CNPJ/CPF diferente do registro 65 anterior"), Unmatched(6, "202601")}},
      {"period month 13",
       Set(4, 31, "202613"),
       {},
       {R(5, "66", "Período de Referência: Conteúdo inválido (MMYYYY)"), Unmatched(6, "202601")}},
      {"period after the file's",
       Set(4, 31, "202602"),
       {},
       {R(5, "66", "Período de Referência: Não está contido no período informado no registro tipo 10"),
        Unmatched(6, "202601")}},
      {"period before the file's",
       Set(4, 31, "202512"),
       {},
       {R(5, "66", "Período de Referência: Não está contido no período informado no registro tipo 10"),
        Unmatched(6, "202601")}},
      {"credit off by one", Set(4, 37, Digits(10001, 18)), {}, {R(5, "66", kCreditOff)}},
      {"period without operations",
       Both(Set(0, 116, "20260228"), Push(R66("202602", 1, 0))),
       {},
       {R(6, "66", "Período de Referência: Registros tipo 65 não encontrados para o período de referência informado")}},
      {"empty period without operations", Both(Set(0, 116, "20260228"), Push(R66("202602", 0, 0))), {}, {}},
      {"business without operations",
       Push(R66("202601", 5, 0, "99999999000191")),
       {},
       {R(6, "66", "Período de Referência: Registros tipo 65 não encontrados para o período de referência informado")}},
      {"66 of a smaller business",
       Push(R66("202601", 0, 0, kOtherCnpj)),
       {},
       {R(6, "66", "Registro 66 fora de ordem. CNPJ/CPF menor que registro 66 anterior")}},
      {"66 of the same period",
       Push(R66("202601", 0, 0)),
       {},
       {R(6, "66", "Período de Referência: Conteúdo duplicado para mesmo CNPJ")}},
      {"66 of an earlier period",
       Push(R66("202512", 0, 0)),
       {},
       {R(6, "66",
          "Período de Referência: Registro 66 fora de ordem. Periodo referência menor que registro 66 anterior")}},
      {"66 after the header",
       [](QemFile& f) { f.lines.resize(2); },
       [](QemFile& f) { f.lines.push_back(R66("202601", 1, 0)); },
       {R(3, "90", "O Registro 90 deve ser o último registro do arquivo"),
        R(4, "66", "Período de Referência: Registros tipo 65 não encontrados para o período de referência informado")}},
      // Record 90.
      {"totals of another declarant",
       {},
       Set(5, 3, kOtherCnpj),
       {R(6, "90", "CNPJ/MF: Conteúdo difere do CNPJ informado no registro tipo 10")}},
      {"totals of another registration",
       {},
       Set(5, 17, "110042490115"),
       {R(6, "90", "IE: Conteúdo difere da IE informada no registro tipo 10")}},
      {"wrong counts",
       {},
       Both(Set(5, 33, "00000003"), Both(Set(5, 43, "00000002"), Set(5, 53, "00000007"))),
       {R(6, "90", "Total de Registros 65: Não corresponde à quantidade de registros tipo 65 lidos"),
        R(6, "90", "Total de Registros 66: Não corresponde à quantidade de registros tipo 66 lidos"),
        R(6, "90", "Total de Registros: Não corresponde à quantidade de registros encontrados no arquivo")}},
      {"grand total code", {}, Set(5, 51, "98"), {R(6, "90", "Total Geral: Conteúdo fixo diferente do esperado")}},
      {"totals not last", {}, Push(";fim"), {R(6, "90", "O Registro 90 deve ser o último registro do arquivo")}},
      {"two totals",
       {},
       [](QemFile& f) { f.lines.push_back(Rec("").Put(1, f.lines[5]).Put(61, "X").str()); },
       {R(6, "90", "O Registro 90 deve ser o último registro do arquivo"), R(7, "90", "O Registro 90 deve ser único")}},
      {"no totals", {}, [](QemFile& f) { f.lines.pop_back(); }, {R(5, "  ", "Registro do tipo 90 não encontrado")}},
      {"totals right after a 65 close the group only",
       [](QemFile& f) { f.lines.pop_back(); },
       Set(4, 33, "00000009"),
       {Unmatched(5, "202601")}},
      // Sums.
      {"two registrations of one business share its months",
       [](QemFile& f) {
         // Two registrations of one business: the January operations under 1111 and 2222 add up to
         // 100 + 50 = 150 in one record 66. The 2222 record comes after a February one of 1111 and
         // still raises no order critique.
         f.lines = {Rec("").Put(1, R10()).Put(116, "20260228").str(),
                    R11(),
                    Rec("").Put(1, R65("20260115", 1, '1', 100)).Put(17, "1111").str(),
                    Rec("").Put(1, R65("20260210", 2, '1', 200)).Put(17, "1111").str(),
                    Rec("").Put(1, R65("20260116", 3, '1', 50)).Put(17, "2222").str(),
                    R66("202601", 150, 0),
                    R66("202602", 200, 0)};
       },
       {},
       {}},
      {"largest amounts sum exactly",
       [](QemFile& f) {
         // Keeps only records 10 and 11, then adds two operations of the largest 13-digit amount.
         f.lines.resize(2);
         f.lines.push_back(R65("20260115", 1, '1', 9999999999999ull));
         f.lines.push_back(R65("20260115", 2, '1', 9999999999999ull));
         // 2 × 9999999999999 = 19999999999998 must equal the record 66 credit exactly, so the
         // summing must not lose digits at 14 digits.
         f.lines.push_back(R66("202601", 19999999999998ull, 0));
       },
       {},
       {}},
  };
}

// Harness fixture, parameterized by one table row.
class GoldenTest : public ValidationTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenTest, CritiquesAreExact) {
  const GoldenCase& c = GetParam();
  QemFile f = QemFile::Valid();
  // Drops the totals line of the valid file so `body` edits come before it and AppendTotals builds
  // it from the edited lines; edits that must outlast the counting, such as the wrong counts, go
  // in `post`.
  f.lines.pop_back();
  if (c.body) c.body(f);
  f.AppendTotals();
  if (c.post) c.post(f);
  // Set before Validate, since the date rules compare against the clock.
  env.clock.now = c.today;
  bool accepted = Validate(f.Bytes());
  // Compares text and order of every critique line, so an extra or missing critique fails the
  // case.
  EXPECT_EQ(CritiqueLines(*session), c.expected);
  // A file counts as accepted exactly when its row expects no critique line; the "only a warning"
  // rows rely on this.
  EXPECT_EQ(accepted, c.expected.empty());
}

// Test names may hold only letters, digits and '_', so every other character of the row name
// becomes '_', e.g. "period after the file's" gives "period_after_the_file_s". The cast keeps
// std::isalnum away from negative char values, such as the bytes of accented letters.
INSTANTIATE_TEST_SUITE_P(Files, GoldenTest, ::testing::ValuesIn(Cases()), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

}  // namespace
}  // namespace tessivar::testing
