#pragma once
// The test of a whole record line against the clean plan of its type: a
// line that meets it gets nothing from the field checks entry by entry.
// Shared by the field checks and the record pass, which judges most lines
// by it without the entry-by-entry walk.
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/cnpj_cpf_checks.h"
#include "foundation/date_checks.h"
#include "validation/record_layouts.h"
#include "validation/record_type.h"
#include "validation/text_fields.h"
#include "validation/validation_session.h"

namespace tessivar::validation::clean_plan {

// The check digits of a 14-character field, remembered for the next line:
// a CNPJ of fourteen digits, or (cpf) a CPF in its last eleven. The two
// forms differ in their first byte, so one remembered field serves both.
// `check` gives the answer when the field is not the one remembered.
template <typename Check>
inline bool Remembered(CnpjCheckCache& c, const char* field, Check check) {
  static_assert(sizeof c.value == 14);
  if (c.set && Same14(c.value, field)) return c.valid;
  std::memcpy(c.value, field, sizeof c.value);
  c.valid = check();
  c.set = true;
  return c.valid;
}

// Calls f on the first N items of a list known while compiling, written
// out one after the other: no loop is left to predict.
template <size_t N, typename List, typename F>
inline void EachOf(const List& list, F&& f) {
  [&]<size_t... K>(std::index_sequence<K...>) { (f(list.items[K]), ...); }(std::make_index_sequence<N>{});
}

// True when a line of 126 characters meets the clean plan of its type T:
// then no entry of its layout raises anything and the line passes. The
// plan is a constant, so every mask and offset below is one too; the cheap
// tests are all taken before the first branch.
template <RecordType T>
inline bool PlainlyClean(ValidationSession& s, std::string_view row, const LineClasses& cls) {
  static constexpr CleanPlan kPlan = CleanPlanOf(T);
  static_assert(kPlan.usable);
  bool ok = cls.AllDigitColumns(kPlan.digits);
  ok &= cls.NoBlankColumn(kPlan.firstNotBlank);
  ok &= cls.AllBlankColumns(kPlan.blank);
  EachOf<kPlan.nonZero.size>(kPlan.nonZero, [&](ColumnSet f) { ok &= !cls.AllZeroColumns(f); });
  EachOf<kPlan.optionalText.size>(kPlan.optionalText, [&](const CleanPlan::Text& t) {
    ok &= cls.NoBlankColumn(t.first) || cls.AllBlankColumns(t.field);
  });
  if (!ok) return false;
  // The plan admits only fields within the 126 columns.
  auto field = [&](CleanPlan::Span at) { return std::string_view(row.data() + at.offset, at.size); };
  EachOf<kPlan.fixed.size>(kPlan.fixed, [&](const CleanPlan::Fixed& f) { ok &= field(f.at) == f.text; });
  EachOf<kPlan.domain.size>(kPlan.domain, [&](const CleanPlan::Coded& d) {
    const char* b = row.data() + d.offset;
    ok &= s.tables.HasDomainKey(d.entry, d.pair ? ValidationTables::Key(b[0], b[1]) : ValidationTables::Key(b[0]));
  });
  if (!ok) return false;
  EachOf<kPlan.date.size>(kPlan.date, [&](CleanPlan::Span at) { ok &= CheckDateYmd(field(at)); });
  if (!ok) return false;
  EachOf<kPlan.ids.size>(kPlan.ids, [&](const CleanPlan::Id& id) {
    // As the full check: fourteen digits not all "0" with valid CNPJ
    // digits, or three blanks and eleven digits not all "0" with valid CPF
    // digits. The classes proved the digits, so the check digits are all
    // that is left to test.
    const char* at = row.data() + id.offset;
    if (!ok) return;
    if (cls.AllDigitColumns(id.all)) {
      ok = !cls.AllZeroColumns(id.all) && Remembered(s.cnpjCache, at, [at] { return CnpjDigitsValid(at); });
    } else if (cls.AllBlankColumns(id.head) && cls.AllDigitColumns(id.tail)) {
      ok = !cls.AllZeroColumns(id.tail) && Remembered(s.cnpjCache, at, [at] { return CpfDigitsValid(at + 3); });
    } else {
      ok = false;
    }
  });
  return ok;
}

}  // namespace tessivar::validation::clean_plan
