#include "reports/critique_export.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "foundation/failure.h"
#include "foundation/text_encoding.h"

namespace tessivar::reports {

std::string ExportTitleLine(const std::string& path, const LocalDateTime& w) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02d/%02d/%04d %02d:%02d:%02d", w.day, w.month, w.year, w.hour, w.minute,
                w.second);
  return "Críticas do arquivo " + path + " - " + stamp;
}

std::string ExportHeadLine() { return "Linha\tTR\tCrítica\tDescrição"; }

std::string ExportCritiqueLine(const validation::ValidationSession& s, int32_t i) {
  const validation::tCritica& c = s.critiques[i];
  std::string line = std::to_string(c.Registro);
  line += '\t';
  line.append(c.TR, 2);
  line += '\t';
  line += c.Tipo == 1 ? "Advertência" : "Rejeição";
  line += '\t';
  if (c.Indice != 0 && c.Indice < s.tables.gaCamposTR.size()) {
    line += s.tables.gaCamposTR[c.Indice].Campo;
    line += ": ";
  }
  line += s.tables.Message(c.Descricao);
  return line;
}

namespace {
// The record type bytes come from the data file and stay as they are; the
// rest is program text.
std::string LineBytes(const validation::ValidationSession& s, int32_t i) {
  const validation::tCritica& c = s.critiques[i];
  std::string utf8 = ExportCritiqueLine(s, i);
  size_t tab = utf8.find('\t');
  std::string out = ToWindows1252(utf8.substr(0, tab + 1));
  out.append(c.TR, 2);
  out += ToWindows1252(utf8.substr(tab + 3));
  return out;
}
}  // namespace

bool WriteCritiqueExport(std::ostream& out, const validation::ValidationSession& s, const LocalDateTime& when,
                         const ExportTick& tick) {
  out << ToWindows1252(ExportTitleLine(s.file.gsArquivoAtual, when)) << "\r\n";
  out << ToWindows1252(ExportHeadLine()) << "\r\n";
  int32_t n = s.critiques.GetQtdCriticas();
  for (int32_t i = 1; i <= n; ++i) {
    out << LineBytes(s, i) << "\r\n";
    if (i % 250 == 0 && tick && !tick(i, n)) return false;
  }
  return true;
}

bool ExportCritiquesToFile(const std::string& target, const validation::ValidationSession& s,
                           const LocalDateTime& when, const ExportTick& tick) {
  struct stat a{}, b{};
  if (!s.file.gsArquivoAtual.empty() && ::stat(target.c_str(), &a) == 0 &&
      ::stat(s.file.gsArquivoAtual.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    throw Failure(err::kPermissionDenied, "O arquivo validado não pode ser substituído pelo relatório de críticas.",
                  "Exporta");
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) throw FailureFromErrno(errno ? errno : EACCES, "Exporta");
  bool done = WriteCritiqueExport(out, s, when, tick);
  out.flush();
  if (!out) throw FailureFromErrno(errno ? errno : EIO, "Exporta");
  return done;
}

}  // namespace tessivar::reports
