#pragma once
// What the settings tests share: the default settings file's bytes, the
// scrambled form of a recent path, and how failed expectations show the
// window's settings.
#include <ostream>
#include <string>

#include "foundation/recent_path_scrambling.h"
#include "mainwindow/main_settings.h"

namespace tessivar::mainwindow {

inline const std::string kDefaultConfigBytes =
    "[PATH]\r\nFilePath = \r\n[CRITICAS]\r\nNum = 3000\r\n[LISTAR]\r\nOpcao = TUDO\r\n"
    "[UF CONTRIB]\r\nValue = RS\r\n[TIPO VALIDACAO]\r\nValue = 0\r\n";

// A recent-list line as the file stores it, without its line end.
inline std::string Enc(const std::string& path) { return EncodeText(path, kRecentPathKey); }

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{\"" << s.hovPath << "\", \"" << s.limitText << "\", option " << static_cast<int>(s.listOption)
      << ", fileMode " << s.fileMode << "}";
}

}  // namespace tessivar::mainwindow
