// The record pass judges most records 65 and 66 in one look; it must leave
// what the checks one by one leave. Each file is validated twice, with the
// clean plans of 65 and 66 in use and out of use: the verdict, every
// critique, every counter, the run's messages, the run window's texts and
// every message shown must be the same.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "detail_files.h"
#include "fast_path_reference.h"
#include "validation_harness.h"

namespace tessivar::testing {
namespace {

class DetailLinesInOneLook : public ValidationTest {
 protected:
  // Validates `bytes` on a fresh session, with the detail plans in use or
  // not; the session is left for a look at its critiques.
  RunOutcome Run(const std::string& bytes, bool plans, bool window) {
    session = std::make_unique<validation::ValidationSession>();
    if (!plans) TurnOffDetailPlans(*session);
    env.prompts.shown.clear();
    path = dir.File("data.txt");
    WriteFileBytes(path, bytes);
    return DescribeRunOf(*session, path, window, env.prompts,
                         [](validation::ValidationSession& s, const std::string& p, RecordingRunView&) {
                           return validation::ArquivoValido(s, p);
                         });
  }

  // The message numbers of the critiques the last run stored; a message
  // made for the run counts as kRunMessage.
  std::set<int> Messages() const {
    std::set<int> out;
    for (int32_t i = 1; i <= session->critiques.GetQtdCriticas(); ++i) {
      const int n = session->critiques[i].Descricao;
      out.insert(n >= validation::kFixedMessages ? kRunMessage : n);
    }
    return out;
  }
  static constexpr int kRunMessage = -1;  // "no record 66 for the period ..."
};

// Two businesses, two months: the first with operations in both and their
// totals, the second with one operation in the first month.
std::vector<std::string> TwoBusinesses() {
  return {R10().Put(116, "20260228"),
          R11(),
          R65("20260110", 1, '1', 1000, kOtherCnpj),  // 2
          R65("20260112", 2, '2', 2000, kOtherCnpj),
          R65("20260205", 3, '1', 500, kOtherCnpj),
          R66("202601", 1000, 2000, kOtherCnpj),  // 5
          R66("202602", 500, 0, kOtherCnpj),
          R65("20260115", 1, '1', 700),  // 7
          R66("202601", 700, 0)};
}

// Each rule of the detail lines broken on its own, and lines that are clean
// in unusual ways: both judgements must agree, and the checks one by one
// must give the critique the case is about (none: the file stays valid).
TEST_F(DetailLinesInOneLook, HandPickedLinesAsTheChecksOneByOne) {
  using Lines = std::vector<std::string>;
  const std::string cpf = DetailIds().front(), last = DetailIds().back();
  struct Case {
    const char* what;
    std::function<void(Lines&)> edit;
    std::set<int> messages;  // all given by the checks one by one
  } cases[] = {
      {"valid", [](Lines&) {}, {}},
      // State.
      {"state in lower case", [](Lines& l) { l[3] = With(l[3], 104, "sp"); }, {}},
      {"state in mixed case", [](Lines& l) { l[7] = With(l[7], 104, "sP"); }, {}},
      {"another state", [](Lines& l) { l[3] = With(l[3], 104, "RJ"); }, {45, 22}},
      // Municipality.
      {"municipality blank", [](Lines& l) { l[3] = With(l[3], 106, "       "); }, {}},
      {"municipality of zeros", [](Lines& l) { l[3] = With(l[3], 106, "0000000"); }, {}},
      {"another known municipality", [](Lines& l) { l[3] = With(l[3], 106, "5300108"); }, {}},
      {"unknown municipality", [](Lines& l) { l[3] = With(l[3], 106, "3550309"); }, {38, 22}},
      {"municipality blank at its end", [](Lines& l) { l[3] = With(l[3], 106, "355030 "); }, {49, 22}},
      {"municipality blank in front", [](Lines& l) { l[3] = With(l[3], 106, " 355030"); }, {49, 22}},
      {"municipality with a blank inside", [](Lines& l) { l[3] = With(l[3], 106, "35 0308"); }, {51, 22}},
      {"municipality with a letter", [](Lines& l) { l[3] = With(l[3], 106, "355030A"); }, {51, 22}},
      // Amount.
      {"amount with a blank inside", [](Lines& l) { l[3] = With(l[3], 65, " "); }, {37, 22}},
      {"amount with a blank in front", [](Lines& l) { l[3] = With(l[3], 59, " "); }, {37, 22}},
      {"amount of zeros", [](Lines& l) { l[4] = With(l[4], 59, "0000000000000"); }, {17, 22}},
      // The header's own numbers.
      {"the header's CNPJ for a business",
       [](Lines& l) {
         for (size_t k : {7, 8}) l[k] = With(l[k], 3, kDeclarantCnpj);
       },
       {14}},
      {"the header's IE in an operation", [](Lines& l) { l[4] = With(l[4], 17, kDeclarantIe); }, {15}},
      {"another IE in an operation", [](Lines& l) { l[4] = With(l[4], 17, "123456789012"); }, {}},
      {"an IE not to the left", [](Lines& l) { l[4] = With(l[4], 17, " 12345678901"); }, {43}},
      // Dates.
      {"date before the period", [](Lines& l) { l[2] = With(l[2], 31, "20251231"); }, {16, 22, kRunMessage}},
      {"date after the period", [](Lines& l) { l[4] = With(l[4], 31, "20260301"); }, {16, 23, kRunMessage}},
      {"date that is no day", [](Lines& l) { l[4] = With(l[4], 31, "20260230"); }, {39}},
      {"first and last day of the period",
       [](Lines& l) {
         l[2] = With(l[2], 31, "20260101");
         l[4] = With(l[4], 31, "20260228");
       },
       {}},
      // Document number "0" in each of its forms, and a number that is not.
      {"document number of zeros", [](Lines& l) { l[3] = With(l[3], 39, "000000000000000000"); }, {17}},
      {"document number 0 on the left", [](Lines& l) { l[3] = With(l[3], 39, "0                 "); }, {17}},
      {"document number 0 on the right", [](Lines& l) { l[3] = With(l[3], 39, "                 0"); }, {17}},
      {"document number 00 on the left", [](Lines& l) { l[3] = With(l[3], 39, "00                "); }, {}},
      // A CPF in the CNPJ's field.
      {"CPF for a business",
       [&](Lines& l) {
         for (size_t k = 2; k <= 6; ++k) l[k] = With(l[k], 3, cpf);
       },
       {}},
      {"CPF with wrong check digits",
       [](Lines& l) {
         for (size_t k = 2; k <= 6; ++k) l[k] = With(l[k], 3, "   12345678900");
       },
       {40}},
      // Line length.
      {"operation one column short", [](Lines& l) { l[3].pop_back(); }, {1, 22}},
      {"operation one column long", [](Lines& l) { l[3] += ' '; }, {1, 22}},
      {"totals one column short", [](Lines& l) { l[5].pop_back(); }, {1, kRunMessage}},
      {"totals one column long", [](Lines& l) { l[5] += '0'; }, {1, kRunMessage}},
      // Order of the operations.
      {"operations out of order in a group", [](Lines& l) { std::swap(l[2], l[3]); }, {11, 22}},
      {"equal keys in a group", [](Lines& l) { l[3] = With(With(l[3], 31, "20260110"), 39, Digits(1, 18)); }, {}},
      {"an IE later in the order within a group",
       [](Lines& l) {
         l[3] = With(l[3], 17, "9");
         l[4] = With(l[4], 17, "9");
       },
       {}},
      {"the same operation twice", [](Lines& l) { l.insert(l.begin() + 3, l[3]); }, {22}},
      {"an operation of a business that comes before", [&](Lines& l) { l[3] = With(l[3], 3, cpf); }, {10, 22}},
      {"an operation after its group's totals", [](Lines& l) { l.insert(l.begin() + 7, l[4]); }, {12}},
      {"an operation of an earlier business after totals",
       [](Lines& l) { l.push_back(R65("20260120", 9, '1', 5, kOtherCnpj)); },
       {12}},
      {"an operation after a record of no type", [](Lines& l) { l.insert(l.begin() + 7, Rec("77")); }, {34, 13, 26}},
      {"an operation after an empty line", [](Lines& l) { l.insert(l.begin() + 7, ""); }, {34, 13, 26}},
      {"an operation after a comment", [](Lines& l) { l.insert(l.begin() + 7, "; by hand"); }, {}},
      // Totals.
      {"credit total disagrees", [](Lines& l) { l[5] = With(l[5], 37, Digits(1001, 18)); }, {22}},
      {"debit total disagrees", [](Lines& l) { l[5] = With(l[5], 55, Digits(1999, 18)); }, {22}},
      {"totals without operations or amounts", [](Lines& l) { l.push_back(R66("202602", 0, 0)); }, {}},
      {"totals without operations but amounts", [](Lines& l) { l.push_back(R66("202602", 5, 0)); }, {23}},
      {"a month's totals twice", [](Lines& l) { l.insert(l.begin() + 7, R66("202602", 0, 0, kOtherCnpj)); }, {25}},
      {"the same totals line twice", [](Lines& l) { l.push_back(l[8]); }, {42}},
      {"totals out of order", [](Lines& l) { std::swap(l[5], l[6]); }, {46, kRunMessage}},
      {"totals of a business that comes before", [](Lines& l) { l.push_back(R66("202601", 0, 0, kOtherCnpj)); }, {24}},
      {"totals after another business's operation",
       [](Lines& l) { l[8] = With(l[8], 3, kOtherCnpj); },
       {19, kRunMessage}},
      {"a month's totals missing", [](Lines& l) { l.erase(l.begin() + 6); }, {kRunMessage}},
      {"the last totals missing", [](Lines& l) { l.pop_back(); }, {kRunMessage}},
      {"totals after the period", [](Lines& l) { l.push_back(R66("202603", 0, 0)); }, {21}},
      {"totals before the period", [&](Lines& l) { l.push_back(R66("202512", 0, 0, last)); }, {21}},
      {"totals of month 13", [](Lines& l) { l[6] = With(l[6], 31, "202613"); }, {20, kRunMessage}},
      {"totals of month 00", [&](Lines& l) { l.push_back(R66("202600", 0, 0, last)); }, {20}},
      // Within a header's months across a year's end, as numbers.
      {"totals of month 13 within the period's numbers",
       [&](Lines& l) {
         l[0] = With(l[0], 108, "20251101");
         l.push_back(R66("202513", 0, 0, last));
       },
       {20}},
      {"totals of month 00 within the period's numbers",
       [&](Lines& l) {
         l[0] = With(l[0], 108, "20251101");
         l.push_back(R66("202600", 0, 0, last));
       },
       {20}},
      {"totals before 1900", [&](Lines& l) { l.push_back(R66("189912", 0, 0, last)); }, {20}},
      {"totals with a blank in the period",
       [&](Lines& l) { l.push_back(With(R66("202602", 0, 0, last), 31, "2026 2")); },
       {20}},
      {"totals after operations, after the period",
       [](Lines& l) { l[8] = With(l[8], 31, "202603"); },
       {21, kRunMessage}},
      {"a new business's totals with amounts", [&](Lines& l) { l.push_back(R66("202601", 5, 0, last)); }, {23}},
      {"a new business's totals without amounts", [&](Lines& l) { l.push_back(R66("202602", 0, 0, last)); }, {}},
      {"totals with an IE", [](Lines& l) { l[5] = With(l[5], 17, "1"); }, {47}},
      {"totals after a record of no type",
       [](Lines& l) { l.insert(l.begin() + 5, Rec("77")); },
       {34, 26, 13, kRunMessage}},
      // An operation whose critique keeps it from being the previous line
      // leaves record 11 before the totals that follow.
      {"totals with amounts right after record 11",
       [&](Lines& l) {
         l[2] = With(l[2], 106, "3550309");
         l.insert(l.begin() + 3, R66("202601", 5, 0, cpf));
       },
       {38, 18, 22}},
      {"totals without amounts right after record 11",
       [&](Lines& l) {
         l[2] = With(l[2], 106, "3550309");
         l.insert(l.begin() + 3, R66("202601", 0, 0, cpf));
       },
       {38, 22}},
      // Other records in between.
      {"a second header", [](Lines& l) { l.insert(l.begin() + 7, R10().Put(116, "20260228")); }, {2, 22}},
      {"a second record 11", [](Lines& l) { l.insert(l.begin() + 7, R11()); }, {8, 22}},
      {"totals of the file in between", [](Lines& l) { l.insert(l.begin() + 7, R90(0, 0, 0)); }, {28, 27}},
      {"nature outside its codes", [](Lines& l) { l[3] = With(l[3], 57, "3"); }, {38, 22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QemFile f;
    f.lines = TwoBusinesses();
    c.edit(f.lines);
    f.AppendTotals();
    for (bool window : {false, true}) {
      const RunOutcome fast = Run(f.Bytes(), true, window);
      EXPECT_EQ(Run(f.Bytes(), false, window), fast);
    }
    EXPECT_EQ(Messages(), c.messages) << DescribeRun(false, *session, {}, env.prompts).text;
  }
}

// Many generated files, most of them damaged by a few edits: both
// judgements must agree, the undamaged files must pass, and the damage must
// reach the rules of the detail lines.
TEST_F(DetailLinesInOneLook, GeneratedFilesAsTheChecksOneByOne) {
  Generator g(2026);
  std::set<int> seen;
  int valid = 0;
  for (int k = 0; k < 400; ++k) {
    const DetailFile d = MakeDetailFile(g);
    const std::string bytes = d.file.Bytes();
    const bool window = k % 3 == 0;
    const RunOutcome fast = Run(bytes, true, window);
    ASSERT_EQ(Run(bytes, false, window), fast) << "file " << k << "\n" << bytes;
    const std::set<int> messages = Messages();
    seen.insert(messages.begin(), messages.end());
    if (d.edits == 0) {
      EXPECT_TRUE(messages.empty()) << "file " << k << "\n" << fast.text << bytes;
      ++valid;
    }
  }
  EXPECT_GT(valid, 40);
  for (int n :
       {1, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 34, 37, 38, 42, 45, 46, 49, 51, kRunMessage})
    EXPECT_TRUE(seen.count(n)) << "no file gave message " << n;
}

}  // namespace
}  // namespace tessivar::testing
