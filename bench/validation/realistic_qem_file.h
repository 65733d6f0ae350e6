#pragma once
// Data files that look like the ones users validate: thousands of
// businesses (about 30% identified by CPF), some with several
// registrations, operations over the months of a year with amounts of
// every width, municipality codes drawn from the whole IBGE list, a few
// comment lines, and the monthly totals of each business. A share of the
// operations can be spoilt so that their lines are rejected.
//
// Files are built in memory and written in large blocks: a file written
// one line at a time reads measurably slower, which would flatter every
// ratio against reading it.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "municipalities/municipality_codes.h"
#include "qem_builder.h"
#include "valid_qem_file.h"

namespace tessivar::testing {

// Deterministic: the same file on every run.
class BenchRandom {
 public:
  explicit BenchRandom(uint64_t seed) : s_(seed) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint64_t Below(uint64_t n) { return Next() % n; }
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

 private:
  uint64_t s_;
};

// A CPF as a CNPJ/CPF field holds it: three blanks, then eleven digits.
inline std::string CpfField(unsigned long long base9) {
  std::string b = Digits(base9, 9);
  b += Mod11Digit(b, 10, 10);
  b += Mod11Digit(b, 11, 11);
  return "   " + b;
}

struct RealisticFileOptions {
  long lines = 1000000;
  double rejectedShare = 0;  // share of operations spoilt so they are rejected
  uint64_t seed = 20250101;
  // Operations of one business, drawn from 1 to this many (most few), and
  // how many of them make one more month of activity (one more record 66).
  double maxOperations = 900;
  long operationsPerMonth = 8;
  // The plan of the file's length counts the months that the operations'
  // dates are expected to fill, not every month of their range: exact for
  // few operations (the large businesses keep the plan their files were
  // first made with).
  bool planFilledMonths = false;
};

// Many small businesses: runs of about six lines, about 39% of them
// records 66. Such files cost more per line than the large businesses'.
inline RealisticFileOptions SmallBusinesses(long lines) {
  RealisticFileOptions o;
  o.lines = lines;
  o.maxOperations = 11;
  o.operationsPerMonth = 1;
  o.planFilledMonths = true;
  return o;
}

// Writes the file and returns its path; the last line is the record 90
// with the totals. Only the spoilt lines (and the totals they upset) are
// rejected; with rejectedShare 0 the file is accepted.
inline std::string WriteRealisticFile(const std::string& path, const RealisticFileOptions& o) {
  BenchRandom rnd(o.seed);
  std::vector<int32_t> codes;
  for (const auto& step : municipality_codes::kLoadingSteps)
    codes.insert(codes.end(), step.codes, step.codes + step.count);
  static const char* const kModels[] = {"14", "15", "16", "13", "01", "21", "07", "02", "52", "00"};
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

  // The businesses and how many operations each has: a few large, most
  // small.
  struct Business {
    std::string id;
    long operations;
  };
  std::vector<Business> businesses;
  const long budget = o.lines - 3;  // 10, 11 and 90
  double planned = 0;
  while (true) {
    long ops = static_cast<long>(std::exp(rnd.Unit() * std::log(o.maxOperations)));
    double months = static_cast<double>(std::min<long>(12, 1 + ops / o.operationsPerMonth));
    if (o.planFilledMonths) {
      // Each first month is as likely; the range ends in December.
      months = 0;
      for (long first = 1; first <= 12; ++first) {
        const double range =
            static_cast<double>(std::min<long>(12, first + std::min<long>(11, ops / o.operationsPerMonth)) - first + 1);
        months += range * (1 - std::pow(1 - 1 / range, static_cast<double>(ops))) / 12;
      }
    }
    if (planned + static_cast<double>(ops) + months + 1 > static_cast<double>(budget)) break;
    businesses.push_back({"", ops});
    planned += static_cast<double>(ops) + months;
  }
  // Identifiers in the order the file needs: CPF fields begin with blanks
  // and so come first.
  std::vector<std::string> ids;
  unsigned long long cpf = 10000000, cnpj = 10000000000ull;
  // Gaps that keep every number within its digits, however many businesses.
  const uint64_t count = std::max<uint64_t>(1, businesses.size());
  const uint64_t cpfGap = std::min<uint64_t>(60000, 900000000 / count);
  const uint64_t cnpjGap = std::min<uint64_t>(8000000, 900000000000ull / count);
  for (size_t k = 0; k < businesses.size(); ++k) {
    if (rnd.Unit() < 0.3) {
      cpf += 1 + rnd.Below(cpfGap);
      ids.push_back(CpfField(cpf));
    } else {
      cnpj += 1 + rnd.Below(cnpjGap);
      ids.push_back(Cnpj(cnpj));
    }
  }
  std::sort(ids.begin(), ids.end());
  for (size_t k = 0; k < businesses.size(); ++k) businesses[k].id = ids[k];

  BlockWriter out(path);
  long n = 0, n65 = 0, n66 = 0;
  auto put = [&](const std::string& l) {
    out.Line(l);
    ++n;
  };
  put(Rec("").Put(1, R10()).Put(108, "20250101").Put(116, "20251231").str());
  put(R11());
  bool firstOperation = true;

  for (const Business& b : businesses) {
    // One registration for most, up to four for some; CPF holders often
    // have none.
    int registrations = rnd.Unit() < 0.85 ? 1 : 2 + static_cast<int>(rnd.Below(3));
    std::vector<std::string> ies;
    if (b.id[0] == ' ' && rnd.Unit() < 0.6) {
      ies.push_back(std::string(14, ' '));
      registrations = 1;
    } else {
      unsigned long long ie = 200000000000ull + rnd.Below(500000000000ull);
      for (int r = 0; r < registrations; ++r) {
        ie += 1 + rnd.Below(1000000);
        ies.push_back(Rec("").Put(1, Digits(ie, 12)).str().substr(0, 14));
      }
    }
    const int firstMonth = 1 + static_cast<int>(rnd.Below(12));
    const int lastMonth =
        std::min(12, firstMonth + static_cast<int>(std::min<long>(11, b.operations / o.operationsPerMonth)));
    unsigned long long credit[13] = {}, debit[13] = {};
    bool active[13] = {};
    long left = b.operations;
    for (size_t r = 0; r < ies.size(); ++r) {
      long ops = r + 1 == ies.size() ? left : left / static_cast<long>(ies.size() - r);
      left -= ops;
      // Dates in order; document numbers rise within the registration, in
      // one of two shapes.
      std::vector<int> dates;
      for (long k = 0; k < ops; ++k) {
        int m = firstMonth + static_cast<int>(rnd.Below(static_cast<uint64_t>(lastMonth - firstMonth + 1)));
        int d = 1 + static_cast<int>(rnd.Below(static_cast<uint64_t>(kDays[m - 1])));
        dates.push_back(m * 100 + d);
      }
      std::sort(dates.begin(), dates.end());
      const bool paddedDocs = rnd.Unit() < 0.7;
      unsigned long long doc = 1 + rnd.Below(100000);
      const std::string pdv = rnd.Unit() < 0.5 ? "" : "PDV" + Digits(rnd.Below(100000), 5);
      for (int md : dates) {
        const int m = md / 100;
        doc += 1 + rnd.Below(50);
        const std::string date =
            "2025" + Digits(static_cast<unsigned>(m), 2) + Digits(static_cast<unsigned>(md % 100), 2);
        const char nature = rnd.Unit() < 0.7 ? '1' : '2';
        const int width = 1 + static_cast<int>(rnd.Below(13));
        unsigned long long amount = 1;
        for (int w = 1; w < width; ++w) amount = amount * 10 + rnd.Below(10);
        amount = std::max<unsigned long long>(amount, 1);
        Rec line = Rec("65")
                       .Put(3, b.id)
                       .Put(17, ies[r])
                       .Put(31, date)
                       .Put(39, paddedDocs ? Digits(doc, 18) : Digits(doc, 12))
                       .Put(57, std::string(1, nature))
                       .Put(58, std::string(1, static_cast<char>('1' + rnd.Below(5))))
                       .Put(59, Digits(amount, 13))
                       .Put(72, kModels[rnd.Below(10)])
                       .Put(74, Digits(1 + rnd.Below(9999999999ull), 10))
                       .Put(84, Digits(1000000 + rnd.Below(98999999), 8))
                       .Put(92, pdv)
                       .Put(104, "SP");
        if (rnd.Unit() < 0.97) line.Put(106, std::to_string(codes[rnd.Below(codes.size())]));
        bool counted = true;
        if (!firstOperation && o.rejectedShare > 0 && rnd.Unit() < o.rejectedShare) {
          switch (rnd.Below(10)) {
            case 0:
            case 1:
            case 2:
              line.Put(84, "00000000");
              break;  // compulsory CEP left zero
            case 3:
            case 4:
            case 5:
              line.Put(58, "9");
              break;  // operation type out of its domain
            case 6:
            case 7:
            case 8:
              line.Put(92, " PDV1");
              break;  // text not aligned left
            default:
              line.Put(106, "9999999");
              counted = false;
              break;  // unknown municipality
          }
        }
        firstOperation = false;
        if (counted) (nature == '1' ? credit : debit)[m] += amount;
        active[m] = true;
        if (rnd.Below(1000) == 0) put("; conferido");
        put(line.str());
        ++n65;
      }
    }
    for (int m = 1; m <= 12; ++m) {
      if (!active[m]) continue;
      const std::string period = "2025" + Digits(static_cast<unsigned>(m), 2);
      put(Rec("66").Put(3, b.id).Put(31, period).Put(37, Digits(credit[m], 18)).Put(55, Digits(debit[m], 18)).str());
      ++n66;
    }
  }
  put(R90(static_cast<unsigned long long>(n65), static_cast<unsigned long long>(n66),
          static_cast<unsigned long long>(n + 1))
          .str());
  return out.Close() ? path : std::string();
}

}  // namespace tessivar::testing
