#include "reports/critique_export.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <streambuf>
#include <vector>

#include "codepage/windows1252.h"
#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "io/full_io.h"
#include "reports/critique_report.h"
#include "reports/report_file.h"

namespace tessivar::reports {

std::string ExportTitleLine(const std::string& path, const LocalDateTime& when) {
  return "Críticas do arquivo " + path + " - " + FormatDateTime(when);
}

std::string ExportHeadLine() { return "Linha\tTR\tCrítica\tDescrição"; }

std::string ExportCritiqueLine(const validation::ValidationSession& s, int32_t i) {
  const validation::tCritica& c = s.critiques[i];
  std::string line = std::to_string(c.Registro);
  line += '\t';
  line.append(c.TR, 2);
  line += '\t';
  line += c.Tipo == validation::CritiqueKind::Warning ? "Advertência" : "Rejeição";
  line += '\t';
  if (c.Indice != 0 && c.Indice < s.tables.gaCamposTR.size()) {
    line += s.tables.gaCamposTR[c.Indice].Campo;
    line += ": ";
  }
  line += s.tables.Message(c.Descricao);
  return line;
}

namespace {

// Builds critique lines in Windows-1252. The program's texts (field names,
// message texts, kinds) are converted once per export and then only copied;
// the record type bytes come from the data file and stay as they are.
class LineEncoder {
 public:
  explicit LineEncoder(const validation::ValidationSession& s)
      : s_(s), messages_(s.tables.gaMensagens.size()), done_(s.tables.gaMensagens.size(), false) {
    for (size_t k = 0; k < fields_.size(); ++k) {
      const std::string& campo = s.tables.gaCamposTR[k].Campo;
      if (!campo.empty()) fields_[k] = ToWindows1252(campo) + ": ";
    }
  }

  // The line of critique i with its CR LF, in `line` (reused from call to call).
  void Encode(int32_t i, std::string& line) {
    const validation::tCritica& c = s_.critiques[i];
    char number[16];
    int n = std::snprintf(number, sizeof number, "%d", static_cast<int>(c.Registro));
    line.assign(number, static_cast<size_t>(n));
    line += '\t';
    line.append(c.TR, 2);
    line += '\t';
    line += c.Tipo == validation::CritiqueKind::Warning ? advertencia_ : rejeicao_;
    line += '\t';
    if (c.Indice != 0 && c.Indice < fields_.size()) line += fields_[c.Indice];
    line += MessageBytes(c.Descricao);
    line += "\r\n";
  }

 private:
  const std::string& MessageBytes(int32_t number) {
    if (number < 0 || static_cast<size_t>(number) >= messages_.size()) return empty_;
    size_t k = static_cast<size_t>(number);
    if (!done_[k]) {
      messages_[k] = ToWindows1252(s_.tables.gaMensagens[k]);
      done_[k] = true;
    }
    return messages_[k];
  }

  const validation::ValidationSession& s_;
  std::array<std::string, validation::kLayoutEntries + 1> fields_{};
  std::vector<std::string> messages_;
  std::vector<bool> done_;
  const std::string advertencia_ = ToWindows1252("Advertência");
  const std::string rejeicao_ = ToWindows1252("Rejeição");
  const std::string empty_;
};

}  // namespace

bool WriteCritiqueExport(std::ostream& out, const validation::ValidationSession& s, const LocalDateTime& when,
                         const ExportTick& tick) {
  out << ToWindows1252(ExportTitleLine(s.file.gsArquivoAtual, when)) << "\r\n";
  out << ToWindows1252(ExportHeadLine()) << "\r\n";
  LineEncoder encoder(s);
  std::string line;
  int32_t n = s.critiques.GetQtdCriticas();
  for (int32_t i = 1; i <= n; ++i) {
    encoder.Encode(i, line);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    if (i % 250 == 0 && tick && !tick(i, n)) return false;
  }
  return true;
}

namespace {

// An output buffer over a descriptor that keeps the first write error, so
// the caller learns why a write failed (a full disk, a quota).
class DescriptorBuffer final : public std::streambuf {
 public:
  explicit DescriptorBuffer(int fd) : fd_(fd), buffer_(size_t{1} << 16) { Reset(); }
  int Error() const { return error_; }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  void Reset() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  bool Flush() {
    size_t n = static_cast<size_t>(pptr() - pbase());
    if (n > 0 && error_ == 0 && !WriteFull(fd_, pbase(), n)) error_ = errno != 0 ? errno : EIO;
    Reset();
    return error_ == 0;
  }

  int fd_;
  std::vector<char> buffer_;
  int error_ = 0;
};

}  // namespace

bool ExportCritiquesToFile(const std::string& target, const validation::ValidationSession& s, const LocalDateTime& when,
                           const ExportTick& tick) {
  RefuseValidatedFile(target, s.file.gsArquivoAtual,
                      "O arquivo validado não pode ser substituído pelo relatório de críticas.", "Exporta");
  // The export is written aside and renamed over the target at the end, so a
  // failure never leaves a half-written file under the chosen name.
  bool done = false;
  const int error = ReplaceFileWith(target, [&](int fd) {
    DescriptorBuffer buffer(fd);
    std::ostream out(&buffer);
    done = WriteCritiqueExport(out, s, when, tick);
    out.flush();
    return buffer.Error();
  });
  if (error != 0) throw FailureFromErrno(error, "Exporta");
  return done;
}

}  // namespace tessivar::reports
