#include "cnpj_cpf_checks.h"

#include <cstring>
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

}  // namespace

bool CheckCNPJ(std::string_view value) {
  // Fourteen digits, the field as records hold it, are the number already.
  if (value.size() == 14 && AllDigits(value)) return CnpjDigitsValid(value.data());
  // The number written with at least fourteen digits, zeros in front: a
  // shorter number is padded, a longer one keeps its significant digits.
  const std::string_view trimmed = TrimSpaces(value);
  if (!AllDigits(trimmed)) return false;
  const size_t nonZero = trimmed.find_first_not_of('0');
  const std::string_view significant = nonZero == std::string_view::npos ? std::string_view{} : trimmed.substr(nonZero);
  std::string number(significant.size() < 14 ? 14 - significant.size() : 0, '0');
  number += significant;
  return CnpjDigitsValid(number.data());
}

bool CheckCPF(std::string_view value) {
  // Base digits are the first nine characters as they stand; the check
  // digits are the last two, compared as text.
  if (value.size() < 9 || !AllDigits(value.substr(0, 9))) return false;
  // The check digits, compared as text: anything but two digits differs.
  const std::string_view check = value.substr(value.size() - 2);
  if (!AllDigits(check)) return false;
  char digits[11];
  std::memcpy(digits, value.data(), 9);
  std::memcpy(digits + 9, check.data(), 2);
  return CpfDigitsValid(digits);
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
