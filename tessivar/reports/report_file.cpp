/*
 * Guards and writes the report files. RefuseValidatedFile stops a target that is the validated
 * data file. WritePrintFile has the caller write into a replacement file and accepts it only when
 * the caller reports no error and IsWholePdf finds a complete trailer. Described turns the failing
 * error number into a Portuguese message that names the target.
 */
#include "reports/report_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/failure.h"
#include "foundation/file_access.h"
#include "foundation/services.h"
#include "io/full_io.h"

namespace tessivar::reports {

void RefuseValidatedFile(const std::string& target, const std::string& validated, const std::string& text,
                         const std::string& source) {
  struct stat a {
  }, b{};
  // stat follows symbolic links, so a link to the validated file shows the same device and inode.
  // An empty validated path is not refused, and neither is a target or validated file that stat
  // cannot reach.
  if (!validated.empty() && ::stat(target.c_str(), &a) == 0 && ::stat(validated.c_str(), &b) == 0 &&
      a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
    throw Failure(err::kPermissionDenied, text, source);
  }
}

namespace {

// Quotes the target inside the message; an error number not listed gets a generic message that
// quotes the number.
std::string Described(int error, const std::string& target) {
  const std::string name = "'" + target + "'";
  switch (error) {
    case EISDIR:
      return "O destino " + name + " é uma pasta, não um arquivo.";
    case ENODEV:
      return "O destino " + name + " não é um arquivo comum e não será substituído.";
    case ENOENT:
    case ENOTDIR:
      // A folder that is there but takes no new file (a system folder such
      // as /proc) is not a missing one.
      if (IsFolder(ReplacementFolder(target)))
        return "A pasta do arquivo " + name + " não aceita arquivos novos: o arquivo não pôde ser gravado.";
      return "A pasta do arquivo " + name + " não existe.";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Sem permissão para gravar o arquivo " + name + ".";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disco cheio: o arquivo " + name + " não pôde ser gravado.";
    case ENAMETOOLONG:
    case EINVAL:
      return "O nome do arquivo " + name + " não é válido.";
    default:
      return "O arquivo " + name + " não pôde ser gravado inteiro (erro " + std::to_string(error) + ").";
  }
}

}  // namespace

bool IsWholePdf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) return false;
  const off_t size = st.st_size;
  char tail[256];
  // Only the last 256 bytes are read, or the whole file when it is shorter: a 10000-byte file is
  // read from offset 9744.
  const off_t from = size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
  const ssize_t n = ::pread(fd, tail, static_cast<size_t>(size - from), from);
  if (n != size - from) return false;
  const std::string end(tail, static_cast<size_t>(n));
  // The last startxref is the one that counts. Its offset is the first run of digits after it, and
  // %%EOF must come after those digits.
  const size_t mark = end.rfind("startxref");
  if (mark == std::string::npos) return false;
  const size_t digits = end.find_first_of("0123456789", mark);
  if (digits == std::string::npos) return false;
  const size_t after = end.find_first_not_of("0123456789", digits);
  if (after == std::string::npos || end.find("%%EOF", after) == std::string::npos) return false;
  const off_t xref = std::stoll(end.substr(digits, after - digits));
  char head[4];
  // The offset must leave room for four bytes within the file, and those bytes must be the xref
  // keyword.
  return xref >= 0 && xref + 4 <= size && ::pread(fd, head, 4, xref) == 4 && std::memcmp(head, "xref", 4) == 0;
}

void WritePrintFile(const std::string& target, const std::string& validated, const std::function<int(int fd)>& write) {
  // The check comes first, so a refused target never reaches ReplaceFileWith.
  RefuseValidatedFile(target, validated, kPrintOverValidatedFile, kAppTitle);
  const int error = ReplaceFileWith(target, [&](int fd) {
    const int written = write(fd);
    if (written != 0) return written;
    // The PDF output does not report its write errors: the file decides.
    return IsWholePdf(fd) ? 0 : EIO;
  });
  if (error != 0) {
    throw Failure(ErrorNumberFromErrno(error), Described(error, target), kAppTitle);
  }
}

}  // namespace tessivar::reports
