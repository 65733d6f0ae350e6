#include "gui/controls/progress_bar.h"

#include <QFont>
#include <QLabel>
#include <QPalette>

#include "gui/services/qt_services.h"

namespace tessivar::gui {

static_assert(kTwipsPerPixel == controls::kTwipsPerPixel);

PBar::PBar(QWidget* parent) : QWidget(parent) {
  // The empty part's text lies under the bar; the filled part's copy lies
  // inside it and is clipped by it.
  lblPerc2_ = new QLabel(this);
  picBar_ = new QWidget(this);
  lblPerc1_ = new QLabel(picBar_);
  lblPerc2_->setObjectName("lblPerc2");
  picBar_->setObjectName("picBar");
  lblPerc1_->setObjectName("lblPerc1");

  QFont font("DejaVu Sans", 8, QFont::Bold);
  for (QLabel* label : {lblPerc1_, lblPerc2_}) {
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setText(Q(state_.Text()));
  }

  picBar_->setAutoFillBackground(true);
  QPalette bar = picBar_->palette();
  bar.setColor(QPalette::Window, palette().color(QPalette::Highlight));
  bar.setColor(QPalette::WindowText, palette().color(QPalette::ButtonText));
  picBar_->setPalette(bar);
  QPalette onBar = lblPerc1_->palette();
  onBar.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
  lblPerc1_->setPalette(onBar);
  picBar_->resize(0, 0);
  // The host's layout gives the bar its size; measuring the text here would
  // load its font before any window shows.
}

void PBar::SetValue(int value) {
  state_.SetValue(value, width() * kTwipsPerPixel);
  ShowState();
}

QString PBar::CaptionPBar() const { return Q(state_.Caption()); }
void PBar::SetCaptionPBar(const QString& caption) { state_.SetCaption(S(caption)); }

QColor PBar::BackColor() const { return picBar_->palette().color(QPalette::Window); }
void PBar::SetBackColor(const QColor& color) {
  QPalette p = picBar_->palette();
  p.setColor(QPalette::Window, color);
  picBar_->setPalette(p);
}

QColor PBar::ForeColor() const { return picBar_->palette().color(QPalette::WindowText); }
void PBar::SetForeColor(const QColor& color) {
  QPalette p = picBar_->palette();
  p.setColor(QPalette::WindowText, color);
  picBar_->setPalette(p);
}

bool PBar::Enabled() const { return picBar_->isEnabled(); }

void PBar::Refresh() { repaint(); }

QSize PBar::sizeHint() const { return {200, lblPerc2_->sizeHint().height() + 6}; }

void PBar::ShowState() {
  picBar_->resize(Px(state_.FillWidth()), picBar_->height());
  picBar_->setVisible(state_.FillShown());
  // The run sets the bar a thousand times a second, mostly to the value it
  // has: the caption is made again only when it changes.
  if (shownText_ && *shownText_ == state_.Text()) return;
  shownText_ = state_.Text();
  QString text = Q(state_.Text());
  lblPerc1_->setText(text);
  lblPerc2_->setText(text);
}

void PBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar keeps its filled width; one pixel of border all round.
  picBar_->setGeometry(1, 1, picBar_->width(), qMax(0, height() - 2));
  // Both copies of the text centred on the control, at the same place.
  lblPerc2_->setGeometry(0, 0, width(), height());
  lblPerc1_->setGeometry(-picBar_->x(), -picBar_->y(), width(), height());
}

}  // namespace tessivar::gui
