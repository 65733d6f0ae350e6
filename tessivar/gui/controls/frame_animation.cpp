#include "gui/controls/frame_animation.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace tessivar::gui {

namespace {

constexpr int kFrameSize = 32;

// A spinner of 12 spokes; frame n has its brightest spoke at position n-1
// and a fading tail behind it.
QPixmap PaintFrame(int index) {
  QPixmap pixmap(kFrameSize, kFrameSize);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(kFrameSize / 2.0, kFrameSize / 2.0);
  const int n = controls::kAnimationFrames;
  for (int spoke = 0; spoke < n; ++spoke) {
    int age = (index - spoke + n) % n;  // 0: the leading spoke
    QColor color(0, 0, 128);
    color.setAlpha(255 - age * 200 / n);
    p.save();
    p.rotate(spoke * 360.0 / n);
    p.setPen(QPen(color, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, -6.5), QPointF(0, -13.5));
    p.restore();
  }
  return pixmap;
}

}  // namespace

Animation::Animation(QWidget* parent) : QWidget(parent), picImage_(new QLabel(this)), tmrDelay_(new QTimer(this)) {
  picImage_->setObjectName("picImage");
  tmrDelay_->setObjectName("tmrDelay");
  tmrDelay_->setInterval(state_.TimerInterval());
  connect(tmrDelay_, &QTimer::timeout, this, &Animation::NextAnimation);
  picImage_->setGeometry(0, 0, kFrameSize, kFrameSize);
  setFixedSize(kFrameSize, kFrameSize);
  ShowFrame();
}

void Animation::StartAnimation() { tmrDelay_->start(); }

void Animation::StopAnimation() {
  state_.Rewind();
  ShowFrame();
  tmrDelay_->stop();
}

void Animation::PauseAnimation() { tmrDelay_->stop(); }

void Animation::NextAnimation() {
  state_.Step();
  ShowFrame();
}

void Animation::SetIntervalAnimation(int16_t ms) {
  state_.SetInterval(ms);
  tmrDelay_->setInterval(state_.TimerInterval());
}

QSize Animation::sizeHint() const { return {kFrameSize, kFrameSize}; }

void Animation::ShowFrame() {
  // Each frame is painted when first shown: a short run shows one or two.
  const int index = state_.ShownFrame() - 1;
  QPixmap& frame = frames_[static_cast<size_t>(index)];
  if (frame.isNull()) frame = PaintFrame(index);
  picImage_->setPixmap(frame);
}

}  // namespace tessivar::gui
