#include "validation/header_prevalidation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "codepage/windows1252.h"
#include "foundation/date_checks.h"
#include "foundation/error_report.h"
#include "foundation/line_reader.h"
#include "foundation/services.h"
#include "validation/field_validation.h"
#include "validation/record_type.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

namespace {

constexpr std::string_view kStates = "AC;AL;AM;AP;BA;CE;DF;ES;GO;MA;MG;MS;MT;PA;PB;PE;PI;PR;RJ;RN;RO;RR;RS;SC;SE;SP;TO";

bool KnownState(const char (&uf)[2]) {
  for (size_t k = 0; k < 27; ++k) {
    std::string_view entry = kStates.substr(3 * k, 2);
    if (entry[0] == uf[0] && entry[1] == uf[1]) return true;
  }
  return false;
}

std::string DateText(std::string_view aaaammdd) {
  int y, m, d;
  SplitDate(MatchDate(aaaammdd, "YYYYMMDD"), y, m, d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d, m, y);
  return buf;
}

std::string CnpjText(std::string_view cnpj) {
  if (!IsDigits(cnpj) || cnpj.size() != 14) return FromWindows1252(cnpj);
  std::string base(cnpj.substr(0, 8));
  std::string out = base.substr(0, 2) + "." + base.substr(2, 3) + "." + base.substr(5, 3);
  std::string tail(cnpj.substr(8, 6));
  return out + "/" + tail.substr(0, 4) + "-" + tail.substr(4, 2);
}

std::string Coded(std::string_view code, std::initializer_list<std::pair<const char*, const char*>> names) {
  for (const auto& [c, name] : names)
    if (code == c) return std::string(c) + name;
  return FromWindows1252(code);
}

}  // namespace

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
  l[12] = Coded(Mid(r, 126, 1), {{"1", " - Normal"},
                                 {"2", " - Retificação total de arquivo"},
                                 {"3", " - Retificação aditiva de arquivo"},
                                 {"4", " - Retificação corretiva de arquivo"}});
  return l;
}

bool PreValida(ValidationSession& s) {
  CritiqueList& crit = s.critiques;
  CurrentFile& file = s.file;
  auto message = [&](PromptIcon icon, const std::string& title, const std::string& text) {
    s.MainWindow().RestoreFromTray();
    Prompt(icon, title, text);
  };
  int step = 10;
  try {
    file.gsUF[0] = file.gsUF[1] = ' ';
    // A new header check starts from an empty list and zero counters, and a
    // stop left by an earlier run must not swallow its critiques.
    s.run.bCancelado = false;
    s.run.bInterromper = false;
    crit.SetQtdCriticas(0);
    crit.ClearResumo();

    step = 20;
    LineReader reader;
    reader.Open(file.gsArquivoAtual);

    step = 30;
    // Lines 1 and 2 must be a record 10 and a record 11 of 126 characters.
    struct HeaderLine {
      RecordType type;
      const char* typeTitle;
      const char* typeText;
      const char* sizeTitle;
      const char* sizeText;
    };
    static const HeaderLine kHeader[2] = {
        {RecordType::R10, "TR10 Inválido", "A primeira linha do arquivo deve conter um registro tipo 10!",
         "Registro Tipo 10", "Registro com tamanho inválido\r\nO Registro tipo 10 deve conter 126 bytes"},
        {RecordType::R11, "TR11 Inválido", "A segunda linha do arquivo deve conter um registro tipo 11!",
         "Registro Tipo 11", "Registro com tamanho inválido\r\nO Registro tipo 11 deve conter 126 bytes"},
    };
    // No header line needs more than its 126 bytes: a longer one is
    // rejected without reading on to its end, however far that is.
    constexpr uint64_t kHeaderLimit = 126;
    TextLine line;
    int n = 0;
    while (n < 2 && reader.Next(line, kHeaderLimit)) {
      const HeaderLine& h = kHeader[n++];
      if (RecordTypeOf(line.text) != h.type) {
        message(PromptIcon::Critical, h.typeTitle, h.typeText);
        return false;
      }
      if (line.length != 126) {
        message(PromptIcon::Critical, h.sizeTitle, h.sizeText);
        return false;
      }
      if (n == 1) {
        file.gtRegistro10.Assign(line.text);
      } else {
        file.gtRegistro11.Assign(line.text);
      }
    }
    if (n < 2) {
      message(PromptIcon::Critical, "Arquivo Invalido", "TR10 e/ou TR11 não encontrado!");
      return false;
    }

    step = 50;
    std::array<std::string, 13> labels = Record10Labels(file.gtRegistro10.Line());
    s.MainWindow().ShowRecord10(labels);

    step = 60;
    struct stat st{};
    if (::stat(file.gsArquivoAtual.c_str(), &st) != 0) throw FailureFromErrno(errno, "PreValida");
    file.gdtModificacao = FileStampOf(st);
    file.gdTamanhoArquivo = static_cast<double>(st.st_size);

    step = 70;
    ValidaLinha(s, file.gtRegistro10.Line(), RecordType::R10, 1);
    ValidaLinha(s, file.gtRegistro11.Line(), RecordType::R11, 2);
    if (crit.QtdRejeicoes() > 0) {
      message(PromptIcon::Critical, "TR10/TR11 Inválido",
              "Registro Tipo 10 e/ou Tipo 11 com problema! A validação não pôde prosseguir. Verifique as "
              "inconsistências e processe o arquivo novamente!");
      s.MainWindow().VerificaOpcao();
      s.MainWindow().SetVerdict("ARQUIVO REJEITADO", "");
      crit.Lidos(RecordType::R10) = 1;
      crit.Lidos(RecordType::R11) = 1;
      crit.CalculaResumo();
      s.MainWindow().MontaResultado();
      s.MainWindow().ShowTab(MainTab::Criticas);
      return false;
    }

    step = 80;
    std::optional<RecordType> third;  // 65, 90, or neither
    std::string_view row3;
    if (reader.Next(line, kHeaderLimit)) {
      row3 = line.text;
      third = RecordTypeOf(row3);
    }

    step = 90;
    bool rejected = false;
    if (third == RecordType::R65) {
      std::string_view uf = Mid(row3, 104, 2);
      file.gsUF[0] = uf.size() > 0 ? uf[0] : ' ';
      file.gsUF[1] = uf.size() > 1 ? uf[1] : ' ';
      if (!KnownState(file.gsUF)) {
        message(PromptIcon::Critical, "TR10/TR11 Inválido",
                "Primeiro registro tipo 65 com UF inválida! A validação não pôde prosseguir. Verifique as "
                "inconsistências e processe o arquivo novamente!");
        rejected = true;
      }
      // The purpose code as the label shows it: its first non-blank character.
      std::string_view caption = TrimSpaces(labels[12]);
      unsigned char fc = caption.empty() ? 0 : static_cast<unsigned char>(caption[0]);
      if (fc > static_cast<unsigned char>('2') && uf == "RN") {
        message(PromptIcon::None, kAppTitle, "UF=RN aceita apenas finalidade 1 e 2");
        rejected = true;
      } else if (fc == '4' && uf != "BA") {
        message(PromptIcon::None, kAppTitle, "Finalidade 4 é válida apenas para a Bahia");
        rejected = true;
      }
    } else if (third != RecordType::R90) {
      message(PromptIcon::None, kAppTitle, "O terceiro registro do arquivo deve ser TR65 ou TR90");
      rejected = true;
    }

    step = 100;
    if (!rejected) return true;
    s.MainWindow().SetVerdict("ARQUIVO REJEITADO", "ARQUIVO REJEITADO");
    crit.Lidos(RecordType::R10) = 1;
    crit.Lidos(RecordType::R11) = 1;
    if (third == RecordType::R65) crit.Lidos(RecordType::R65) = 1;
    if (third == RecordType::R90) crit.Lidos(RecordType::R90) = 1;
    return false;
  } catch (const Failure& f) {
    // A file that cannot be read is told to the user, naming it; the
    // program goes on.
    s.bFalhaArquivo = true;
    ReportFailure("frmMain", "PreValida", "gsArquivoAtual=" + file.gsArquivoAtual, f, step, ReportMode::Recoverable);
    return false;
  }
}

}  // namespace tessivar::validation
