#pragma once
// The error report: composes a report of a failure, shows it, appends it to
// "QEM_ERROS.txt" in the program folder and ends the program, as the
// caller's mode says (show first, log next, end last). A report that ends
// the program ends it even when the box or the log fails. Any other report
// goes on when its log cannot be written; only a box that cannot be shown
// reaches its caller, as a Failure. The log is one of the program's own
// files: a link, a file of another kind, of another user or with other
// names in its place is left as it is, said once, and not logged to.
#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "failure.h"
#include "services.h"

namespace tessivar {

// What a report does once composed.
enum class ReportMode {
  Fatal,          // shown, logged, and the program ends
  FatalUnlogged,  // shown, and the program ends; the log is left alone
  Recoverable,    // shown and logged; the caller goes on
  LogOnly,        // logged alone; the caller tells the user in its own words
};

void ReportError(const std::string& sAppTitle, const std::string& sModule, const std::string& sProcedure,
                 const std::string& sMessage, const std::string& sParams, int32_t lErrNumber,
                 const std::string& sErrDescription, const std::string& sErrSource, int32_t lErrLine, ReportMode mode);

// The report text alone (UTF-8), as the message box shows it.
std::string ComposeErrorReport(const std::string& sAppTitle, const std::string& sModule, const std::string& sProcedure,
                               const std::string& sMessage, const std::string& sParams, int32_t lErrNumber,
                               const std::string& sErrDescription, const std::string& sErrSource, int32_t lErrLine);

// A failure handler's usual call: the program's title, no message.
inline void ReportFailure(const std::string& sModule, const std::string& sProcedure, const std::string& sParams,
                          const Failure& failure, int32_t lErrLine, ReportMode mode) {
  ReportError(kAppTitle, sModule, sProcedure, "", sParams, failure.Number(), failure.Description(), failure.Source(),
              lErrLine, mode);
}

// Where a handler's failures are reported from, and how.
struct ReportSite {
  std::string module;
  std::string procedure;
  ReportMode mode;
  std::string params = {};
  std::string message = {};  // in place of the default sentence
};

// Reports a core's failure from its site at the step it had reached.
inline void ReportFailure(const ReportSite& site, const Failure& failure, int32_t step) {
  ReportError(kAppTitle, site.module, site.procedure, site.message, site.params, failure.Number(),
              failure.Description(), failure.Source(), step, site.mode);
}

// Reports a handler's failure from its site, at the step the handler had
// reached. A box that cannot be shown goes no further: the handler's caller
// is the event loop, with nobody left to tell.
void ReportFailureAt(const ReportSite& site, const Failure& failure, int32_t step);

// Lack of memory as a failure handler reports a std::bad_alloc, with the
// program as its source. Handlers catch only this and Failure, so the end of
// the program (which tests see as an exception) passes.
inline Failure OutOfMemoryFailure() { return OutOfMemoryFailure(kAppTitle); }

// Runs a body; a Failure, or a lack of memory (as the program's
// OutOfMemoryFailure), is handed to `failed`. Anything else, the end of the
// program among it, passes. True when the body ran to its end.
template <typename Body, typename Failed>
bool Caught(Body&& body, Failed&& failed) {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const Failure& f) {
    failed(f);
  } catch (const std::bad_alloc&) {
    failed(OutOfMemoryFailure());
  }
  return false;
}

// Runs a handler's body so that no failure leaves it: a Failure, or a lack
// of memory, is reported from the site at the step the body had reached
// (the site too is read then). The end of the program passes. True when the
// body ran to its end.
template <typename Body>
bool Guarded(const ReportSite& site, const int& step, Body&& body) {
  return Caught(std::forward<Body>(body), [&](const Failure& f) { ReportFailureAt(site, f, step); });
}

// A core's way of turning a failure into its report: as Guarded, but a box
// that cannot be shown reaches the core's caller (a window, which guards
// its own handler). True when the body ran to its end.
template <typename Body>
bool Reported(const ReportSite& site, const int& step, Body&& body) {
  return Caught(std::forward<Body>(body), [&](const Failure& f) { ReportFailure(site, f, step); });
}

// A body without steps.
template <typename Body>
bool Guarded(const ReportSite& site, Body&& body) {
  return Guarded(site, 0, std::forward<Body>(body));
}

}  // namespace tessivar
