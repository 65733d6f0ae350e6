#pragma once
// Scrambling of the recent-path lists ("Rol.dat", "Rol2.dat"): each byte of a
// text becomes two upper-case hexadecimal digits, XOR-ed with the character
// codes of the key's decimal digits in turn. Texts and keys are byte strings
// (Windows-1252, one byte per character). Neither function fails.
#include <string>

namespace tessivar {

// The scrambled text: exactly two hexadecimal digits per byte of sText.
std::string EncodeText(const std::string& sText, const std::string& sKey);

// The plain text of a scrambled one. Pairs are read as hexadecimal numbers
// in either case, stopping at the first character that is not a hexadecimal
// digit (so "A " reads as 10, " A" and "  " as 0); an odd-length text reads
// its last character alone.
std::string DecodeText(const std::string& sText, const std::string& sKey);

}  // namespace tessivar
