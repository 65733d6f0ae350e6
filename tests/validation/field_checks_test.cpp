// The word-at-a-time field tests and the clean-line shortcut of the field
// checks, each against the plain byte-by-byte answer it stands for.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "qem_builder.h"
#include "test_support.h"
#include "validation/field_validation.h"
#include "validation/text_fields.h"
#include "validation/text_fields_simd.h"

namespace tessivar::testing {
namespace {

using validation::ColumnSet;
using validation::LineClasses;

// Mostly the bytes the field tests tell apart, so that runs of digits,
// blanks and zeros are common.
std::string RandomRow(std::mt19937& rng, size_t size) {
  static const char kBytes[] = "0000123456789     aZ-+.;\xe9\x00";
  std::string row(size, ' ');
  for (char& c : row) c = kBytes[rng() % (sizeof kBytes - 1)];
  if (rng() % 4 == 0)  // long runs of one byte
    for (size_t k = rng() % (size + 1); k < size && rng() % 16 != 0; ++k) row[k] = rng() % 2 ? '0' : ' ';
  return row;
}

TEST(LineClasses, AnswerAsTheTextHelpersDo) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 20000; ++round) {
    // Records are 126 bytes; other lengths take the byte loop.
    size_t size = rng() % 3 ? 126 : rng() % 131;
    std::string row = RandomRow(rng, size);
    LineClasses cls(row);
    for (int f = 0; f < 8; ++f) {
      // Fields lie within the first 128 columns, which the classes cover.
      size_t start = 1 + rng() % 128, len = 1 + rng() % std::min<size_t>(20, 129 - start);
      ColumnSet cols = ColumnSet::Range(start, len);
      std::string_view v = validation::Mid(row, start, len);
      SCOPED_TRACE("row \"" + row + "\" columns " + std::to_string(start) + "+" + std::to_string(len));
      ASSERT_EQ(cls.Digits(cols), validation::IsDigits(v));
      ASSERT_EQ(cls.AllBlank(cols), validation::AllBlank(v));
      if (validation::IsDigits(v)) {
        ASSERT_EQ(cls.ZeroDigits(cols), validation::IsZeroValue(v));
        if (v.size() <= 19) {
          ASSERT_EQ(validation::DigitsValue(v), validation::ValueOf(v));
        }
      }
      if (size == 126 && start + len - 1 <= 126) {
        bool digits = true, blanks = true, noBlank = true, zeros = true;
        for (char c : v) {
          digits = digits && c >= '0' && c <= '9';
          blanks = blanks && c == ' ';
          noBlank = noBlank && c != ' ';
          zeros = zeros && c == '0';
        }
        ASSERT_EQ(cls.AllDigitColumns(cols), digits);
        ASSERT_EQ(cls.AllBlankColumns(cols), blanks);
        ASSERT_EQ(cls.NoBlankColumn(cols), noBlank);
        ASSERT_EQ(cls.AllZeroColumns(cols), zeros);
      }
    }
  }
}

#if defined(TESSIVAR_LINE_CLASSES_AVX2)
// Each processor's way of sorting a record's bytes gives the classes a byte
// at a time gives, whichever way this processor's LineClasses takes.
TEST(LineClasses, EveryWayOfSortingAgrees) {
  std::mt19937 rng(2468);
  auto same = [](ColumnSet a, ColumnSet b) { return a.lo == b.lo && a.hi == b.hi; };
  for (int round = 0; round < 5000; ++round) {
    const std::string row = RandomRow(rng, 126);
    ColumnSet digit, blank, zero;
    for (size_t k = 0; k < row.size(); ++k) {
      const ColumnSet bit = ColumnSet::Range(k + 1, 1);
      if (row[k] >= '0' && row[k] <= '9') digit = digit | bit;
      if (row[k] == ' ') blank = blank | bit;
      if (row[k] == '0') zero = zero | bit;
    }
    ColumnSet d, b, z;
    if (validation::detail::HaveAvx2()) {
      validation::detail::Classify126(row.data(), d, b, z);
      ASSERT_TRUE(same(d, digit) && same(b, blank) && same(z, zero)) << row;
    }
    if (validation::detail::HaveAvx512()) {
      validation::detail::Classify126Avx512(row.data(), d, b, z);
      ASSERT_TRUE(same(d, digit) && same(b, blank) && same(z, zero)) << row;
    }
    // The way the record pass takes, chosen once for this processor.
    const validation::LineClasses chosen = validation::RecordLines().classes(row.data());
    for (size_t k = 0; k < row.size(); ++k) {
      const ColumnSet bit = ColumnSet::Range(k + 1, 1);
      ASSERT_EQ(chosen.AllDigitColumns(bit), !(digit & bit).None()) << row << " column " << k + 1;
      ASSERT_EQ(chosen.AllBlankColumns(bit), !(blank & bit).None()) << row << " column " << k + 1;
      ASSERT_EQ(chosen.AllZeroColumns(bit), !(zero & bit).None()) << row << " column " << k + 1;
    }
  }
}
#endif

// Pairs of lines like a detail line and the one before it: a shared head,
// then any bytes (high ones included, which compare as unsigned), of
// lengths around the fields' ends.
TEST(FirstDifference, AnswersFieldComparisonsAsCompareTextDoes) {
  // The fields the record rules compare, and a few more that end inside a word.
  static constexpr std::pair<size_t, size_t> kFields[] = {{3, 28}, {3, 14},  {31, 26},  {31, 6},  {0, 5},
                                                          {1, 2},  {57, 14}, {100, 19}, {106, 7}, {17, 15}};
  std::mt19937 rng(777);
  for (int round = 0; round < 20000; ++round) {
    std::string a = RandomRow(rng, rng() % 3 ? 126 : rng() % 70);
    std::string b = a.substr(0, rng() % (a.size() + 1));
    while (b.size() < 126 && rng() % 40 != 0) b += static_cast<char>(rng() % 3 ? '0' + rng() % 10 : rng() % 256);
    if (rng() % 2) std::swap(a, b);
    const size_t diff = validation::FirstDifference(a, b);
    size_t plain = 0;
    while (plain < a.size() && plain < b.size() && a[plain] == b[plain]) ++plain;
    ASSERT_EQ(diff, plain) << a << "|" << b;
    if (a.size() == 126 && b.size() == 126) {
      ASSERT_EQ(validation::RecordLines().firstDifference(a.data(), b.data()), plain) << a << "|" << b;
    }
    for (auto [start, len] : kFields) {
      ASSERT_EQ(validation::CompareMid(a, b, diff, start, len),
                validation::CompareText(validation::Mid(a, start, len), validation::Mid(b, start, len)))
          << "\"" << a << "\" \"" << b << "\" " << start << "+" << len;
      if (a.size() == 126 && b.size() == 126 && validation::FieldFitsWords126(start, len)) {
        ASSERT_EQ(validation::CompareMid126(a.data(), b.data(), diff, start, len),
                  validation::CompareText(validation::Mid(a, start, len), validation::Mid(b, start, len)))
            << "\"" << a << "\" \"" << b << "\" " << start << "+" << len;
      }
    }
  }
}

// The run window's counter: every group of three digits after a dot, the
// sign in front, and the same text when added to one already there.
TEST(FormatThousands, GroupsDigitsAsTheCounterShowsThem) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1.000"},
      {15504, "15.504"},
      {1000000, "1.000.000"},
      {2147483647, "2.147.483.647"},
      {-1, "-1"},
      {-1234, "-1.234"},
      {std::numeric_limits<int64_t>::min(), "-9.223.372.036.854.775.808"},
  };
  for (const auto& [n, text] : cases) {
    EXPECT_EQ(validation::FormatThousands(n), text) << n;
    std::string out = "775 de ";
    validation::AppendThousands(out, n);
    EXPECT_EQ(out, std::string("775 de ") + text) << n;
  }
}

TEST(DigitsValue, ReadsEveryLengthUpToNineteenDigits) {
  std::mt19937_64 rng(7);
  for (size_t n = 0; n <= 19; ++n) {
    for (int k = 0; k < 200; ++k) {
      std::string v(n, '9');
      if (k > 0)
        for (char& c : v) c = static_cast<char>('0' + rng() % 10);
      ASSERT_EQ(validation::DigitsValue(v), validation::ValueOf(v)) << v;
      if (n >= 1 && n <= 8) {
        // Whatever stands before the field (blanks, letters, bytes below "0").
        std::string row = std::string(8, static_cast<char>(rng() % 256)) + v;
        ASSERT_EQ(validation::DigitsValueAfter8(row.data() + 8, n), validation::ValueOf(v)) << v;
      }
    }
  }
}

struct Outcome {
  bool result;
  std::vector<std::string> critiques;  // message/kind/entry of each
  bool operator==(const Outcome&) const = default;
};

Outcome Check(validation::ValidationSession& s, const std::string& row, validation::RecordType tr) {
  s.critiques.SetQtdCriticas(0);
  Outcome o{validation::ValidaLinha(s, row, tr, 7), {}};
  for (int32_t i = 1; i <= s.critiques.GetQtdCriticas(); ++i) {
    const validation::tCritica& c = s.critiques[i];
    o.critiques.push_back(std::to_string(c.Descricao) + "/" + std::to_string(static_cast<int32_t>(c.Tipo)) + "/" +
                          std::to_string(c.Indice));
  }
  return o;
}

// The clean plans the checks use are worked out while compiling; they must
// be the plans the same layout gives when worked out as the program runs.
TEST(CleanLineShortcut, PlansFixedWhileCompilingAreThoseOfTheRunningProgram) {
  using T = validation::RecordType;
  static constexpr std::array<validation::CleanPlan, 5> compiled = {
      validation::CleanPlanOf(T::R10), validation::CleanPlanOf(T::R11), validation::CleanPlanOf(T::R65),
      validation::CleanPlanOf(T::R66), validation::CleanPlanOf(T::R90)};
  validation::ValidationTables tables;
  for (T t : validation::kRecordTypes) {
    const size_t k = validation::SummaryIndex(t);
    EXPECT_TRUE(compiled[k] == tables.clean[k]) << validation::RecordCode(t);
    EXPECT_TRUE(compiled[k].usable) << validation::RecordCode(t);
  }
}

// A line that meets its type's clean plan must get exactly what the checks
// entry by entry give it: nothing, and True. Every column of a valid line of
// each type is replaced in turn by bytes that break some check, and whole
// fields are blanked, zeroed and shifted.
TEST(CleanLineShortcut, AgreesWithTheChecksEntryByEntry) {
  FakeEnvironment env;
  validation::ValidationSession fast, slow;
  fast.file.gsUF[0] = slow.file.gsUF[0] = 'S';
  fast.file.gsUF[1] = slow.file.gsUF[1] = 'P';
  for (validation::CleanPlan& p : slow.tables.clean) p.usable = false;
  for (const validation::CleanPlan& p : fast.tables.clean) ASSERT_TRUE(p.usable);

  using T = validation::RecordType;
  const std::vector<std::pair<T, std::string>> lines = {
      {T::R10, R10()}, {T::R11, R11()},
      {T::R65, R65()}, {T::R65, R65("20240229", 0, '2', 1, kOtherCnpj)},
      {T::R66, R66()}, {T::R90, QemFile::Valid().lines.back()},
  };
  int shortcuts = 0;
  for (const auto& [tr, valid] : lines) {
    ASSERT_EQ(valid.size(), 126u);
    std::vector<std::string> variants = {valid};
    for (size_t col = 0; col < valid.size(); ++col) {
      for (char c : std::string(" 0019aA-\xe9")) {
        std::string v = valid;
        v[col] = c;
        variants.push_back(v);
      }
      // Coded fields match whatever the case of their letters.
      if (valid[col] >= 'A' && valid[col] <= 'Z') {
        std::string v = valid;
        v[col] = static_cast<char>(valid[col] - 'A' + 'a');
        variants.push_back(v);
      }
    }
    const auto& plan = fast.tables.plan;
    validation::EntryRange range = validation::EntriesOf(tr);
    for (int e = range.first; e <= range.last; ++e) {
      const auto& f = plan[static_cast<size_t>(e)];
      for (std::string fill : {std::string(f.tamanho, ' '), std::string(f.tamanho, '0'),
                               " " + valid.substr(f.inicio - 1u, f.tamanho - 1u)}) {
        std::string v = valid;
        v.replace(f.inicio - 1u, f.tamanho, fill);
        variants.push_back(v);
      }
    }
    for (const std::string& v : variants) {
      Outcome a = Check(fast, v, tr), b = Check(slow, v, tr);
      ASSERT_EQ(a, b) << validation::RecordCode(tr) << " \"" << v << '"';
      if (b.result && b.critiques.empty()) ++shortcuts;
    }
  }
  EXPECT_GT(shortcuts, 100);  // the valid lines and many harmless changes are clean
  EXPECT_TRUE(env.prompts.shown.empty());
}

}  // namespace
}  // namespace tessivar::testing
