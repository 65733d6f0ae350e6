#pragma once
// The program's texts are UTF-8; the files it shares with the world ("ANSI"
// files: the error log, the export, the receipt, "Config.ini") and the data
// files are Windows-1252, one byte per character.
#include <string>
#include <string_view>

namespace tessivar {

// UTF-8 to Windows-1252; a character the code page lacks becomes "?".
std::string ToWindows1252(std::string_view utf8);
// Windows-1252 to UTF-8; every byte becomes one character.
std::string FromWindows1252(std::string_view bytes);

}  // namespace tessivar
