#pragma once
// The error report: composes a report of a failure, shows it, appends it to
// "QEM_ERROS.txt" in the program folder and ends the program, as the
// caller's three switches say (show first, log next, end last). A report
// that ends the program ends it even when the box or the log fails. Any
// other report goes on when its log cannot be written; only a box that
// cannot be shown reaches its caller, as a Failure.
#include <cstdint>
#include <string>

#include "failure.h"
#include "services.h"

namespace tessivar {

void ReportError(const std::string& sAppTitle, const std::string& sModule, const std::string& sProcedure,
                 const std::string& sMessage, const std::string& sParams, int32_t lErrNumber,
                 const std::string& sErrDescription, const std::string& sErrSource, int32_t lErrLine,
                 bool bEnd, bool bShowMessage, bool bWriteLog);

// The report text alone (UTF-8), as the message box shows it.
std::string ComposeErrorReport(const std::string& sAppTitle, const std::string& sModule,
                               const std::string& sProcedure, const std::string& sMessage,
                               const std::string& sParams, int32_t lErrNumber,
                               const std::string& sErrDescription, const std::string& sErrSource,
                               int32_t lErrLine);

// A failure handler's usual call: the program's title, no message.
inline void ReportFailure(const std::string& sModule, const std::string& sProcedure, const std::string& sParams,
                          const Failure& failure, int32_t lErrLine, bool bEnd, bool bShowMessage,
                          bool bWriteLog) {
  ReportError(kAppTitle, sModule, sProcedure, "", sParams, failure.Number(), failure.Description(),
              failure.Source(), lErrLine, bEnd, bShowMessage, bWriteLog);
}

// Lack of memory as a failure handler reports a std::bad_alloc, with the
// program as its source. Handlers catch only this and Failure, so the end of
// the program (which tests see as an exception) passes.
inline Failure OutOfMemoryFailure() { return OutOfMemoryFailure(kAppTitle); }

}  // namespace tessivar
