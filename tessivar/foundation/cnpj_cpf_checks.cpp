#include "cnpj_cpf_checks.h"

#include <string>

#include "ascii_text.h"
#include "codepage/windows1252.h"

namespace tessivar {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Sum of digit times weight over the given weights.
template <size_t N>
int WeightedSum(std::string_view digits, const int (&weights)[N]) {
  int sum = 0;
  for (size_t i = 0; i < N; ++i) sum += (digits[i] - '0') * weights[i];
  return sum;
}

// Remainder 0 or 1 gives 0; otherwise 11 minus the remainder.
int CheckDigit(int sum) {
  const int remainder = sum % 11;
  return remainder < 2 ? 0 : 11 - remainder;
}

// The check of a number written with at least fourteen digits.
bool CnpjNumberValid(std::string_view number) {
  static constexpr int kFirstWeights[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecondWeights[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
  const int first = CheckDigit(WeightedSum(number, kFirstWeights));
  const int second = CheckDigit(WeightedSum(number, kSecondWeights) + 2 * first);
  int baseSum = 0;
  for (size_t i = 0; i < 12; ++i) baseSum += number[i] - '0';
  return number[12] - '0' == first && number[13] - '0' == second && baseSum != 0;
}

}  // namespace

bool CheckCNPJ(std::string_view value) {
  // Fourteen digits, the field as records hold it, are the number already.
  if (value.size() == 14 && AllDigits(value)) return CnpjNumberValid(value);
  // The number written with at least fourteen digits, zeros in front: a
  // shorter number is padded, a longer one keeps its significant digits.
  const std::string_view trimmed = TrimSpaces(value);
  if (!AllDigits(trimmed)) return false;
  const size_t nonZero = trimmed.find_first_not_of('0');
  const std::string_view significant = nonZero == std::string_view::npos ? std::string_view{} : trimmed.substr(nonZero);
  std::string number(significant.size() < 14 ? 14 - significant.size() : 0, '0');
  number += significant;
  return CnpjNumberValid(number);
}

bool CheckCPF(std::string_view value) {
  // Base digits are the first nine characters as they stand; the check
  // digits are the last two, compared as text.
  if (value.size() < 9 || !AllDigits(value.substr(0, 9))) return false;
  static constexpr int kFirstWeights[9] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
  static constexpr int kSecondWeights[9] = {11, 10, 9, 8, 7, 6, 5, 4, 3};
  const int first = CheckDigit(WeightedSum(value, kFirstWeights));
  const int second = CheckDigit(WeightedSum(value, kSecondWeights) + 2 * first);
  const char expected[2] = {static_cast<char>('0' + first), static_cast<char>('0' + second)};
  return value.substr(value.size() - 2) == std::string_view(expected, 2);
}

namespace {

// The number's digits without leading zeros, filled to `width` on the left.
std::string Filled(std::string_view digits, size_t width) {
  std::string out = std::to_string(std::stoull(std::string(digits)));
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

}  // namespace

std::string CnpjRootText(std::string_view root) {
  if (!AllDigits(root)) return FromWindows1252(root);
  const std::string digits = Filled(root, 8);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string CnpjBranchText(std::string_view branch) {
  if (!AllDigits(branch)) return FromWindows1252(branch);
  const std::string digits = Filled(branch, 6);
  return digits.substr(0, digits.size() - 2) + "-" + digits.substr(digits.size() - 2);
}

}  // namespace tessivar
