#pragma once
// The widths a list's cell or header needs for its text as the font draws
// it: fractional advances rounded up, so no last pixel is cut.
#include <QFont>
#include <QFontMetricsF>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace tessivar::gui {

inline int TextAdvance(const QFont& font, const QString& text) {
  return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// A cell of an item view: the text and the focus frame's margins.
inline int CellWidthFor(const QWidget* view, const QFont& font, const QString& text) {
  return TextAdvance(font, text) + 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

// A header section: the text and the header's margins.
inline int HeaderWidthFor(const QWidget* header, const QString& text) {
  return TextAdvance(header->font(), text) + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
}

}  // namespace tessivar::gui
