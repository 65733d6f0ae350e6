#pragma once
// The header pre-validation of a data file: records 10 and 11, the third
// record, the state and the purpose code.
#include <array>
#include <string>
#include <string_view>

#include "validation/validation_session.h"

namespace tessivar::validation {

// Pre-validates the file named by the session's gsArquivoAtual, fills the
// current-file state and shows the record-10 fields. True when the header
// is acceptable.
bool PreValida(ValidationSession& s);

// The 13 record-10 label texts (UTF-8) of a 126-byte record 10; entry 1 is
// left empty.
std::array<std::string, 13> Record10Labels(std::string_view reg10);

}  // namespace tessivar::validation
