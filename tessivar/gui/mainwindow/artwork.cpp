/*
 * Paints the program's picture at any size, with every coordinate proportional to that size.
 * ProgramIcon gathers four sizes of it into one icon, and each banner is painted from its index
 * and its height.
 */
#include "gui/mainwindow/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tessivar::gui {

QPixmap ProgramPicture(int size) {
  // A sheet of fixed-width lines with a check mark over it.
  QPixmap pm(size, size);
  // A new pixmap's contents are undefined, so it is cleared first and the corners outside the
  // sheet stay see-through.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  qreal s = size;
  p.setPen(QPen(QColor(40, 70, 120), s / 32));
  p.setBrush(QColor(245, 248, 252));
  p.drawRoundedRect(QRectF(s * 0.14, s * 0.06, s * 0.62, s * 0.84), s * 0.05, s * 0.05);
  p.setPen(QPen(QColor(120, 140, 170), s / 24));
  for (int k = 0; k < 5; ++k) {
    // Five lines from 0.22 to 0.70 of the height: k = 4 gives 0.22 + 0.48.
    qreal y = s * (0.22 + 0.12 * k);
    p.drawLine(QPointF(s * 0.24, y), QPointF(s * 0.66, y));
  }
  QPainterPath check;
  check.moveTo(s * 0.44, s * 0.62);
  check.lineTo(s * 0.60, s * 0.80);
  check.lineTo(s * 0.92, s * 0.40);
  p.setPen(QPen(QColor(30, 140, 60), s / 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPath(check);
  return pm;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32, 48, 64}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

QFont BannerFont(int height) {
  QFont f("DejaVu Sans");
  f.setBold(true);
  // Half the banner's height: a 40-pixel banner gets 20-pixel text.
  f.setPixelSize(height / 2);
  return f;
}

void Banner::paintEvent(QPaintEvent*) {
  const int width = this->width(), height = this->height(), index = index_;
  QPainter p(this);
  QLinearGradient g(0, 0, width, 0);
  // Each tab's banner has a shade of its own.
  QColor base = QColor::fromHsv((210 + index * 12) % 360, 150, 120);
  g.setColorAt(0, base);
  g.setColorAt(1, base.lighter(170));
  p.fillRect(rect(), g);
  p.drawPixmap(8, (height - 32) / 2, ProgramPicture(32));
  p.setFont(BannerFont(height));
  p.setPen(Qt::white);
  // The text starts at 48, past the 32-pixel picture drawn at 8, and leaves 8 pixels to spare on
  // the right.
  p.drawText(QRect(48, 0, width - 56, height), Qt::AlignVCenter | Qt::AlignLeft, "Tessivar");
}

}  // namespace tessivar::gui
