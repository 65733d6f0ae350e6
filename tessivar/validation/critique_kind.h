#pragma once
// What a critique means for its record, from the checks that raise it to
// the list, the export and the printout. The values are those the layout
// tables and the critique list have always held.
#include <cstdint>

namespace tessivar::validation {

enum class CritiqueKind : int32_t {
  None = 0,     // an entry never filled
  Warning = 1,  // the engine drops these on arrival
  Rejection = 2,
};

}  // namespace tessivar::validation
