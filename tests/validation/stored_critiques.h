#pragma once
// Puts critiques straight into a session's list, as the engine stores them,
// for tests of what shows, prints or exports a list.
#include <cstdint>
#include <string>

#include "validation/validation_session.h"

namespace tessivar::testing {

// Stores one critique of kind 1 (warning, which the engine never stores but
// the list must still show) or 2 (rejection); another kind counts as neither.
inline void StoreCritique(validation::ValidationSession& s, int32_t line, int32_t kind, int16_t message,
                          const std::string& tr, uint8_t entry) {
  validation::tCritica c;
  c.Registro = line;
  c.Tipo = static_cast<validation::CritiqueKind>(kind);
  c.Descricao = message;
  c.TR[0] = tr.size() > 0 ? tr[0] : ' ';
  c.TR[1] = tr.size() > 1 ? tr[1] : ' ';
  c.Indice = entry;
  s.critiques.gaCriticas.push_back(c);
  s.critiques.glQtdCriticas = static_cast<int32_t>(s.critiques.gaCriticas.size()) - 1;
  (kind == 1 ? s.critiques.glQtdAdvertencias : s.critiques.glQtdRejeicoes) += kind == 1 || kind == 2;
}

}  // namespace tessivar::testing
