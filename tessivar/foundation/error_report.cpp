#include "error_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <set>

#include "codepage/windows1252.h"
#include "io/full_io.h"
#include "program_folder.h"
#include "tessivar_version.h"

namespace tessivar {
namespace {

constexpr const char* kLogName = "QEM_ERROS.txt";
constexpr const char* kLineEnd = "\r\n";
// The program ends with this status when a report ends it.
constexpr int kEndStatus = 1;

std::string TwoDigits(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", value);
  return buf;
}

std::string Timestamp(const LocalDateTime& t) {
  char year[16];
  std::snprintf(year, sizeof year, "%04d", t.year);
  return TwoDigits(t.day) + "/" + TwoDigits(t.month) + "/" + year + "-" + TwoDigits(t.hour) + ":" +
         TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

// The log's place holds something that is not the program's own log: a
// link, a file of another kind, of another user or with other names.
struct LogNotOurs {};

// Appends one block (separator and report) to the log in a single write, so
// that a block is never interleaved with anything else. The log is one of
// the program's own files: opened at its own path, never through a link.
void AppendToLog(const std::string& report) {
  std::string block(80, '-');
  block += kLineEnd;
  block += ToWindows1252(report);

  const std::string path = BuildPath(ProgramFolder(), kLogName);
  // O_NONBLOCK: a FIFO put in the log's place must not hang the report.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0) {
    if (errno == ELOOP || errno == EISDIR || errno == ENXIO) throw LogNotOurs{};
    throw FailureFromErrno(errno, kAppTitle);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    throw FailureFromErrno(e, kAppTitle);
  }
  if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    ::close(fd);
    throw LogNotOurs{};
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  if (!WriteFull(fd, block.data(), block.size())) {
    const int e = errno;
    ::close(fd);
    throw FailureFromErrno(e, kAppTitle);
  }
  if (::close(fd) != 0 && errno != EINTR) throw FailureFromErrno(errno, kAppTitle);
}

// Logs the report; a log that cannot be written is passed over. One that is
// not the program's own is said once for its path, and then passed over.
void LogReport(const std::string& report) {
  try {
    AppendToLog(report);
  } catch (const LogNotOurs&) {
    static std::set<std::string> told;
    const std::string path = BuildPath(ProgramFolder(), kLogName);
    if (!told.insert(path).second) return;
    try {
      Prompt(PromptIcon::Exclamation, kAppTitle,
             "O arquivo de erros \"" + path +
                 "\" não é um arquivo comum do usuário (é um link simbólico, outro tipo de arquivo ou de outro "
                 "usuário): o Tessivar continua sem registrar os erros nele, e o arquivo fica como está.",
             PromptButtons::Ok);
    } catch (const std::exception&) {
    }
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string ComposeErrorReport(const std::string& sAppTitle, const std::string& sModule, const std::string& sProcedure,
                               const std::string& sMessage, const std::string& sParams, int32_t lErrNumber,
                               const std::string& sErrDescription, const std::string& sErrSource, int32_t lErrLine) {
  std::string s;
  s += "Data e Hora:" + Timestamp(Now()) + kLineEnd;
  s += "Versão:" + std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." +
       std::to_string(kVersionRevision) + kLineEnd;
  s += "Rotina:" + sAppTitle + "." + sModule + "." + sProcedure + kLineEnd;
  if (!sMessage.empty()) {
    s += "Mensagem:" + sMessage + kLineEnd;
  } else if (lErrNumber != 0) {
    s += std::string("Mensagem:Um erro ocorreu na execução desta rotina.") + kLineEnd;
  }
  if (!sParams.empty()) s += "Param Entr:" + sParams + kLineEnd;
  if (lErrNumber != 0) s += "Erro Nro:" + std::to_string(lErrNumber) + kLineEnd;
  if (!sErrDescription.empty()) s += "Erro Desc:" + sErrDescription + kLineEnd;
  if (!sErrSource.empty()) s += "Erro Orig:" + sErrSource + kLineEnd;
  if (lErrLine != 0) s += "Erro Linha:" + std::to_string(lErrLine) + kLineEnd;
  return s;
}

void ReportError(const std::string& sAppTitle, const std::string& sModule, const std::string& sProcedure,
                 const std::string& sMessage, const std::string& sParams, int32_t lErrNumber,
                 const std::string& sErrDescription, const std::string& sErrSource, int32_t lErrLine, ReportMode mode) {
  const bool bEnd = mode == ReportMode::Fatal || mode == ReportMode::FatalUnlogged;
  const bool bShowMessage = mode != ReportMode::LogOnly;
  const bool bWriteLog = mode != ReportMode::FatalUnlogged;
  const std::string report = ComposeErrorReport(sAppTitle, sModule, sProcedure, sMessage, sParams, lErrNumber,
                                                sErrDescription, sErrSource, lErrLine);
  if (!bEnd) {
    // A box that cannot be shown passes to the caller. A log that cannot be
    // written (a read-only program folder, a full disk) does not: the caller
    // is already handling a failure, and passing this one on would have it
    // blamed on whatever the caller was doing, up to ending the program.
    if (bShowMessage) Prompt(PromptIcon::Critical, kAppTitle, report, PromptButtons::Ok);
    if (bWriteLog) LogReport(report);
    return;
  }

  // A report that ends the program ends it even when the box or the log
  // fails: going on after a failure the caller meant to be final would run
  // the program on in a state nobody handles.
  try {
    if (bShowMessage) Prompt(PromptIcon::Critical, kAppTitle, report, PromptButtons::Ok);
  } catch (const std::exception&) {
  }
  if (bWriteLog) LogReport(report);
  CurrentServices().programEnd->End(kEndStatus);
}

void ReportFailureAt(const ReportSite& site, const Failure& failure, int32_t step) {
  try {
    ReportFailure(site, failure, step);
  } catch (const Failure&) {
  }
}

}  // namespace tessivar
