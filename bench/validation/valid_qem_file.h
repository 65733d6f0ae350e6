#pragma once
// A realistic valid data file for the benchmarks: businesses with
// operations over three months of the year and the monthly totals of each.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qem_builder.h"

namespace tessivar::testing {

// Large-block output: the whole file goes out in writes of 8 MiB.
class BlockWriter {
 public:
  explicit BlockWriter(const std::string& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
    buf_.reserve(kBlock + 4096);
  }
  ~BlockWriter() { Close(); }
  void Line(const std::string& l) {
    buf_ += l;
    buf_ += "\r\n";
    if (buf_.size() >= kBlock) Flush();
  }
  bool Close() {
    if (fd_ < 0) return ok_;
    Flush();
    ok_ = ::close(fd_) == 0 && ok_;
    fd_ = -1;
    return ok_;
  }

 private:
  static constexpr size_t kBlock = size_t{8} << 20;
  void Flush() {
    size_t done = 0;
    while (ok_ && done < buf_.size()) {
      ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
      if (n <= 0)
        ok_ = false;
      else
        done += static_cast<size_t>(n);
    }
    buf_.clear();
  }
  int fd_;
  bool ok_ = fd_ >= 0;
  std::string buf_;
};

// The modulo-11 check digit of the digits `s`, weighed from `firstWeight`
// down to 2 and then again from `maxWeight`.
inline char Mod11Digit(const std::string& s, int firstWeight, int maxWeight) {
  int sum = 0, w = firstWeight;
  for (char c : s) {
    sum += (c - '0') * w;
    w = w == 2 ? maxWeight : w - 1;
  }
  int r = sum % 11;
  return static_cast<char>('0' + (r < 2 ? 0 : 11 - r));
}

// A valid CNPJ: the twelve digits of `base` and their two check digits.
inline std::string Cnpj(unsigned long long base) {
  std::string b = Digits(base, 12);
  b += Mod11Digit(b, 5, 9);
  b += Mod11Digit(b, 6, 9);
  return b;
}

// A valid file of about `lines` lines: businesses with operations over three
// months of the year and the monthly totals of each.
inline std::string WriteValidFile(const std::string& folder, long lines) {
  std::string path = folder + "/valid_" + std::to_string(lines) + ".txt";
  // Large writes: a file written a few KiB at a time reads slower later,
  // and every floor read from it would be slowed with it.
  BlockWriter out(path);
  auto put = [&](const std::string& l) { out.Line(l); };
  put(Rec("").Put(1, R10()).Put(108, "20250101").Put(116, "20251231").str());
  put(R11());
  long n = 2, n65 = 0, n66 = 0;
  // Whole businesses only: twelve operations in each of three months, then
  // the three monthly totals.
  for (unsigned long long business = 100000000001ull; n + 39 < lines; ++business) {
    std::string id = Cnpj(business);
    unsigned long long credit[3] = {}, debit[3] = {};
    for (int month = 1; month <= 3; ++month) {
      for (int op = 0; op < 12; ++op) {
        char date[16];
        std::snprintf(date, sizeof date, "2025%02d%02d", month, 1 + op * 2);
        char nature = op % 3 ? '1' : '2';
        unsigned long long amount = 1000 + static_cast<unsigned long long>(op) * 37 + business % 100;
        (nature == '1' ? credit : debit)[month - 1] += amount;
        put(R65(date, static_cast<unsigned long long>(op + 1), nature, amount, id));
        ++n;
        ++n65;
      }
    }
    for (int month = 1; month <= 3; ++month) {
      char period[8];
      std::snprintf(period, sizeof period, "2025%02d", month);
      put(R66(period, credit[month - 1], debit[month - 1], id));
      ++n;
      ++n66;
    }
  }
  put(R90(static_cast<unsigned long long>(n65), static_cast<unsigned long long>(n66),
          static_cast<unsigned long long>(n + 1))
          .str());
  return out.Close() ? path : std::string();
}

}  // namespace tessivar::testing
