#pragma once
// The record pass's checks of each record type, one by one, for the lines
// the one-look judges did not pass whole: the header (10, 11), the details
// (65, 66) with their order, periods and sums, and the totals (90). See
// record_pass_parts.h.
#include <cstring>
#include <optional>
#include <string_view>

#include "validation/field_validation.h"
#include "validation/record_pass_parts.h"

namespace tessivar::validation {
namespace {

void Pass::Record10() {
  Count(R10);
  if (rowLength_ != 126) return Critique(1, 0);
  if (crit_.Lidos(R10) >= 2) return Critique(2, 0);
  di_ = MatchDateYmd(Mid(row_, 108, 8));
  df_ = MatchDateYmd(Mid(row_, 116, 8));
  diYmd_ = YmdOf(di_);
  dfYmd_ = YmdOf(df_);
  int y, m, d;
  SplitDate(di_, y, m, d);
  if (d != 1) Critique(3, 9);
  if (di_ > today_) Critique(4, 9);
  SplitDate(df_, y, m, d);
  if (d != LastDayOfMonth(df_)) Critique(5, 10);
  if (df_ > today_) Critique(4, 10);
  if (di_ > df_) Critique(6, 10);
  std::string_view ie = TrimSpaces(FieldText(r10_.IE));
  if (ie.empty()) {
    Critique(17, 3, CritiqueKind::Warning);
  } else {
    char back[14];
    int16_t r = ConsisteInscricaoEstadual(ie, r10_.UF, back);
    if (r == 1 || IsZeroValue(ie)) Critique(7, 3);
  }
}

void Pass::Record11() {
  Count(R11);
  if (rowLength_ != 126) return Critique(1, 0);
  if (crit_.Lidos(R11) >= 2) return Critique(8, 0);
  const tRegistro11& r11 = s_.file.gtRegistro11;
  if (ValidaLinha(s_, row_, R11, i_) && IsZeroValue(FieldText(r11.Numero)) && AllBlank(FieldText(r11.Complemento)))
    Critique(9, 16);
}

void Pass::Record90() {
  Count(R90);
  if (crit_.Lidos(R90) >= 2) {
    skip_ = true;
    return Critique(27, 0);
  }
  NeedCount();
  if (i_ != s_.lTotalLinhas) {
    skip_ = true;
    return Critique(28, 0);
  }
  CheckSum(s_, soma_, i_, R90);
  soma_.Reset();
  if (prev_.Type() == R65) return;
  if (rowLength_ != 126) {
    skip_ = true;
    return Critique(1, 0);
  }
  if (Mid(row_, 3, 14) != FieldText(r10_.CNPJ)) Critique(29, 44);
  if (Mid(row_, 17, 14) != FieldText(r10_.IE)) Critique(30, 45);
  ValidaLinha(s_, row_, R90, i_);
  if (ValueOf(Mid(row_, 33, 8)) != static_cast<uint64_t>(crit_.Lidos(R65))) Critique(31, 47);
  if (ValueOf(Mid(row_, 43, 8)) != static_cast<uint64_t>(crit_.Lidos(R66))) Critique(32, 49);
  if (s_.lTotalLinhas < 0 || ValueOf(Mid(row_, 53, 8)) != static_cast<uint64_t>(s_.lTotalLinhas)) Critique(33, 51);
}

void Pass::Record65() {
  Count(R65);
  if (rowLength_ != 126) return Critique(1, 0);
  const LineClasses cls(row_);

  // 1. One state per file.
  std::string_view uf = Mid(row_, 104, 2);
  if (UpperAscii(uf[0]) != UpperAscii(s_.file.gsUF[0]) || UpperAscii(uf[1]) != UpperAscii(s_.file.gsUF[1])) {
    Critique(45, 35);
    skip_ = true;
  }
  // 2. Municipality. Seven digits, the usual case, need no trimming; seven
  // characters that are not all digits are not numeric.
  const bool sevenDigits = cls.AllDigitColumns(kMunicipioColumns);
  std::string_view t = sevenDigits ? Mid(row_, 106, 7) : TrimSpaces(Mid(row_, 106, 7));
  if (!t.empty()) {
    if (t.size() < 7) {
      Critique(49, 36);
      skip_ = true;
    } else if (sevenDigits) {
      uint64_t code = DigitsValueAfter8(t.data(), 7);
      if (code != 0 && !registry_.ValidaMunIBGE(static_cast<int32_t>(code))) {
        Critique(38, 36);
        skip_ = true;
      }
    } else {
      Critique(51, 36);
      skip_ = true;
    }
  }
  // 3. Order against the previous line.
  const std::optional<RecordType> pt = prev_.Type();
  if (pt == R10 || pt == R11) {
  } else if (pt == R65) {
    int c = ComparePrevious(3, 28);
    if (c > 0) {
      if (ComparePrevious(3, 14) != 0) {
        CheckSum(s_, soma_, i_, R65);
        soma_.Reset();
      }
    } else if (c < 0) {
      Critique(10, 0);
      skip_ = true;
    } else if (ComparePrevious(31, 26) < 0) {
      Critique(11, 0);
      skip_ = true;
    }
  } else if (pt == R66) {
    if (ComparePrevious(3, 14) <= 0) {
      Critique(12, 0);
      skip_ = true;
    }
    if (!skip_) {
      CheckSum(s_, soma_, i_, R65);
      soma_.Reset();
    }
  } else {
    Critique(13, 0);
    skip_ = true;
  }
  // 4. Amount.
  std::string_view v = Mid(row_, 59, 13);
  if (!cls.Digits(kAmountColumns)) {
    Critique(37, 29);
    skip_ = true;
  }
  if (skip_) return;
  // 5. Fields, then the sums whatever the fields said.
  uint64_t period;
  if (ValidaLinha(s_, row_, R65, i_, cls)) {
    // A line of 126 columns holds both fields whole.
    if (Same14(row_.data() + 2, r10_.CNPJ)) Critique(14, 23);
    if (!cls.AllBlankColumns(kIeColumns) && Same14(row_.data() + 16, r10_.IE)) Critique(15, 24);
    // The line passed its field checks, so its date is a real day, and its
    // digits compare as the date does.
    const uint64_t ymd = DigitsValueAfter8(row_.data() + 30, 8);
    if (ymd < diYmd_ || ymd > dfYmd_) Critique(16, 25);
    period = ymd / 100;  // the date's year and month
    // The document number is "0" alone, left, right or zero-filled.
    if (cls.AllZeroColumns(kDocumentColumns) ||
        (cls.AllBlankColumns(kDocumentColumns & ~kDocumentFirst) && cls.AllZeroColumns(kDocumentFirst)) ||
        (cls.AllBlankColumns(kDocumentColumns & ~kDocumentLast) && cls.AllZeroColumns(kDocumentLast)))
      Critique(17, 26);
  } else {
    period = cls.AllDigitColumns(kPeriodColumns) ? DigitsValueAfter8(row_.data() + 30, 6) : ValueOf(Mid(row_, 31, 6));
  }
  soma_.Add(static_cast<int32_t>(period), row_[56], static_cast<int64_t>(DigitsValue(v)));
}

bool Pass::PeriodP1P2(std::string_view period, uint64_t value, bool digits) {
  // The period with the day 01 added is a date. Six digits make one when
  // the year is 1900 or later and the month a month: every month has a
  // first day.
  bool date;
  if (digits) {
    const uint64_t month = value % 100;
    date = value / 100 >= 1900 && month >= 1 && month <= 12;
  } else {
    char text[8] = {' ', ' ', ' ', ' ', ' ', ' ', '0', '1'};
    size_t n = period.size() < 6 ? period.size() : 6;
    std::memcpy(text, period.data(), n);
    date = CheckDateYmd(std::string_view(text, n + 2));
  }
  if (!date) {
    Critique(20, 40);
    skip_ = true;
    return false;
  }
  if (value < periodFrom_ || value > periodTo_) {
    Critique(21, 40);
    skip_ = true;
    return false;
  }
  return true;
}

void Pass::Record66() {
  Count(R66);
  if (rowLength_ != 126) return Critique(1, 0);
  const std::optional<RecordType> pt = prev_.Type();
  const LineClasses cls(row_);
  std::string_view period = Mid(row_, 31, 6);
  const bool periodDigits = cls.AllDigitColumns(kPeriodColumns);
  const uint64_t periodValue = periodDigits ? DigitsValueAfter8(row_.data() + 30, 6) : ValueOf(period);
  // Amounts of digits only, the usual case, are read eight digits at a time.
  auto amount = [&](size_t start, ColumnSet columns) {
    std::string_view v = Mid(row_, start, 18);
    return cls.AllDigitColumns(columns) ? DigitsValue(v) : ValueOf(v);
  };
  uint64_t credito = amount(37, kCreditColumns);
  uint64_t debito = amount(55, kDebitColumns);

  auto periodCheck = [&] {
    if (!PeriodP1P2(period, periodValue, periodDigits)) return;
    const tSomaPeriodo* sums = soma_.Use(static_cast<int32_t>(periodValue));
    if (sums) {
      if (static_cast<uint64_t>(sums->Credito) != credito) Critique(22, 41);
      if (static_cast<uint64_t>(sums->Debito) != debito) Critique(22, 42);
    } else if (!IsZeroValue(Mid(row_, 37, 36))) {
      Critique(23, 40);
    }
  };

  if (pt == R11) {
    if (credito != 0 || debito != 0) Critique(18, 40);
  } else if (pt == R65) {
    if (ComparePrevious(3, 14) != 0) {
      Critique(19, 0);
      skip_ = true;
    } else {
      periodCheck();
    }
  } else if (pt == R66) {
    int c = ComparePrevious(3, 14);
    if (c < 0) {
      Critique(24, 0);
      skip_ = true;
    } else if (c == 0) {
      int p = ComparePrevious(31, 6);
      if (p == 0) {
        Critique(25, 40);
        skip_ = true;
      } else if (p < 0) {
        Critique(46, 40);
        skip_ = true;
      } else {
        periodCheck();
      }
    } else {
      CheckSum(s_, soma_, i_, R66);
      soma_.Reset();
      if (PeriodP1P2(period, periodValue, periodDigits) && (credito != 0 || debito != 0)) Critique(23, 40);
    }
  } else {
    Critique(26, 0);
    skip_ = true;
  }
  if (!skip_) ValidaLinha(s_, row_, R66, i_, cls);
}

}  // namespace
}  // namespace tessivar::validation
