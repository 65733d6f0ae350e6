#pragma once
// The test of a whole record line against the clean plan of its type: a
// line that meets it gets nothing from the field checks entry by entry.
// Shared by the field checks and the record pass, which judges most lines
// by it without the entry-by-entry walk.
#include <array>
#include <cstdint>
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
  auto each = [&]<size_t... K>(std::index_sequence<K...>) { (f(list.items[K]), ...); };
  each(std::make_index_sequence<N>{});
}

// The coded field of layout entry E, of one byte or (Pair) two, against the
// domain values the tables hold, fixed while compiling: one bit for every
// text that upper-cases to a value, as the tables' own lookup keys them.
template <int16_t E, bool Pair>
struct DomainOf {
  static constexpr size_t kKeys = Pair ? 65536 : 256;
  static constexpr std::array<uint64_t, kKeys / 64> kBits = [] {
    std::array<uint64_t, kKeys / 64> bits{};
    for (const DomainRow& r : kDomainRows) {
      const std::string_view v(r.value);
      if (r.entry != E || v.size() != (Pair ? 2u : 1u)) continue;
      // Each byte as it stands and, for a capital, as its small letter; a
      // value with a small letter is matched by no upper-cased text.
      size_t keys[4] = {0};
      size_t n = 1;
      bool small = false;
      for (char c : v) {
        small |= c >= 'a' && c <= 'z';
        const bool capital = c >= 'A' && c <= 'Z';
        const size_t m = n;
        for (size_t k = 0; k < m; ++k) {
          if (capital) keys[n++] = keys[k] << 8 | static_cast<unsigned char>(c - 'A' + 'a');
          keys[k] = keys[k] << 8 | static_cast<unsigned char>(c);
        }
      }
      if (small) continue;
      for (size_t k = 0; k < n; ++k) bits[keys[k] / 64] |= uint64_t{1} << (keys[k] % 64);
    }
    return bits;
  }();
  static bool Holds(const char* p) {
    const size_t key = Pair ? (size_t{static_cast<unsigned char>(p[0])} << 8 | static_cast<unsigned char>(p[1]))
                            : static_cast<unsigned char>(p[0]);
    return (kBits[key / 64] >> (key % 64) & 1) != 0;
  }
};

// Every coded field of the clean plan of type T holds a domain value.
template <RecordType T, size_t... K>
inline bool DomainsHold(const char* row, std::index_sequence<K...>) {
  [[maybe_unused]] static constexpr CleanPlan kPlan = CleanPlanOf(T);
  return (1u & ... &
          static_cast<unsigned>(DomainOf<kPlan.domain.items[K].entry, kPlan.domain.items[K].pair>::Holds(
              row + kPlan.domain.items[K].offset))) != 0;
}

// The compulsory CNPJ/CPF field K of the clean plan of type T, as the full
// check takes it: fourteen digits not all "0" with valid CNPJ digits, or
// three blanks and eleven digits not all "0" with valid CPF digits. The
// classes prove the digits, so the check digits are all that is left.
template <RecordType T, size_t K>
inline bool IdHolds(ValidationSession& s, const char* row, const LineClasses& cls) {
  static constexpr CleanPlan::Id kId = CleanPlanOf(T).ids.items[K];
  const char* at = row + kId.offset;
  if (cls.AllDigitColumns(kId.all))
    return !cls.AllZeroColumns(kId.all) && Remembered(s.cnpjCache, at, [at] { return CnpjDigitsValid(at); });
  if (cls.AllBlankColumns(kId.head) && cls.AllDigitColumns(kId.tail))
    return !cls.AllZeroColumns(kId.tail) && Remembered(s.cnpjCache, at, [at] { return CpfDigitsValid(at + 3); });
  return false;
}
template <RecordType T, size_t... K>
inline bool IdsHold([[maybe_unused]] ValidationSession& s, [[maybe_unused]] const char* row,
                    [[maybe_unused]] const LineClasses& cls, std::index_sequence<K...>) {
  return (true && ... && IdHolds<T, K>(s, row, cls));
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
    ok &= static_cast<unsigned>(cls.NoBlankColumn(t.first)) | static_cast<unsigned>(cls.AllBlankColumns(t.field));
  });
  if (!ok) return false;
  // The plan admits only fields within the 126 columns.
  auto field = [&](CleanPlan::Span at) { return std::string_view(row.data() + at.offset, at.size); };
  EachOf<kPlan.fixed.size>(kPlan.fixed, [&](const CleanPlan::Fixed& f) { ok &= field(f.at) == f.text; });
  ok &= DomainsHold<T>(row.data(), std::make_index_sequence<kPlan.domain.size>{});
  if (!ok) return false;
  EachOf<kPlan.date.size>(kPlan.date, [&](CleanPlan::Span at) { ok &= CheckDateYmd(field(at)); });
  if (!ok) return false;
  return IdsHold<T>(s, row.data(), cls, std::make_index_sequence<kPlan.ids.size>{});
}

}  // namespace tessivar::validation::clean_plan
