#pragma once
// Small data files of detail records for holding the record pass's one-look
// judgement of records 65 and 66 to its checks one by one: a header, groups
// of operations in order with monthly totals that agree, then edits that
// each break one rule of the detail records or keep a line clean in an
// unusual way. Every choice is drawn from a source of numbers: a seeded
// generator in the tests, the input's bytes in the fuzz target. Plain C++,
// no test framework.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/cnpj_cpf_checks.h"
#include "qem_builder.h"

namespace tessivar::testing {

// Choices drawn from input bytes; all zero once the bytes run out.
class ByteChoices {
 public:
  ByteChoices(const uint8_t* p, size_t n) : p_(p), n_(n) {}
  size_t Below(size_t m) {
    size_t v = 0;
    for (size_t range = 1; range < m && n_ > 0; range <<= 8, ++p_, --n_) v = v << 8 | *p_;
    return m ? v % m : 0;
  }

 private:
  const uint8_t* p_;
  size_t n_;
};

// `text` put at the 1-based column of a copy of `line`, which grows with
// blanks when it is too short.
inline std::string With(std::string line, size_t column, std::string_view text) {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
  return line;
}

// The twelve digits of a CNPJ's base with their check digits; nine digits
// of a CPF with theirs, after the three blanks of the field's CPF form.
inline std::string CnpjOf(std::string_view base) {
  for (unsigned long long d = 0; d < 100; ++d)
    if (CheckCNPJ(std::string(base) + Digits(d, 2))) return std::string(base) + Digits(d, 2);
  return std::string(base) + "00";
}
inline std::string CpfFieldOf(std::string_view base) {
  for (unsigned long long d = 0; d < 100; ++d)
    if (CheckCPF(std::string(base) + Digits(d, 2))) return "   " + std::string(base) + Digits(d, 2);
  return "   " + std::string(base) + "00";
}

// The businesses of generated files in the order their groups must take:
// CPFs first (a blank sorts before a digit). The declarant is not one.
inline const std::vector<std::string>& DetailIds() {
  static const std::vector<std::string> ids = [] {
    std::vector<std::string> v = {CpfFieldOf("123456789"), CpfFieldOf("987654321"), kOtherCnpj,
                                  kBusinessCnpj,           CnpjOf("223334440001"),  CnpjOf("998877660001")};
    std::sort(v.begin(), v.end());
    return v;
  }();
  return ids;
}

// Header periods: one month, a quarter, and months across a year's end.
struct HeaderPeriod {
  const char* from;
  const char* to;
  std::vector<std::string> months;
};
inline const std::vector<HeaderPeriod>& HeaderPeriods() {
  static const std::vector<HeaderPeriod> periods = {
      {"20260101", "20260131", {"202601"}},
      {"20260101", "20260331", {"202601", "202602", "202603"}},
      {"20251101", "20260228", {"202511", "202512", "202601", "202602"}},
  };
  return periods;
}

// Municipality fields that pass: known codes, zeros and blanks.
inline constexpr const char* kCleanMunicipalities[] = {"3550308", "1100015", "5300108",
                                                       "3304557", "0000000", "       "};

// One edit of a detail line (or of the lines around the details): lines 0
// and 1 are the header and stay as they are.
template <typename Choices>
void EditDetails(Choices& c, std::vector<std::string>& l) {
  if (l.size() <= 2) return;
  auto pick = [&](const std::vector<const char*>& texts) { return texts[c.Below(texts.size())]; };
  auto any = [&] { return 2 + c.Below(l.size() - 2); };
  // A line of the type, or any detail line when there is none.
  auto of = [&](std::string_view type) -> std::string& {
    std::vector<size_t> at;
    for (size_t k = 2; k < l.size(); ++k)
      if (l[k].compare(0, 2, type) == 0) at.push_back(k);
    return l[at.empty() ? any() : at[c.Below(at.size())]];
  };
  const std::string& id = DetailIds()[c.Below(DetailIds().size())];
  const std::string month = pick({"202511", "202512", "202601", "202602", "202603", "202604"});
  switch (c.Below(20)) {
    case 0: {  // out of order, within a group or across two
      const size_t k = any();
      if (k + 1 < l.size()) std::swap(l[k], l[k + 1]);
      break;
    }
    case 1: {  // a line twice
      const size_t k = any();
      l.insert(l.begin() + static_cast<long>(k), l[k]);
      break;
    }
    case 2: {  // the same keys with another nature and amount
      const size_t k = any();
      if (l[k].compare(0, 2, "65") != 0) break;
      std::string copy = With(With(l[k], 57, c.Below(2) ? "1" : "2"), 59, Digits(c.Below(5000), 13));
      l.insert(l.begin() + static_cast<long>(k) + 1, copy);
      break;
    }
    case 3: {  // totals that disagree, or amounts for a month without operations
      std::string& r = of("66");
      const std::string amount = Digits(c.Below(3) * c.Below(100000), 18);
      r = c.Below(2) ? With(r, 37, amount) : With(r, 55, amount);
      break;
    }
    case 4:  // a line missing: sums disagree, or a month's totals are missing
      l.erase(l.begin() + static_cast<long>(any()));
      break;
    case 5: {  // periods outside the header's or no period at all
      std::string& r = of("66");
      r = With(r, 31,
               c.Below(2) ? month : pick({"202513", "202600", "189912", "      ", "2026 1", "20260A", "000000"}));
      break;
    }
    case 6: {  // totals of a group without operations, with or without amounts
      const unsigned long long amount = c.Below(2) * (1 + c.Below(1000));
      l.insert(l.begin() + static_cast<long>(any()), R66(month, amount, c.Below(2) * amount, id));
      break;
    }
    case 7: {  // the state in another case, another state, none
      std::string& r = of("65");
      r = With(r, 104, pick({"sp", "Sp", "sP", "RJ", "  ", "XX", "S "}));
      break;
    }
    case 8: {  // municipalities known, unknown, partly blank, not a number
      std::string& r = of("65");
      r = With(r, 106,
               c.Below(2) ? kCleanMunicipalities[c.Below(std::size(kCleanMunicipalities))]
                          : pick({"3550309", "9999999", "355030 ", " 355030", "35 0308", "355030A", "0      "}));
      break;
    }
    case 9: {  // amounts with a blank, of zeros, all blank
      std::string& r = of("65");
      r = c.Below(2) ? With(r, 59 + c.Below(13), " ") : With(r, 59, pick({"0000000000000", "             "}));
      break;
    }
    case 10: {  // the header's own CNPJ or IE, another IE, an IE not to the left
      std::string& r = c.Below(3) ? of("65") : of("66");
      r = c.Below(3) == 0 ? With(r, 3, kDeclarantCnpj)
                          : With(r, 17, pick({kDeclarantIe, "123456789012  ", " 12345678901  ", "000000000000  "}));
      break;
    }
    case 11: {  // dates outside the header's period, no date at all
      std::string& r = of("65");
      r = With(r, 31,
               c.Below(2) ? month + Digits(1 + c.Below(31), 2)
                          : pick({"20251031", "20260401", "20260230", "00000000", "2026011 ", "20261315"}));
      break;
    }
    case 12: {  // the document number "0" in each of its forms, and near them
      std::string& r = of("65");
      r = With(r, 39,
               pick({"000000000000000000", "0                 ", "                 0", "00                ",
                     "                  ", " 0                ", "1                 "}));
      break;
    }
    case 13: {  // the business: another one, CPFs and CNPJs that fail
      std::string& r = of(c.Below(2) ? "65" : "66");
      r = With(r, 3,
               c.Below(2) ? id
                          : pick({"   12345678900", "   00000000000", "  123456789012", "00000000000000",
                                  "11444777000162", "1144477700016 "}));
      break;
    }
    case 14: {  // lines of 125 and 127 columns and others
      std::string& r = l[any()];
      if (c.Below(2)) {
        if (!r.empty()) r.pop_back();
      } else {
        r += c.Below(2) ? " " : "x";
      }
      break;
    }
    case 15: {  // records of other types and other lines in between
      std::vector<std::string> others = {Rec("77"), R10(), R11(), R90(0, 0, 0), "; a note", "", Rec("65"), Rec("66")};
      l.insert(l.begin() + static_cast<long>(any()), others[c.Below(others.size())]);
      break;
    }
    case 16: {  // a byte that breaks some field check, or does not
      std::string& r = l[any()];
      if (!r.empty()) r[c.Below(r.size())] = " 0019aA-\xe9"[c.Below(9)];
      break;
    }
    case 17: {  // natures and kinds outside their codes
      std::string& r = of("65");
      r = c.Below(2) ? With(r, 57, pick({"3", " ", "0"})) : With(r, 58, pick({"9", " ", "2"}));
      break;
    }
    case 18: {  // other fields of 65: model, fiscal number, CEP, point of sale, blanks
      std::string& r = of("65");
      static constexpr size_t kColumns[] = {72, 74, 80, 84, 90, 92, 100, 113};
      r = With(r, kColumns[c.Below(std::size(kColumns))], pick({" ", "0", "A", "00"}));
      break;
    }
    case 19: {  // totals right after the first operation, which may have failed
      std::string& first = of("65");
      first = With(first, 106, pick({"3550309", "3550308"}));
      const size_t k = static_cast<size_t>(&first - l.data());
      l.insert(l.begin() + static_cast<long>(k) + 1, R66(month, c.Below(2) * 100, 0, id));
      break;
    }
  }
}

// A generated file and the number of edits made to it (none: it is valid).
struct DetailFile {
  QemFile file;
  size_t edits = 0;
};

// Groups of operations of the businesses chosen, each followed by its
// monthly totals (and now and then totals without operations), then edits.
template <typename Choices>
DetailFile MakeDetailFile(Choices& c) {
  const HeaderPeriod& period = HeaderPeriods()[c.Below(HeaderPeriods().size())];
  DetailFile out;
  std::vector<std::string>& l = out.file.lines;
  l = {R10().Put(108, period.from).Put(116, period.to), R11()};
  const std::vector<std::string>& ids = DetailIds();
  std::vector<size_t> chosen;
  for (size_t k = 0; k < ids.size(); ++k)
    if (c.Below(3) == 0) chosen.push_back(k);
  if (chosen.empty()) chosen.push_back(c.Below(ids.size()));
  for (size_t g = 0; g < chosen.size(); ++g) {
    const std::string& id = ids[chosen[g]];
    // The third line must be an operation for the file to be validated.
    const size_t operations = (g == 0) + c.Below(5);
    const std::string ie = c.Below(4) == 0 ? "123456789012" : "";
    std::vector<std::string> group;
    std::map<std::string, std::pair<unsigned long long, unsigned long long>> sums;
    for (size_t k = 0; k < operations; ++k) {
      const std::string& month = period.months[c.Below(period.months.size())];
      const char nature = c.Below(3) == 0 ? '2' : '1';
      const unsigned long long amount = 1 + c.Below(100000);
      group.push_back(R65(month + Digits(1 + c.Below(28), 2), 1 + c.Below(40), nature, amount, id)
                          .Put(17, ie)
                          .Put(106, kCleanMunicipalities[c.Below(std::size(kCleanMunicipalities))]));
      (nature == '1' ? sums[month].first : sums[month].second) += amount;
    }
    std::sort(group.begin(), group.end(), [](const std::string& a, const std::string& b) {
      return a.compare(2, 54, b, 2, 54) < 0;  // business, IE, date, document
    });
    l.insert(l.end(), group.begin(), group.end());
    for (const std::string& month : period.months) {
      const auto it = sums.find(month);
      if (it != sums.end()) {
        l.push_back(R66(month, it->second.first, it->second.second, id));
      } else if (c.Below(4) == 0) {
        l.push_back(R66(month, 0, 0, id));
      }
    }
  }
  out.edits = c.Below(5) == 0 ? 0 : 1 + c.Below(3);
  for (size_t e = 0; e < out.edits; ++e) EditDetails(c, l);
  out.file.AppendTotals();
  return out;
}

}  // namespace tessivar::testing
