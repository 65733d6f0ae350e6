/*
 * Turns critique j of a session into the text columns of one list row: the line number, the
 * message with the field name in front when its entry names a layout field, the two-character
 * record type in UTF-8, the icon kind and a tag.
 */
#include "validation/critique_rows.h"

#include <charconv>

#include "codepage/windows1252.h"

namespace tessivar::validation {

CritiqueRow CritiqueRowOf(const ValidationSession& s, int32_t j) {
  const tCritica& c = s.critiques[j];
  const auto& fields = s.tables.gaCamposTR;
  CritiqueRow row;
  char number[16];
  auto end = std::to_chars(number, number + sizeof number, c.Registro).ptr;
  row.line.assign(number, end);
  // The tag is the entry and the critique's index joined by a semicolon, e.g. entry 23 of critique
  // 4 gives "23;4".
  end = std::to_chars(number, number + sizeof number, static_cast<int>(c.Indice)).ptr;
  row.tag.assign(number, end);
  row.tag += ';';
  end = std::to_chars(number, number + sizeof number, j).ptr;
  row.tag.append(number, end);
  if (c.Indice > 0 && c.Indice < fields.size()) row.message = fields[c.Indice].Campo + ": ";
  row.message += s.tables.Message(c.Descricao);
  row.recordType = FromWindows1252(c.TRText());
  // Only the two kinds the engine raises carry an icon.
  row.kind = c.Tipo == CritiqueKind::Warning || c.Tipo == CritiqueKind::Rejection ? c.Tipo : CritiqueKind::None;
  return row;
}

}  // namespace tessivar::validation
