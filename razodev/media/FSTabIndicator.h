#pragma once
// The animated underline of a tab strip: a strip of the view's own colour
// with a bar of the indicator colour that marks one of a number of equal
// options, or that is driven to explicit frames when there are no options.
//
// Coordinates: the constructors' frame is the widget's geometry in its
// parent (top-down, as QWidget::setGeometry takes it). The frames that
// moveToPoint() and animationView() take, and targetFrameForIndex() gives,
// are in the indicator's drawing coordinates: y grows upwards from the
// indicator's bottom edge (see FSColorView::flipRect). A bar frame taller
// than the indicator therefore grows upwards out of it and shows its bottom.
//
// Moves are not blocking: an animated move starts a 0.2 s ease-in animation
// of the bar's geometry and returns at once. A later move (animated or not)
// stops a running one, so the bar always ends at the last target.

#include <QEasingCurve>
#include <QPointer>
#include <QRectF>

#include "FSColorView.h"

class QPropertyAnimation;

class FSTabIndicator : public FSColorView {
  Q_OBJECT

 public:
  // The option index while there are no options.
  static constexpr quint32 kNotFound = 0x7FFFFFFF;
  static constexpr int kDefaultAnimationDurationMs = 200;

  // An indicator with no options, driven by moveToPoint().
  explicit FSTabIndicator(QWidget* parent = nullptr);
  FSTabIndicator(const QRect& frame, QWidget* parent = nullptr);
  // An indicator of `optionsAmount` equal options with `selectedOptionIndex`
  // under the bar (limited to the last option); the bar shows at the first
  // move.
  FSTabIndicator(const QRect& frame, quint32 optionsAmount, quint32 selectedOptionIndex,
                 QWidget* parent = nullptr);
  ~FSTabIndicator() override;

  // The bar's frame for option `index` of `amount` options in an indicator
  // with `bounds` (drawing coordinates): x + index * W / n, y, W / n, H.
  static QRectF targetFrameForIndex(quint32 index, quint32 amount, const QRectF& bounds);

  // Moves the bar under option `index`, limited to the last option. With no
  // options the index becomes kNotFound and nothing moves (no bar is made).
  void moveToIndex(quint32 index, bool animated);
  // Moves the bar to `frame` (drawing coordinates), making the bar first
  // when there is none yet. The zero rectangle does nothing.
  void moveToPoint(const QRectF& frame, bool animated);
  // Animates `view` (a child of the indicator) from where it is to `frame`
  // (drawing coordinates). Returns at once; with a duration of 0 or less the
  // view is put there at once.
  void animationView(QWidget* view, const QRectF& frame);

  // The bar, made on first use: one option wide at the left edge, or with
  // no options an empty frame. Owned by the indicator.
  FSColorView* indicatorView();
  // Whether the bar has been made yet (without making it).
  bool hasIndicatorView() const { return indicatorView_ != nullptr; }
  // Whether an animated move is still running.
  bool isAnimating() const;

  quint32 optionIndex() const { return optionIndex_; }
  quint32 optionsAmount() const { return optionsAmount_; }
  // Colour of the bar, read when the bar is made: changing it later does
  // not recolour an existing bar.
  QColor indicatorColor() const { return indicatorColor_; }
  void setIndicatorColor(const QColor& color) { indicatorColor_ = color; }

  // The pace of an animated move: ease-in, slow at the start and at full
  // speed at the end.
  static QEasingCurve easeInCurve();

  // Length of an animated move in milliseconds (0.2 s unless set); 0 or
  // less makes every move immediate.
  int animationDuration() const { return animationDurationMs_; }
  void setAnimationDuration(int ms) { animationDurationMs_ = ms; }

 protected:
  // A new size puts the bar under the current option at once; with no
  // options the bar keeps its place above the bottom edge.
  void resizeEvent(QResizeEvent* event) override;

 private:
  FSColorView* makeIndicatorView(const QRectF& frame);
  void updateIndicatorViewWithAnimation(bool animated);
  // Stops a running move before `next` is moved: when it moved `next` that
  // view stays where it got to, any other view is put at its end at once.
  void stopAnimation(QWidget* next);
  void placeView(QWidget* view, const QRectF& frame);

  quint32 optionsAmount_ = 0;
  quint32 optionIndex_ = kNotFound;
  QColor indicatorColor_;
  FSColorView* indicatorView_ = nullptr;
  QPointer<QPropertyAnimation> animation_;
  int animationDurationMs_ = kDefaultAnimationDurationMs;
};
