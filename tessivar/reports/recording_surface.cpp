/*
 * Records drawing calls as DrawOps on the current page, and measures text with the given metrics
 * converted from points to the 0-100 page units. Replay feeds a page's ops to another surface in
 * the order they were recorded.
 */
#include "reports/recording_surface.h"

namespace tessivar::reports {

RecordedPage& RecordingSurface::Current() {
  // Drawing before the first page begins still lands on a page.
  if (pages_.empty()) pages_.emplace_back();
  return pages_.back();
}

double RecordingSurface::TextWidth(std::string_view utf8) {
  // Points become page units by the page width: 20 pt of text on an A4 width of about 595.3 pt is
  // about 3.36 units.
  return metrics_.WidthPt(font_, utf8) * 100.0 / page_.widthPt;
}

double RecordingSurface::LineHeight() { return metrics_.LineHeightPt(font_) * 100.0 / page_.heightPt; }

void RecordingSurface::DrawText(double x, double y, std::string_view utf8) {
  DrawOp op;
  op.kind = DrawOp::Kind::Text;
  op.x = x;
  op.y = y;
  op.font = font_;
  op.text = std::string(utf8);
  Current().ops.push_back(std::move(op));
}

void RecordingSurface::FillRect(double x, double y, double width, double height) {
  DrawOp op;
  op.kind = DrawOp::Kind::Rect;
  op.x = x;
  op.y = y;
  op.width = width;
  op.height = height;
  Current().ops.push_back(std::move(op));
}

void RecordingSurface::DrawPicture(ReportPicture picture, double x, double y) {
  DrawOp op;
  op.kind = DrawOp::Kind::Picture;
  op.x = x;
  op.y = y;
  op.picture = picture;
  Current().ops.push_back(std::move(op));
}

void Replay(const RecordedPage& page, DrawingSurface& target) {
  for (const DrawOp& op : page.ops) {
    switch (op.kind) {
      case DrawOp::Kind::Text:
        // Each text op carries its own font, so the target's font is set before every text.
        target.SetFont(op.font);
        target.DrawText(op.x, op.y, op.text);
        break;
      case DrawOp::Kind::Rect:
        target.FillRect(op.x, op.y, op.width, op.height);
        break;
      case DrawOp::Kind::Picture:
        target.DrawPicture(op.picture, op.x, op.y);
        break;
    }
  }
}

}  // namespace tessivar::reports
