#pragma once
// The critique list of a validation, its counters and the per-record-type
// summary. Only rejections are stored; warnings are dropped on arrival.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "validation/critique_kind.h"
#include "validation/record_type.h"

namespace tessivar::validation {

// One critique.
struct tCritica {
  int32_t Registro = 0;                    // 1-based line number (comment lines count)
  CritiqueKind Tipo = CritiqueKind::None;  // rejection (a warning is never stored)
  int16_t Descricao = 0;                   // message number
  char TR[2] = {' ', ' '};                 // record type; two blanks for the whole file
  uint8_t Indice = 0;                      // layout entry, 0 for the whole record
  std::string_view TRText() const { return {TR, 2}; }
};

// The run window's stop flags, which the critique list consults.
struct RunFlags {
  bool bCancelado = false;     // cancelled: the critiques are discarded
  bool bInterromper = false;   // interrupted: reading stops, critiques kept
  bool gbPararMonitor = true;  // stops the directory watch; set at start-up
  bool bProcessando = false;   // the watch is processing one file
};

inline constexpr int32_t kCritiqueBlock = 175000;
inline constexpr int32_t kMaxStoredRejections = 30000;

class CritiqueList {
 public:
  explicit CritiqueList(RunFlags& flags);

  // Re-creates the list for entries 0..175000, dropping its contents.
  void Recreate();

  int32_t GetQtdCriticas() const { return glQtdCriticas; }
  void SetQtdCriticas(int32_t count);
  bool HasErr() const { return glQtdCriticas > 0; }
  int32_t QtdAdvertencias() const { return glQtdCriticas > 0 ? glQtdAdvertencias : 0; }
  int32_t QtdRejeicoes() const { return glQtdCriticas > 0 ? glQtdRejeicoes : 0; }

  // Appends one critique (pNumero and pRow only reach the failure log).
  void AddErr(int32_t pRegistro, int16_t pNumero, CritiqueKind pTipo, int16_t pDescricao, std::string_view pTR,
              std::string_view pRow, uint8_t pIndex);

  // Adds the warned and rejected records of the list to gaResumo.
  void CalculaResumo();
  void AcumulaTR(std::string_view pTR, CritiqueKind pType);

  // The run window's Break property.
  bool Break() const { return flags_.bInterromper; }
  void SetBreak();

  void ClearResumo() { gaResumo.fill(0); }
  // gaResumo holds three counters per record type, at 3 * SummaryIndex:
  // warned, rejected, read. Lidos is the "read" one.
  int32_t& Lidos(RecordType t) { return gaResumo[3 * SummaryIndex(t) + 2]; }

  // Element i; an entry never filled (past those stored) reads as empty.
  const tCritica& operator[](int32_t i) const {
    static const tCritica kEmpty{};
    return i >= 0 && static_cast<size_t>(i) < gaCriticas.size() ? gaCriticas[static_cast<size_t>(i)] : kEmpty;
  }

  // The list's capacity is reserved, not filled: only the entries stored so
  // far (and element 0) exist, so a run with few critiques touches little
  // memory while adding still costs no allocation.
  std::vector<tCritica> gaCriticas;
  int32_t glQtdCriticas = 0;
  int32_t glQtdRejeicoes = 0;
  int32_t glQtdAdvertencias = 0;
  std::array<int32_t, 15> gaResumo{};

  // The path that the memory question names.
  const std::string* gsArquivoAtual = nullptr;

 private:
  void Store(int32_t pRegistro, CritiqueKind pTipo, int16_t pDescricao, std::string_view pTR, uint8_t pIndex);
  RunFlags& flags_;
};

}  // namespace tessivar::validation
