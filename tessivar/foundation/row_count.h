#pragma once
// Row counting of record files.
#include <cstdint>
#include <string>

namespace tessivar {

// The number of lines of the file, by the program's line model. The file
// is always read: a fast byte scan. A file that cannot be opened or read is
// reported (shown and logged, the program goes on) and the Failure is then
// thrown to the caller, which must not accept the file.
int32_t TextFileRowCountFSO(const std::string& pFilePath);
// The reading count itself (the same result; kept under its own name).
int32_t TextFileRowCount(const std::string& pFilePath);

// The remainder of dividend by a positive divisor, by subtraction of whole
// divisors. A divisor of 0 or less, or an infinite dividend, raises a
// Failure (5, invalid call) instead of looping for ever.
double FloatMod(double dividend, double divisor);

}  // namespace tessivar
