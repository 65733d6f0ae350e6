#pragma once
// A percentage bar: a filled part in the highlight colour and a centred
// text made of a caption, a blank, the number and "%". The text reads in
// the highlight-text colour over the filled part and in the normal colour
// beyond it. It is also the program's progress sink, so the main window's
// bar can be installed as Services::mainProgress.
#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "controls/progress_bar.h"
#include "foundation/services.h"

class QLabel;

namespace tessivar::gui {

class PBar : public QWidget, public ProgressSink {
  Q_OBJECT

 public:
  explicit PBar(QWidget* parent = nullptr);

  // Values above 100 are stored as 100, below 0 as 0.
  void SetValue(int value) override;
  int Value() const override { return state_.Value(); }
  // The caption shows from the next SetValue on.
  QString CaptionPBar() const;
  void SetCaptionPBar(const QString& caption);
  // The filled part's colour, and its foreground colour (the texts keep
  // theirs).
  QColor BackColor() const;
  void SetBackColor(const QColor& color);
  QColor ForeColor() const;
  void SetForeColor(const QColor& color);
  bool Enabled() const;
  // Repaints the bar at once.
  void Refresh() override;
  void SetVisible(bool visible) override { setVisible(visible); }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ShowState();

  controls::PBarState state_;
  std::optional<std::string> shownText_;  // the caption both labels hold
  QLabel* lblPerc2_;
  QWidget* picBar_;
  QLabel* lblPerc1_;
};

}  // namespace tessivar::gui
