#pragma once
// A scroll bar that shows nothing but the style's knob: it fills the area
// being repainted with its background colour (when one is set) and paints no
// slot and no arrows. Qt keeps the scrolling and the mouse handling.

#include <QColor>
#include <QScrollBar>

class KnobOnlyScroller : public QScrollBar {
  Q_OBJECT
 public:
  explicit KnobOnlyScroller(QWidget* parent = nullptr);

  // An invalid colour means no fill.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor backgroundColor_;
};
