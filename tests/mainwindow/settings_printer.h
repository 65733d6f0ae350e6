#pragma once
// How failed expectations show the window's settings.
#include <ostream>

#include "mainwindow/main_settings.h"

namespace tessivar::mainwindow {

inline void PrintTo(const Settings& s, std::ostream* os) {
  *os << "{\"" << s.hovPath << "\", \"" << s.limitText << "\", option " << static_cast<int>(s.listOption)
      << ", fileMode " << s.fileMode << "}";
}

}  // namespace tessivar::mainwindow
