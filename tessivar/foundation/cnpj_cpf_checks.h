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

// A CNPJ's parts as shown: the root through "00,000,000" (at least eight
// digits, grouped by three with the Brazilian separator), the branch through
// "0000-00". A text that is no number stays as it is (Windows-1252 in,
// UTF-8 out).
std::string CnpjRootText(std::string_view root);
std::string CnpjBranchText(std::string_view branch);

}  // namespace tessivar
