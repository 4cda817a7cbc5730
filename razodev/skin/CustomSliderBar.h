#pragma once
// A horizontal seek bar: a thin track drawn from a three-part image, the
// filled part from the track's start to the knob, and a knob the user clicks
// or drags. Length and position are 64-bit integers in the owner's unit.
// The bar never moves its own position in answer to the mouse: it reports to
// its delegate, and the owner seeks and then sets `pos`.
//
// Geometry is in the bar's own unflipped coordinates (y up): a 14-point
// inset at each end, a track 3 points high centred vertically. While the
// length is 0 or the bar is 28 points wide or narrower the mapping has no
// range: every time maps to the track's start and every x to time 0, so the
// fill stays empty and the knob stays at the start.

#include "CustomSliderBarDelegate.h"

#include <QImage>
#include <QRectF>
#include <QWidget>

#include <cstdint>

class QPainter;

class CustomSliderBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr float kInset = 14.0f;
  static constexpr float kTrackHeight = 3.0f;

  explicit CustomSliderBar(QWidget* parent = nullptr);
  ~CustomSliderBar() override;

  int64_t length() const { return length_; }
  void setLength(int64_t length);
  int64_t pos() const { return pos_; }
  void setPos(int64_t pos);

  // Mouse handling on or off; changes nothing in the drawing.
  void setEnabled(bool enabled) { isEnabled_ = enabled; }
  bool isBarEnabled() const { return isEnabled_; }

  CustomSliderBarDelegate* delegate() const { return delegate_; }
  void setDelegate(CustomSliderBarDelegate* delegate) { delegate_ = delegate; }

  // Null images mean the default slices of the main atlas.
  QImage progressImage() const { return progressImage_; }
  void setProgressImage(const QImage& image) { progressImage_ = image; }
  QImage progressBackImage() const { return progressBackImage_; }
  void setProgressBackImage(const QImage& image) { progressBackImage_ = image; }
  QImage progressPointImage() const { return progressPointImage_; }
  void setProgressPointImage(const QImage& image) { progressPointImage_ = image; }

  // The images drawn now (set image, else the default slice; looked up anew).
  QImage currentProgressImage() const;
  QImage currentProgressBackImage() const;
  QImage currentProgressPointImage() const;

  // The knob's centre (own x coordinate) as last computed.
  float curPointX() const { return curPointX_; }

  // The track rectangle, unflipped.
  QRectF getSliderBarRect() const { return sliderBarRect(width(), height()); }
  static QRectF sliderBarRect(float width, float height);

  float pointXFromTime(int64_t t) const { return pointXFromTime(t, length_, float(width())); }
  int64_t timeFromPointX(float x) const { return timeFromPointX(x, length_, float(width())); }
  static float pointXFromTime(int64_t t, int64_t length, float width);
  static int64_t timeFromPointX(float x, int64_t length, float width);
  // Whether the mapping has a range (length not 0, width above 28).
  static bool hasRange(int64_t length, float width);

  // The knob centre clamped to [14, W - 14] (the upper bound applied last).
  static float clampPointX(float x, float width);

  // Forwarding entry points: each passes its report on to the delegate.
  virtual void customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value);
  virtual void customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging, int64_t value);
  // Always reports this bar, whatever bar it is given.
  virtual void customSliderBarTrimChanged(CustomSliderBar* bar);

  // One piece of a three-part drawing: source and destination, both with the
  // origin at the bottom left.
  struct Piece {
    QRectF source;
    QRectF target;
  };
  // The three pieces that stretch an image of `imageSize` into `rect`; none
  // for an empty rectangle or image.
  static QVector<Piece> threePartPieces(const QSizeF& imageSize, const QRectF& rect);
  // Draws those pieces; `viewHeight` turns the unflipped rectangle into the
  // painter's rows.
  static void drawThreePartImage(QPainter* painter, const QImage& image, const QRectF& rect, float viewHeight);
  // Draws `source` of `image` (bottom-left origin, points) into `target`
  // (unflipped view coordinates).
  static void drawImagePiece(QPainter* painter, const QImage& image, const QRectF& source, const QRectF& target,
                             float viewHeight);

  // Paint the progress image over the part of the track between two times.
  void drawHighlightFrom(QPainter* painter, int64_t from, int64_t to) const;
  void drawHighlightSelectedFrom(QPainter* painter, int64_t from, int64_t to) const;

  // The whole drawing (clamps the stored knob centre first).
  void drawContents(QPainter* painter);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

  void drawPlayerProgressBackground(QPainter* painter) const;
  void drawPlayerProgressBar(QPainter* painter) const;
  void drawPlayerProgressPoint(QPainter* painter) const;

 private:
  void valuesChanged();
  int64_t pressTime(float x) const;

  int64_t length_ = 0;
  int64_t pos_ = 0;
  float curPointX_ = 0.0f;
  CustomSliderBarDelegate* delegate_ = nullptr;
  QImage progressImage_;
  QImage progressBackImage_;
  QImage progressPointImage_;
  bool isDraged_ = false;
  bool isEnabled_ = true;
  // Mouse state of the press under way.
  bool tracking_ = false;
  bool dragStepRan_ = false;
  int64_t lastTime_ = 0;
};
