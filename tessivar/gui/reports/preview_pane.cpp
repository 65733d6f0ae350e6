/*
 * Shows a report's recorded pages on screen, one at a time. PreviewPage sizes itself once from the
 * page size in points, and on each paint it replays the page it points at onto a PainterSurface.
 * PreviewPane owns the pages vector and never changes it after construction, so the pointer held
 * by PreviewPage stays valid for the pane's life. The combo box stores each page's 1-based number
 * as item data. Choosing an item calls ShowPage, and ShowPage moves the combo, with a guard that
 * stops the two from looping. AjustaPagina places the controls at fixed positions and runs again
 * on every resize.
 */
#include "gui/reports/preview_pane.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/services.h"
#include "gui/services/qt_services.h"
#include "reports/critique_report.h"

namespace tessivar::gui {

PreviewPage::PreviewPage(reports::PageSize size, const reports::TextMetrics& metrics, QWidget* parent)
    : QWidget(parent), size_(size), metrics_(metrics) {
  setObjectName("Page");
  // Points are 1/72 inch. For example, a width of 595 pt on a 96 dpi screen gives lround(595 * 96
  // / 72) = lround(793.33) = 793 pixels.
  setFixedSize(static_cast<int>(std::lround(size.widthPt * logicalDpiX() / 72.0)),
               static_cast<int>(std::lround(size.heightPt * logicalDpiY() / 72.0)));
}

void PreviewPage::SetPage(const reports::RecordedPage* page) {
  // The page is borrowed, not owned. A null page leaves a blank white sheet.
  page_ = page;
  update();
}

void PreviewPage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The white fill comes before the null check, so a pane with no page still shows an empty sheet.
  painter.fillRect(rect(), Qt::white);
  if (!page_) return;
  PainterSurface surface(painter, QRectF(rect()), logicalDpiY(), metrics_);
  surface.BeginPage();
  reports::Replay(*page_, surface);
}

PreviewPane::PreviewPane(std::vector<reports::RecordedPage> pages, reports::PageSize size,
                         const reports::TextMetrics& metrics, QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)) {
  olblLabel_ = new QLabel(QString::fromUtf8("Pagina:"), this);
  olblLabel_->setObjectName("olblLabel_");
  olblLabel_->adjustSize();
  ocboPage_ = new QComboBox(this);
  ocboPage_->setObjectName("ocboPage_");
  // Each item carries its page number as data. With no pages the combo stays empty.
  for (int n = 1; n <= PageCount(); ++n)
    ocboPage_->addItem(QString::fromUtf8("Pag.: ") + QString::fromStdString(reports::PageNumberText(n)), n);
  ocmdPrint_ = new QPushButton(QString::fromUtf8("Imprimir"), this);
  ocmdPrint_->setObjectName("ocmdPrint_");
  container_ = new QScrollArea(this);
  container_->setObjectName("Page_00");
  container_->setBackgroundRole(QPalette::Button);
  container_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  // The page sits a little inside the container, as on a desk.
  auto* desk = new QWidget;
  auto* layout = new QVBoxLayout(desk);
  layout->setContentsMargins(Px(120), Px(120), Px(120), Px(120));
  page_ = new PreviewPage(size, metrics, desk);
  layout->addWidget(page_);
  container_->setWidget(desk);

  // An index of -1 means the combo has no current item and is ignored.
  connect(ocboPage_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index >= 0) ShowPage(ocboPage_->itemData(index).toInt());
  });
  connect(ocmdPrint_, &QPushButton::clicked, this, [this] {
    if (onStartPrint) onStartPrint();
  });
  // The signal was connected only after the items were added, so the first item never triggered
  // ShowPage; page 1 is shown here instead. With no pages, shown_ stays 0.
  if (PageCount() > 0) ShowPage(1);
  AjustaPagina();
}

void PreviewPane::ShowPage(int number) {
  if (number < 1 || number > PageCount()) {
    Prompt(PromptIcon::Exclamation, "Inválido", "Pagina inválida!");
    return;
  }
  shown_ = number;
  page_->SetPage(&pages_[static_cast<size_t>(number - 1)]);
  // Each newly chosen page starts scrolled to its top-left corner.
  container_->ensureVisible(0, 0);
  // When the combo itself caused this call, the index already matches, so nothing is emitted
  // again.
  if (ocboPage_->currentIndex() != number - 1) ocboPage_->setCurrentIndex(number - 1);
}

void PreviewPane::AjustaPagina() {
  olblLabel_->move(Px(120), Px(120));
  ocboPage_->move(Px(840), Px(120));
  // The print button starts Px(250) past the combo's right edge.
  ocmdPrint_->setGeometry(ocboPage_->x() + ocboPage_->width() + Px(250), Px(120), Px(900), Px(315));
  const int left = Px(60), top = Px(520);
  // The std::max calls keep a pane smaller than the margins and the control band from getting a
  // negative size.
  container_->setGeometry(left, top, std::max(0, width() - 2 * left), std::max(0, height() - 2 * left - Px(700)));
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  AjustaPagina();
}

}  // namespace tessivar::gui
