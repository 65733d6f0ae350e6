// The record pass: the period table of a group's records 65, and the
// pass's entry. The pass's own pieces are laid out in record_pass_parts.h.
#include "validation/record_pass.h"

#include <memory>
#include <string>

// The pieces in the order the loop is best compiled in: the loop, the checks
// one by one, the one-look judges it takes in.
#include "validation/record_pass_parts.h"
#include "validation/record_pass_loop.h"
#include "validation/record_pass_records.h"
#include "validation/record_pass_one_look.h"
#include "validation/text_fields.h"

namespace tessivar::validation {

void SomaPeriodo::Reset() {
  entries_.clear();
  if (!index_.empty()) index_.clear();
  last_ = 0;
}

size_t SomaPeriodo::FindIndexed(int32_t periodo) const {
  auto it = index_.find(periodo);
  return it != index_.end() ? it->second : entries_.size();
}

void SomaPeriodo::AddToNew(int32_t periodo, char natureza, int64_t valor) {
  const size_t k = Find(periodo);
  if (k == entries_.size()) {
    entries_.push_back(tSomaPeriodo{periodo, 0, 0, false});
    if (!index_.empty()) {
      index_.emplace(periodo, k);
    } else if (entries_.size() > kScanLimit) {
      for (size_t j = 0; j < entries_.size(); ++j) index_.emplace(entries_[j].Periodo, j);
    }
  }
  last_ = k;
  AddTo(entries_[k], natureza, valor);
}

int64_t SomaPeriodo::GetSum(int32_t lKey, uint8_t bType) {
  const tSomaPeriodo* e = Use(lKey);
  if (!e) return -1;
  return bType != 0 ? e->Credito : e->Debito;
}

const tSomaPeriodo* SomaPeriodo::Use(int32_t periodo) {
  size_t k = last_;
  if (k >= entries_.size() || entries_[k].Periodo != periodo) k = Find(periodo);
  if (k == entries_.size()) return nullptr;
  tSomaPeriodo& e = entries_[k];
  e.Usado = true;
  return &e;
}

void CheckSum(ValidationSession& s, SomaPeriodo& table, int32_t lRow, RecordType sTR) {
  for (const tSomaPeriodo& e : table.Entries()) {
    if (e.Usado || e.Periodo == 0) continue;
    int16_t msg = s.tables.AddErrTable("Registro tipo 66 não encontrado para o período " + std::to_string(e.Periodo));
    s.critiques.AddErr(lRow, 0, CritiqueKind::Rejection, msg, RecordCode(sTR), "", 0);
  }
}

int16_t LastDayOfMonth(SerialDate pDate) { return static_cast<int16_t>(LastDayOfMonthOf(pDate)); }

void ValidaRegs(ValidationSession& s, const std::string& pFilePath) {
  // The pass keeps a 64 KiB previous-line buffer and the municipality list.
  auto pass = std::make_unique<Pass>(s);
  pass->Run(pFilePath);
}

void ValidaRegs(ValidationSession& s, const std::string& pFilePath, const std::function<bool()>& awaitCount,
                const std::function<bool()>& countKnown) {
  auto pass = std::make_unique<Pass>(s);
  pass->AwaitCountWith(awaitCount, countKnown);
  pass->Run(pFilePath);
}

}  // namespace tessivar::validation
