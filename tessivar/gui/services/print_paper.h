#pragma once
// The paper of a print target, for a printer and for a PDF file alike.
#include <QPageLayout>
#include <QPageSize>

#include "foundation/services.h"

namespace tessivar::gui {

inline bool HasPaper(const PrintTarget& target) { return target.paperWidthMm > 0 && target.paperHeightMm > 0; }

inline QPageSize PaperOf(const PrintTarget& target) {
  return QPageSize(QSizeF(target.paperWidthMm, target.paperHeightMm), QPageSize::Millimeter, QString(),
                   QPageSize::FuzzyMatch);
}

// The page of a PDF file printed for the target: its paper (A4 when none is
// given) and orientation, without margins, as a file has no unprintable
// edge.
inline QPageLayout PdfPageLayout(const PrintTarget& target) {
  return QPageLayout(HasPaper(target) ? PaperOf(target) : QPageSize(QPageSize::A4),
                     target.orientation == PrintOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(0, 0, 0, 0));
}

}  // namespace tessivar::gui
