#pragma once
// The validation of one file, in the order the run window takes it: reset,
// header pre-validation, line count, record pass, summary.
#include <cstdint>
#include <string>

#include "validation/validation_session.h"

namespace tessivar::validation {

// Validates the file sArqPath. True only when the header passed, the file
// was read whole, nothing was rejected and the run was not cancelled.
bool ArquivoValido(ValidationSession& s, const std::string& sArqPath);

// "45 seg", "1 min 1 seg", ... from a number of seconds.
std::string MontaTempo(int64_t seconds);
// The same from a text: the number it begins with, 0 when none.
std::string MontaTempo(const std::string& value);

}  // namespace tessivar::validation
