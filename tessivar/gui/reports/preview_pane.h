#pragma once
// The report's preview: its recorded pages, one shown at a time, with the
// page chooser ("Pag.: 0001" ...), its "Pagina:" label and the "Imprimir"
// button that asks for a printed copy.
#include <QWidget>
#include <functional>
#include <vector>

#include "gui/reports/painter_surface.h"
#include "reports/recording_surface.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace tessivar::gui {

// One recorded page drawn at the screen's resolution.
class PreviewPage : public QWidget {
  Q_OBJECT
 public:
  PreviewPage(reports::PageSize size, const reports::TextMetrics& metrics, QWidget* parent = nullptr);
  void SetPage(const reports::RecordedPage* page);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  reports::PageSize size_;
  const reports::TextMetrics& metrics_;
  const reports::RecordedPage* page_ = nullptr;
};

class PreviewPane : public QWidget {
  Q_OBJECT
 public:
  // The pages were recorded with `metrics`, which must outlive the pane.
  PreviewPane(std::vector<reports::RecordedPage> pages, reports::PageSize size, const reports::TextMetrics& metrics,
              QWidget* parent = nullptr);

  int PageCount() const { return static_cast<int>(pages_.size()); }
  int ShownPage() const { return shown_; }
  const reports::RecordedPage& Page(int number) const { return pages_[static_cast<size_t>(number - 1)]; }
  // Shows page `number` (1-based); a number outside the pages is refused
  // with a message and the shown page stays.
  void ShowPage(int number);
  // Places the controls and the page in the pane's current size.
  void AjustaPagina();

  // The "Imprimir" button's request.
  std::function<void()> onStartPrint;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<reports::RecordedPage> pages_;
  int shown_ = 0;
  QLabel* olblLabel_;
  QComboBox* ocboPage_;
  QPushButton* ocmdPrint_;
  QScrollArea* container_;
  PreviewPage* page_;
};

}  // namespace tessivar::gui
