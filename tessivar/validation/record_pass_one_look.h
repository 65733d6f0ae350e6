#pragma once
// The one-look judges of the usual detail lines (see record_pass_parts.h).
#include "validation/record_pass_parts.h"

namespace tessivar::validation {
namespace {

bool Pass::Clean65() {
  const char* p = row_.data();
  const LineClasses cls = scans_.classes(p);
  // The line alone: state, municipality, the fields by the plan, the
  // header's own CNPJ and IE, the header's dates, the document number.
  if (UpperAscii(p[103]) != uf_[0] || UpperAscii(p[104]) != uf_[1]) return false;
  if (cls.AllDigitColumns(kMunicipioColumns)) {
    const uint64_t code = DigitsValueAfter8(p + 105, 7);
    // The next line's municipality is on its way while this one is judged.
    if (const char* next = reader_->PeekRecord())
      registry_.Prefetch(static_cast<uint32_t>(DigitsValueAfter8(next + 105, 7)));
    if (code != 0 && !registry_.ValidaMunIBGE(static_cast<int32_t>(code))) return false;
  } else if (!cls.AllBlankColumns(kMunicipioColumns)) {
    return false;
  }
  // The plan holds the amount to digits and the document number to no
  // leading blank, so neither needs a test of its own here.
  static_assert(CleanPlanOf(R65).digits.Contains(kAmountColumns));
  static_assert(CleanPlanOf(R65).firstNotBlank.Contains(kDocumentFirst));
  if (!clean_plan::PlainlyClean<R65>(s_, row_, cls)) return false;
  if (Same14(p + 2, r10_.CNPJ)) return false;
  if (!cls.AllBlankColumns(kIeColumns) && Same14(p + 16, r10_.IE)) return false;
  const uint64_t ymd = DigitsValueAfter8(p + 30, 8);
  if (ymd < diYmd_ || ymd > dfYmd_) return false;
  // No document number "0", zero-filled or alone on the left.
  if (cls.AllZeroColumns(kDocumentColumns) ||
      (cls.AllBlankColumns(kDocumentColumns & ~kDocumentFirst) && cls.AllZeroColumns(kDocumentFirst)))
    return false;
  // The order against the previous line: a new group closes the last one.
  bool newGroup = false;
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R65) {
    const int c = ComparePrevious(3, 28);
    if (c < 0 || (c == 0 && ComparePrevious(31, 26) < 0)) return false;
    newGroup = c > 0 && ComparePrevious(3, 14) != 0;
  } else if (pt == R66) {
    if (ComparePrevious(3, 14) <= 0) return false;
    newGroup = true;
  } else if (pt != R10 && pt != R11) {
    return false;
  }
  Count(R65);
  if (newGroup) {
    CheckSum(s_, soma_, i_, R65);
    soma_.Reset();
  }
  soma_.Add(static_cast<int32_t>(ymd / 100), p[56], static_cast<int64_t>(FieldDigitsValue<13>(p + 58)));
  return true;
}

bool Pass::Clean66() {
  const char* p = row_.data();
  const LineClasses cls = scans_.classes(p);
  // The plan holds the period and both amounts to digits, the IE to blanks.
  if (!clean_plan::PlainlyClean<R66>(s_, row_, cls)) return false;
  const uint64_t period = DigitsValueAfter8(p + 30, 6);
  const uint64_t credito = FieldDigitsValue<18>(p + 36);
  const uint64_t debito = FieldDigitsValue<18>(p + 54);
  // The sums of the period's records 65, or none and no amount. Use marks
  // the period as asked for, as the one-by-one checks would again.
  auto sumsAgree = [&] {
    if (!PeriodInRange(period)) return false;
    const tSomaPeriodo* sums = soma_.Use(static_cast<int32_t>(period));
    if (!sums) return credito == 0 && debito == 0;
    return static_cast<uint64_t>(sums->Credito) == credito && static_cast<uint64_t>(sums->Debito) == debito;
  };
  bool newGroup = false;
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R11) {
    if (credito != 0 || debito != 0) return false;
  } else if (pt == R65) {
    if (ComparePrevious(3, 14) != 0 || !sumsAgree()) return false;
  } else if (pt == R66) {
    const int c = ComparePrevious(3, 14);
    if (c < 0) return false;
    if (c == 0) {
      if (ComparePrevious(31, 6) <= 0 || !sumsAgree()) return false;
    } else {
      if (!PeriodInRange(period) || credito != 0 || debito != 0) return false;
      newGroup = true;
    }
  } else {
    return false;
  }
  Count(R66);
  if (newGroup) {
    CheckSum(s_, soma_, i_, R66);
    soma_.Reset();
  }
  return true;
}

}  // namespace
}  // namespace tessivar::validation
