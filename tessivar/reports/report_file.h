#pragma once
// The files the reports write: never the data file under validation, and
// always written aside and renamed over the chosen name only when whole.
#include <functional>
#include <string>

namespace tessivar::reports {

// Throws Failure 70 with `text` when `target` names the file `validated`
// (the same file on disk, also through a hard or symbolic link).
void RefuseValidatedFile(const std::string& target, const std::string& validated, const std::string& text,
                         const std::string& source);

// What the printed report says when asked to print over the validated file.
inline constexpr const char* kPrintOverValidatedFile =
    "O arquivo validado não pode ser substituído pelo relatório impresso.";

// Prints a PDF file: `write` writes the document on the descriptor of a
// temporary file in the target's folder and returns 0 or the error number of
// a write that failed. The file replaces `target` only when it was written
// whole and closed without error; otherwise it is removed and an older file
// of that name stays as it was. A target that exists but is not a regular
// file is never replaced. Throws Failure, described in Portuguese and naming
// the file; what `write` throws passes on, the target kept.
void WritePrintFile(const std::string& target, const std::string& validated, const std::function<int(int fd)>& write);

// True when the file on `fd` holds a whole PDF document: its trailer ends
// the file and points at its cross-reference table.
bool IsWholePdf(int fd);

}  // namespace tessivar::reports
