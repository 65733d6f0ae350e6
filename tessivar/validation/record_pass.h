#pragma once
// The pass over a whole data file: comment and duplicate lines, record
// order and uniqueness, the header dates and registration, the detail
// records' order, periods and sums, and the file totals.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/date_checks.h"
#include "validation/record_type.h"
#include "validation/validation_session.h"

namespace tessivar::validation {

// One period of the current CNPJ/CPF group: the sums of its records 65.
struct tSomaPeriodo {
  int32_t Periodo = 0;  // AAAAMM; 0 = never filled
  int64_t Debito = 0;   // nature "2"
  int64_t Credito = 0;  // nature "1"
  bool Usado = false;   // a record 66 asked for it
};

// The periods of one group. Each record 65 adds to the entry of its own
// period, whatever came between; sums are exact and saturate far above any
// amount a record 66 can state.
class SomaPeriodo {
 public:
  void Reset();
  // Records 65 of one period mostly follow each other: their entry is the
  // last one added to, found without a search.
  void Add(int32_t periodo, char natureza, int64_t valor) {
    if (last_ < entries_.size() && entries_[last_].Periodo == periodo) return AddTo(entries_[last_], natureza, valor);
    AddToNew(periodo, natureza, valor);
  }
  // The credit (bType != 0) or debit sum of the period, marking it used;
  // -1 when the group has no such period.
  int64_t GetSum(int32_t lKey, uint8_t bType);
  // Both sums of the period, marking it used; null when the group has no
  // such period.
  const tSomaPeriodo* Use(int32_t periodo);
  const std::vector<tSomaPeriodo>& Entries() const { return entries_; }

 private:
  // A group rarely has more than a handful of periods: those are found by
  // a scan; the index is built only for a group that outgrows it.
  static constexpr size_t kScanLimit = 16;
  size_t Find(int32_t periodo) const {  // entries_.size() when absent
    if (!index_.empty()) return FindIndexed(periodo);
    size_t k = 0;
    while (k < entries_.size() && entries_[k].Periodo != periodo) ++k;
    return k;
  }
  size_t FindIndexed(int32_t periodo) const;
  void AddToNew(int32_t periodo, char natureza, int64_t valor);  // Add, another period than the last
  static void AddTo(tSomaPeriodo& e, char natureza, int64_t valor) {
    int64_t* sum = natureza == '1' ? &e.Credito : (natureza == '2' ? &e.Debito : nullptr);
    if (!sum) return;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    *sum = (*sum > kMax - valor) ? kMax : *sum + valor;
  }

  std::vector<tSomaPeriodo> entries_;
  std::unordered_map<int32_t, size_t> index_;  // empty while a scan will do
  size_t last_ = 0;
};

// The day number (28..31) of the last day of the date's month.
int16_t LastDayOfMonth(SerialDate pDate);

// Validates the file at pFilePath line by line; findings go to the critique
// list. A file that cannot be opened or read is reported and marks the
// session's bFalhaArquivo.
void ValidaRegs(ValidationSession& s, const std::string& pFilePath);

// The same while the file's lines are still being counted: awaitCount is
// called once, before anything that needs lTotalLinhas is shown or checked.
// It returns false when the count failed or the run was cancelled
// meanwhile: the pass then leaves no trace, as if it had not run. When
// countKnown is given and says the count is still under way, the run
// window's progress texts wait and the lines are read on; they are all
// shown, in their order, once the count is known.
void ValidaRegs(ValidationSession& s, const std::string& pFilePath, const std::function<bool()>& awaitCount,
                const std::function<bool()>& countKnown = {});

// Raises a rejection at line lRow for every period of the table that no
// record 66 asked for.
void CheckSum(ValidationSession& s, SomaPeriodo& table, int32_t lRow, RecordType sTR);

}  // namespace tessivar::validation
