#include "reports/drawing_surface.h"

namespace tessivar::reports {

namespace {

// The number of characters (code points) of a UTF-8 text.
size_t CountCharacters(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

double FixedPitchMetrics::WidthPt(const ReportFont& font, std::string_view utf8) const {
  return static_cast<double>(CountCharacters(utf8)) * font.size * 0.5;
}

}  // namespace tessivar::reports
