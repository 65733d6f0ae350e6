#pragma once
// A critique as a row of text: the list of the main window and the printed
// report show the same three columns, so both take their rows from here.
#include <cstdint>
#include <string>

#include "validation/validation_session.h"

namespace tessivar::validation {

// One critique as listed. Texts are UTF-8.
struct CritiqueRow {
  std::string line;                        // "Linha": the line number
  std::string message;                     // "Mensagem de Erro": "field: message" or the message
  std::string recordType;                  // "Registro": two characters, blanks for the whole file
  CritiqueKind kind = CritiqueKind::None;  // its icon
  std::string tag;                         // "entry;index"
};

inline constexpr const char* kLineHeader = "Linha";
inline constexpr const char* kMessageHeader = "Mensagem de Erro";
inline constexpr const char* kRecordHeader = "Registro";

// The row of critique `index` of the session's list.
CritiqueRow CritiqueRowOf(const ValidationSession& s, int32_t index);

}  // namespace tessivar::validation
