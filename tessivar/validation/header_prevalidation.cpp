/*
 * Checks the start of a data file before the full validation. The first two lines must be a record
 * 10 and a record 11 of exactly 126 bytes, and both must pass the field checks. The third line
 * must be a record 90, or a record 65 that names a known state compatible with the purpose code.
 * HeaderCheck runs these checks as numbered steps in a fixed order and holds the line reader and
 * the current-file state between them; a failing step tells the user through a prompt and stops.
 * PreValida catches any Failure thrown on the way, flags the file failure and reports it with the
 * step reached.
 */
#include "validation/header_prevalidation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "codepage/windows1252.h"
#include "foundation/cnpj_cpf_checks.h"
#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/line_reader.h"
#include "foundation/services.h"
#include "validation/field_validation.h"
#include "validation/record_type.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

namespace {

// 27 two-letter codes separated by semicolons, so code k starts at offset 3k.
constexpr std::string_view kStates = "AC;AL;AM;AP;BA;CE;DF;ES;GO;MA;MG;MS;MT;PA;PB;PE;PI;PR;RJ;RN;RO;RR;RS;SC;SE;SP;TO";

bool KnownState(const char (&uf)[2]) {
  // E.g. k = 2 reads "AM" at offset 6.
  for (size_t k = 0; k < 27; ++k) {
    std::string_view entry = kStates.substr(3 * k, 2);
    if (entry[0] == uf[0] && entry[1] == uf[1]) return true;
  }
  return false;
}

// Reorders the digits of YYYYMMDD into day, month and year, separated by slashes.
std::string DateText(std::string_view aaaammdd) {
  int y, m, d;
  SplitDate(MatchDate(aaaammdd, "YYYYMMDD"), y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  return buf;
}

// A 14-digit CNPJ is shown as its root text (the first 8 digits), a slash and its branch text (the
// last 6); anything else is shown as it stands.
std::string CnpjText(std::string_view cnpj) {
  if (!IsDigits(cnpj) || cnpj.size() != 14) return FromWindows1252(cnpj);
  return CnpjRootText(cnpj.substr(0, 8)) + "/" + CnpjBranchText(cnpj.substr(8, 6));
}

// Appends the label of a known code, e.g. "2" becomes "2 - Convênio ECF 01/01"; an unknown code is
// shown unchanged.
std::string Coded(std::string_view code, std::initializer_list<std::pair<const char*, const char*>> names) {
  for (const auto& [c, name] : names)
    if (code == c) return std::string(c) + name;
  return FromWindows1252(code);
}

}  // namespace

// Columns are 1-based, as in the layout. Index 0 gets the layout version at column 64, index 1
// stays empty, and the rest follow the record's fields from the CNPJ at column 3 on.
std::array<std::string, 13> Record10Labels(std::string_view r) {
  std::array<std::string, 13> l;
  auto raw = [&](size_t start, size_t len) { return FromWindows1252(Mid(r, start, len)); };
  l[0] = raw(64, 2);
  l[2] = CnpjText(Mid(r, 3, 14));
  l[3] = raw(17, 14);
  l[4] = raw(31, 33);
  l[5] = raw(66, 30);
  l[6] = raw(96, 2);
  l[7] = raw(98, 10);
  l[8] = DateText(Mid(r, 108, 8));
  l[9] = DateText(Mid(r, 116, 8));
  l[10] = Coded(Mid(r, 124, 1), {{"2", " - Convênio ECF 01/01"}});
  l[11] = Coded(Mid(r, 125, 1), {{"4", " - Informações prestadas com autorização das empresas"},
                                 {"5", " - Informações prestadas sob intimação do fisco"}});
  // Column 126, the record's last, holds the purpose code; this label is what ThirdRecordRejected
  // tests.
  l[12] = Coded(Mid(r, 126, 1), {{"1", " - Normal"},
                                 {"2", " - Retificação total de arquivo"},
                                 {"3", " - Retificação aditiva de arquivo"},
                                 {"4", " - Retificação corretiva de arquivo"}});
  return l;
}

namespace {

// Lines 1 and 2 must be a record 10 and a record 11 of 126 characters.
struct HeaderLine {
  RecordType type;
  const char* typeTitle;
  const char* typeText;
  const char* sizeTitle;
  const char* sizeText;
};
const HeaderLine kHeader[2] = {
    {RecordType::R10, "TR10 Inválido", "A primeira linha do arquivo deve conter um registro tipo 10!",
     "Registro Tipo 10", "Registro com tamanho inválido\r\nO Registro tipo 10 deve conter 126 bytes"},
    {RecordType::R11, "TR11 Inválido", "A segunda linha do arquivo deve conter um registro tipo 11!",
     "Registro Tipo 11", "Registro com tamanho inválido\r\nO Registro tipo 11 deve conter 126 bytes"},
};
// No header line needs more than its 126 bytes: a longer one is rejected
// without reading on to its end, however far that is.
constexpr uint64_t kHeaderLimit = 126;

// One pre-validation, step by step; `step` is the failing line a failure
// reports.
class HeaderCheck {
 public:
  explicit HeaderCheck(ValidationSession& s) : s_(s), crit_(s.critiques), file_(s.file) {}

  bool Run();
  // Raised before each stage of Run, so a Failure thrown in a stage is reported with that stage's
  // number.
  int step = 10;

 private:
  // The main window is brought back from the tray first, so the prompt can be seen.
  void Message(PromptIcon icon, const std::string& title, const std::string& text) {
    s_.MainWindow().RestoreFromTray();
    Prompt(icon, title, text);
  }
  void Reset();
  bool ReadHeaderLines();
  void StampFile();
  bool HeaderRejected();
  bool ThirdRecordRejected(std::optional<RecordType> third, std::string_view row3, std::string_view purpose);
  void MarkRejected(std::optional<RecordType> third);

  ValidationSession& s_;
  CritiqueList& crit_;
  CurrentFile& file_;
  LineReader reader_;
  // Reused for every line read. Run's row3 views its text, so no further line may be read before
  // the third record has been judged.
  TextLine line_;
};

bool HeaderCheck::Run() {
  Reset();

  step = 20;
  reader_.Open(file_.gsArquivoAtual);

  step = 30;
  if (!ReadHeaderLines()) return false;

  step = 50;
  // Built from the stored record 10 that ReadHeaderLines filled; labels[12] carries the purpose
  // code on to the third-record check.
  std::array<std::string, 13> labels = Record10Labels(file_.gtRegistro10.Line());
  s_.MainWindow().ShowRecord10(labels);

  step = 60;
  StampFile();

  step = 70;
  if (HeaderRejected()) return false;

  step = 80;
  std::optional<RecordType> third;  // 65, 90, or neither
  std::string_view row3;
  // With no third line, third stays empty, which ThirdRecordRejected treats as neither 65 nor 90.
  if (reader_.Next(line_, kHeaderLimit)) {
    row3 = line_.text;
    third = RecordTypeOf(row3);
  }

  step = 90;
  const bool rejected = ThirdRecordRejected(third, row3, labels[12]);

  step = 100;
  if (!rejected) return true;
  MarkRejected(third);
  return false;
}

void HeaderCheck::Reset() {
  // The state is blanked here and set again only from a record 65.
  file_.gsUF[0] = file_.gsUF[1] = ' ';
  // A new header check starts from an empty list and zero counters, and a
  // stop left by an earlier run must not swallow its critiques.
  s_.run.bCancelado = false;
  s_.run.bInterromper = false;
  crit_.SetQtdCriticas(0);
  crit_.ClearResumo();
}

bool HeaderCheck::ReadHeaderLines() {
  int n = 0;
  // At most two lines are read. A file with fewer leaves the loop with n below 2, e.g. n = 1 for a
  // one-line file, and gets the message below.
  while (n < 2 && reader_.Next(line_, kHeaderLimit)) {
    const HeaderLine& h = kHeader[n++];
    if (RecordTypeOf(line_.text) != h.type) {
      Message(PromptIcon::Critical, h.typeTitle, h.typeText);
      return false;
    }
    if (line_.length != 126) {
      Message(PromptIcon::Critical, h.sizeTitle, h.sizeText);
      return false;
    }
    // n has already been advanced, so 1 means the first line.
    if (n == 1) {
      file_.gtRegistro10.Assign(line_.text);
    } else {
      file_.gtRegistro11.Assign(line_.text);
    }
  }
  if (n < 2) {
    Message(PromptIcon::Critical, "Arquivo Invalido", "TR10 e/ou TR11 não encontrado!");
    return false;
  }
  return true;
}

void HeaderCheck::StampFile() {
  struct stat st {};
  // A failing stat throws; PreValida catches it and reports it at step 60.
  if (::stat(file_.gsArquivoAtual.c_str(), &st) != 0) throw FailureFromErrno(errno, "PreValida");
  file_.gdtModificacao = OwnFileStampOf(st);
  file_.gdTamanhoArquivo = static_cast<double>(st.st_size);
}

// The field checks of lines 1 and 2; a rejection shows the result at once.
bool HeaderCheck::HeaderRejected() {
  // Both lines are checked whatever the first gives, so all their critiques are listed; the
  // decision then rests on the list's rejection count.
  ValidaLinha(s_, file_.gtRegistro10.Line(), RecordType::R10, 1);
  ValidaLinha(s_, file_.gtRegistro11.Line(), RecordType::R11, 2);
  if (crit_.QtdRejeicoes() == 0) return false;
  Message(PromptIcon::Critical, "TR10/TR11 Inválido",
          "Registro Tipo 10 e/ou Tipo 11 com problema! A validação não pôde prosseguir. Verifique as "
          "inconsistências e processe o arquivo novamente!");
  s_.MainWindow().VerificaOpcao();
  s_.MainWindow().SetVerdict("ARQUIVO REJEITADO", "");
  // One record of each type counts as read, so the summary reckoned next covers the two lines
  // checked.
  crit_.Lidos(RecordType::R10) = 1;
  crit_.Lidos(RecordType::R11) = 1;
  crit_.CalculaResumo();
  s_.MainWindow().MontaResultado();
  s_.MainWindow().ShowTab(MainTab::Criticas);
  return true;
}

// A record 65 must name a known state that takes the file's purpose
// (`purpose`: the label of its code); a record 90 passes as it is.
bool HeaderCheck::ThirdRecordRejected(std::optional<RecordType> third, std::string_view row3,
                                      std::string_view purpose) {
  bool rejected = false;
  if (third == RecordType::R65) {
    // Columns 104 and 105 of record 65 hold the state; a short line gives blanks.
    std::string_view uf = Mid(row3, 104, 2);
    file_.gsUF[0] = uf.size() > 0 ? uf[0] : ' ';
    file_.gsUF[1] = uf.size() > 1 ? uf[1] : ' ';
    if (!KnownState(file_.gsUF)) {
      Message(PromptIcon::Critical, "TR10/TR11 Inválido",
              "Primeiro registro tipo 65 com UF inválida! A validação não pôde prosseguir. Verifique as "
              "inconsistências e processe o arquivo novamente!");
      rejected = true;
    }
    // The purpose code as the label shows it: its first non-blank character.
    std::string_view caption = TrimSpaces(purpose);
    // fc is 0 for a blank label, which passes both purpose tests. E.g. the label "3 - Retificação
    // aditiva de arquivo" gives '3'.
    unsigned char fc = caption.empty() ? 0 : static_cast<unsigned char>(caption[0]);
    // Codes above 2 are refused for RN, and code 4 is refused for any state but BA. The first test
    // wins, so RN with code 4 gets only the RN message.
    if (fc > static_cast<unsigned char>('2') && uf == "RN") {
      Message(PromptIcon::None, kAppTitle, "UF=RN aceita apenas finalidade 1 e 2");
      rejected = true;
    } else if (fc == '4' && uf != "BA") {
      Message(PromptIcon::None, kAppTitle, "Finalidade 4 é válida apenas para a Bahia");
      rejected = true;
    }
  } else if (third != RecordType::R90) {
    Message(PromptIcon::None, kAppTitle, "O terceiro registro do arquivo deve ser TR65 ou TR90");
    rejected = true;
  }
  return rejected;
}

void HeaderCheck::MarkRejected(std::optional<RecordType> third) {
  s_.MainWindow().SetVerdict("ARQUIVO REJEITADO", "ARQUIVO REJEITADO");
  crit_.Lidos(RecordType::R10) = 1;
  crit_.Lidos(RecordType::R11) = 1;
  // Only the record actually read as the third line is counted.
  if (third == RecordType::R65) crit_.Lidos(RecordType::R65) = 1;
  if (third == RecordType::R90) crit_.Lidos(RecordType::R90) = 1;
}

}  // namespace

bool PreValida(ValidationSession& s) {
  HeaderCheck check(s);
  try {
    // A false from Run has already been told to the user.
    return check.Run();
  } catch (const Failure& f) {
    // A file that cannot be read is told to the user, naming it; the
    // program goes on.
    s.bFalhaArquivo = true;
    // check.step names the stage that threw.
    ReportFailure("frmMain", "PreValida", "gsArquivoAtual=" + s.file.gsArquivoAtual, f, check.step,
                  ReportMode::Recoverable);
    return false;
  }
}

}  // namespace tessivar::validation
