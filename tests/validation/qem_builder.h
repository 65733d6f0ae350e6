#pragma once
// Builds data files for tests and benchmarks: 126-byte records placed by the
// layout's columns, valid defaults for every field, CR LF line ends.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tessivar::testing {

// A record of 126 blanks with texts placed at 1-based columns.
class Rec {
 public:
  explicit Rec(std::string_view type) : s_(126, ' ') { Put(1, type); }
  Rec& Put(size_t column, std::string_view text) {
    if (s_.size() < column - 1 + text.size()) s_.resize(column - 1 + text.size(), ' ');
    s_.replace(column - 1, text.size(), text);
    return *this;
  }
  Rec& Put(size_t column, const Rec& r) { return Put(column, std::string_view(r.s_)); }
  operator std::string() const { return s_; }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

inline std::string Digits(unsigned long long n, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llu", width, n);
  return buf;
}

inline constexpr const char* kDeclarantCnpj = "11222333000181";
inline constexpr const char* kDeclarantIe = "110042490114";  // valid for SP
inline constexpr const char* kBusinessCnpj = "11444777000161";
inline constexpr const char* kOtherCnpj = "00000000000191";  // valid, sorts first

inline Rec R10() {
  return Rec("10")
      .Put(3, kDeclarantCnpj)
      .Put(17, kDeclarantIe)
      .Put(31, "ADMINISTRADORA TESTE")
      .Put(64, "02")
      .Put(66, "SAO PAULO")
      .Put(96, "SP")
      .Put(98, "0000000000")
      .Put(108, "20260101")
      .Put(116, "20260131")
      .Put(124, "2")
      .Put(125, "4")
      .Put(126, "1");
}

inline Rec R11() {
  return Rec("11")
      .Put(3, "RUA DAS FLORES")
      .Put(37, "00123")
      .Put(64, "CENTRO")
      .Put(79, "01001000")
      .Put(87, "FULANO DE TAL")
      .Put(115, "001133334444");
}

// One card operation: nature "1" credit, "2" debit.
inline Rec R65(std::string_view date = "20260115", unsigned long long doc = 123, char nature = '1',
               unsigned long long amount = 10000, std::string_view cnpj = kBusinessCnpj) {
  return Rec("65")
      .Put(3, cnpj)
      .Put(31, date)
      .Put(39, Digits(doc, 18))
      .Put(57, std::string(1, nature))
      .Put(58, "1")
      .Put(59, Digits(amount, 13))
      .Put(72, "01")
      .Put(74, "0000000001")
      .Put(84, "01001000")
      .Put(92, "PDV00001")
      .Put(104, "SP")
      .Put(106, "3550308");
}

inline Rec R66(std::string_view period = "202601", unsigned long long credit = 10000, unsigned long long debit = 20000,
               std::string_view cnpj = kBusinessCnpj) {
  return Rec("66").Put(3, cnpj).Put(31, period).Put(37, Digits(credit, 18)).Put(55, Digits(debit, 18));
}

// The record 90 of a file with n65 records 65, n66 records 66 and `lines`
// lines in all, itself included.
inline Rec R90(unsigned long long n65, unsigned long long n66, unsigned long long lines,
               std::string_view cnpj = kDeclarantCnpj, std::string_view ie = kDeclarantIe) {
  return Rec("90")
      .Put(3, cnpj)
      .Put(17, ie)
      .Put(31, "65")
      .Put(33, Digits(n65, 8))
      .Put(41, "66")
      .Put(43, Digits(n66, 8))
      .Put(51, "99")
      .Put(53, Digits(lines, 8))
      .Put(126, "1");
}

// A data file: its lines without line ends.
struct QemFile {
  std::vector<std::string> lines;

  // 10, 11, a credit and a debit operation, their monthly totals, 90.
  static QemFile Valid() {
    QemFile f;
    f.lines = {R10(), R11(), R65(), R65("20260115", 124, '2', 20000), R66()};
    f.AppendTotals();
    return f;
  }

  // 10, 11, `operations` credit operations and their monthly total, 90;
  // more than 775 lines make the record pass yield.
  static QemFile Operations(int operations) {
    QemFile f;
    f.lines = {R10(), R11()};
    for (int k = 1; k <= operations; ++k)
      f.lines.push_back(R65("20260115", static_cast<unsigned long long>(k), '1', 10));
    f.lines.push_back(R66("202601", 10ull * static_cast<unsigned long long>(operations), 0));
    f.AppendTotals();
    return f;
  }

  // The record 90 that matches the lines so far (and itself).
  std::string Totals() const {
    size_t n65 = 0, n66 = 0;
    for (const std::string& l : lines) {
      if (l.compare(0, 2, "65") == 0) ++n65;
      if (l.compare(0, 2, "66") == 0) ++n66;
    }
    std::string r10 = lines.empty() ? std::string(R10()) : lines[0];
    return R90(n65, n66, lines.size() + 1, std::string_view(r10).substr(2, 14), std::string_view(r10).substr(16, 14));
  }
  void AppendTotals() { lines.push_back(Totals()); }
  // Rebuilds a last record 90 after the other lines changed.
  void RefreshTotals() {
    if (!lines.empty() && lines.back().compare(0, 2, "90") == 0) lines.pop_back();
    AppendTotals();
  }

  std::string Bytes() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
  }
};

}  // namespace tessivar::testing
