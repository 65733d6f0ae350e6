#pragma once
// Field checks of one record line against its layout entries.
#include <cstdint>
#include <string_view>

#include "validation/record_type.h"
#include "validation/text_fields.h"
#include "validation/validation_session.h"

namespace tessivar::validation {

// Checks every field of pRow (a record of type pTR at line pRegistro) and
// adds a critique for each failure. True when no entry of severity 2 failed.
bool ValidaLinha(ValidationSession& s, std::string_view pRow, RecordType pTR, int32_t pRegistro);
// The same, for a caller that has already classed the line's bytes.
bool ValidaLinha(ValidationSession& s, std::string_view pRow, RecordType pTR, int32_t pRegistro,
                 const LineClasses& classes);

// The outside state-registration check, bound from "libDllInscE32.so" at
// its first call. Returns its result (1: not valid for the state); the two
// buffers come back as the library leaves them. Throws Failure (53, 453)
// when the library or its entry is missing.
int16_t ConsisteInscricaoEstadual(std::string_view ie, char (&uf)[2], char (&ieBack)[14]);

}  // namespace tessivar::validation
