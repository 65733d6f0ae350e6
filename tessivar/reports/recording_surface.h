#pragma once
// A surface that keeps each page as the list of its drawing operations: the
// preview's pages, and exact layouts in tests. A recorded page can be drawn
// again on any other surface.
#include <string>
#include <vector>

#include "reports/drawing_surface.h"

namespace tessivar::reports {

struct DrawOp {
  enum class Kind { Text, Rect, Picture };
  Kind kind = Kind::Text;
  double x = 0, y = 0;
  double width = 0, height = 0;                    // Rect only
  ReportFont font;                                 // Text only
  std::string text;                                // Text only
  ReportPicture picture = ReportPicture::Warning;  // Picture only
};

struct RecordedPage {
  std::vector<DrawOp> ops;
};

class RecordingSurface final : public DrawingSurface {
 public:
  // The metrics must outlive the surface.
  RecordingSurface(PageSize page, const TextMetrics& metrics) : page_(page), metrics_(metrics) {}

  void BeginPage() override { pages_.emplace_back(); }
  void SetFont(const ReportFont& font) override { font_ = font; }
  double TextWidth(std::string_view utf8) override;
  double LineHeight() override;
  void DrawText(double x, double y, std::string_view utf8) override;
  void FillRect(double x, double y, double width, double height) override;
  void DrawPicture(ReportPicture picture, double x, double y) override;
  void EndDocument() override { ended_ = true; }

  const std::vector<RecordedPage>& pages() const { return pages_; }
  bool ended() const { return ended_; }
  PageSize page() const { return page_; }

 private:
  RecordedPage& Current();

  PageSize page_;
  const TextMetrics& metrics_;
  ReportFont font_;
  std::vector<RecordedPage> pages_;
  bool ended_ = false;
};

// Draws a recorded page on another surface (whose page is already begun).
void Replay(const RecordedPage& page, DrawingSurface& target);

}  // namespace tessivar::reports
