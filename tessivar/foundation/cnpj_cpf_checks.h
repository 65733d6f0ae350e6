#pragma once
// CNPJ and CPF check digits (modulus 11).
#include <string_view>

namespace tessivar {

// True when the CNPJ (trimmed, zero-filled on the left to 14 digits) carries
// the check digits of its twelve base digits, and those are not all zero.
// Text that is not all digits gives False instead of ending the program.
bool CheckCNPJ(std::string_view value);

// True when the last two characters of the CPF are the check digits of its
// first nine. Text that is not all digits gives False.
bool CheckCPF(std::string_view value);

}  // namespace tessivar
