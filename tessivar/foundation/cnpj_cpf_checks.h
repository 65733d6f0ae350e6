#pragma once
// CNPJ and CPF check digits (modulus 11).
#include <string>
#include <string_view>

namespace tessivar {

// True when the CNPJ (trimmed, zero-filled on the left to 14 digits) carries
// the check digits of its twelve base digits, and those are not all zero.
// Text that is not all digits gives False instead of ending the program.
bool CheckCNPJ(std::string_view value);

// True when the last two characters of the CPF are the check digits of its
// first nine. Text that is not all digits gives False.
bool CheckCPF(std::string_view value);

// The check digits of numbers already known to be digits, as the two checks
// above judge them: fourteen digits of a CNPJ at `cnpj`, eleven of a CPF at
// `cpf`. Record lines hold one on nearly every line, so these stay inline.
namespace detail {
// Remainder 0 or 1 gives 0; otherwise 11 minus the remainder.
inline int CheckDigitOf(int sum) {
  const int remainder = sum % 11;
  return remainder < 2 ? 0 : 11 - remainder;
}
}  // namespace detail

inline bool CnpjDigitsValid(const char* cnpj) {
  static constexpr int kFirst[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  int d[14];
#pragma GCC unroll 14
  for (int i = 0; i < 14; ++i) d[i] = cnpj[i] - '0';
  int first = 0, second = 0, base = 0;
  // The second sum's weights are the first's shifted by one place.
#pragma GCC unroll 12
  for (int i = 0; i < 12; ++i) {
    first += d[i] * kFirst[i];
    second += d[i] * (i == 0 ? 6 : kFirst[i - 1]);
    base |= d[i];
  }
  const int c1 = detail::CheckDigitOf(first);
  const int c2 = detail::CheckDigitOf(second + 2 * c1);
  // Bitwise: the answer changes from business to business, and three
  // unpredictable branches cost more than the tests.
  return ((d[12] ^ c1) | (d[13] ^ c2) | (base == 0)) == 0;
}

inline bool CpfDigitsValid(const char* cpf) {
  int first = 0, second = 0;
#pragma GCC unroll 9
  for (int i = 0; i < 9; ++i) {
    const int d = cpf[i] - '0';
    first += d * (10 - i);
    second += d * (11 - i);
  }
  const int c1 = detail::CheckDigitOf(first);
  const int c2 = detail::CheckDigitOf(second + 2 * c1);
  return (((cpf[9] - '0') ^ c1) | ((cpf[10] - '0') ^ c2)) == 0;
}

// A CNPJ's parts as shown: the root through "00,000,000" (at least eight
// digits, grouped by three with the Brazilian separator), the branch through
// "0000-00". A text that is no number stays as it is (Windows-1252 in,
// UTF-8 out).
std::string CnpjRootText(std::string_view root);
std::string CnpjBranchText(std::string_view branch);

}  // namespace tessivar
