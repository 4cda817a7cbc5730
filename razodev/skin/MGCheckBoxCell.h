#pragma once
// The cell of the skinned check box and radio button: twelve images chosen by
// enabled state, pointer state and check state, with the title beside the
// image. A plain object, so that buttons and button matrices can share it and
// tests can drive it without a window.
//
// Check states: 1 on, -1 mixed, 0 off; any other state has no image and the
// cell is drawn as a standard check box.

#include "AttributedString.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

class MGCheckBoxCell {
 public:
  // Where the image sits against the title.
  enum ImagePosition : int {
    NoImage = 0,
    ImageOnly = 1,
    ImageLeft = 2,
    ImageRight = 3,
    ImageBelow = 4,
    ImageAbove = 5,
    ImageOverlaps = 6,
  };

  enum CheckState : int { OffState = 0, OnState = 1, MixedState = -1 };

  // Sets the default (check box) images, pointer not over, not pressed.
  MGCheckBoxCell();

  // The default column: the check-box images of the main atlas.
  void initDefaultImages();

  QImage normalImageOnState() const { return normalImageOnState_; }
  void setNormalImageOnState(const QImage& image) { normalImageOnState_ = image; }
  QImage normalImageOffState() const { return normalImageOffState_; }
  void setNormalImageOffState(const QImage& image) { normalImageOffState_ = image; }
  QImage normalImageMixState() const { return normalImageMixState_; }
  void setNormalImageMixState(const QImage& image) { normalImageMixState_ = image; }
  QImage alterImageOnState() const { return alterImageOnState_; }
  void setAlterImageOnState(const QImage& image) { alterImageOnState_ = image; }
  QImage alterImageOffState() const { return alterImageOffState_; }
  void setAlterImageOffState(const QImage& image) { alterImageOffState_ = image; }
  QImage alterImageMixState() const { return alterImageMixState_; }
  void setAlterImageMixState(const QImage& image) { alterImageMixState_ = image; }
  QImage hoverImageOnState() const { return hoverImageOnState_; }
  void setHoverImageOnState(const QImage& image) { hoverImageOnState_ = image; }
  QImage hoverImageOffState() const { return hoverImageOffState_; }
  void setHoverImageOffState(const QImage& image) { hoverImageOffState_ = image; }
  QImage hoverImageMixState() const { return hoverImageMixState_; }
  void setHoverImageMixState(const QImage& image) { hoverImageMixState_ = image; }
  QImage disableImageOnState() const { return disableImageOnState_; }
  void setDisableImageOnState(const QImage& image) { disableImageOnState_ = image; }
  QImage disableImageOffState() const { return disableImageOffState_; }
  void setDisableImageOffState(const QImage& image) { disableImageOffState_ = image; }
  QImage disableImageMixState() const { return disableImageMixState_; }
  void setDisableImageMixState(const QImage& image) { disableImageMixState_ = image; }

  // An invalid colour means no background / the title keeps its own colour.
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
  QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& color) { textColor_ = color; }

  bool mouseOver() const { return mouseOver_; }
  void setMouseOver(bool over) { mouseOver_ = over; }
  bool mouseDown() const { return mouseDown_; }
  void setMouseDown(bool down) { mouseDown_ = down; }

  // What a button cell keeps besides the look.
  int state() const { return state_; }
  void setState(int state) { state_ = state; }
  // The state a click leads to: off -> on, on -> off, mixed -> on.
  int nextState() const { return state_ == OffState || state_ == MixedState ? int(OnState) : int(OffState); }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  QString title() const { return attributedTitle_.text; }
  void setTitle(const QString& title);
  AttributedString attributedTitle() const { return attributedTitle_; }
  void setAttributedTitle(const AttributedString& title) { attributedTitle_ = title; }
  QFont font() const;
  void setFont(const QFont& font) { font_ = font; }
  int imagePosition() const { return imagePosition_; }
  void setImagePosition(int position) { imagePosition_ = position; }

  // The image for the current flags and state; null when the state has none.
  QImage currentImage() const;

  // The image and title rectangles for a cell frame and an image size.
  struct Layout {
    std::optional<QRectF> image;
    std::optional<QRectF> title;
  };
  static Layout layoutInFrame(const QRectF& frame, const QSizeF& imageSize, int imagePosition);

  // Where a title of the given bounding size is drawn inside rect (after
  // the rectangle has been narrowed when it is wider than 4 points).
  static QRectF narrowedTitleRect(const QRectF& rect);
  static QRectF titleDrawingRect(const QRectF& narrowed, const QSizeF& boundingSize);

  // Draws the cell into frame (widget coordinates). view gives the style and
  // palette of the standard drawing; it may be null.
  void drawWithFrame(QPainter* painter, const QRectF& frame, const QWidget* view) const;
  // Draws the title vertically centred in rect; answers the rectangle used.
  QRectF drawTitle(QPainter* painter, const AttributedString& title, const QRectF& rect, const QWidget* view) const;

 private:
  void drawStandard(QPainter* painter, const QRectF& frame, const QWidget* view) const;

  QImage normalImageOnState_, normalImageOffState_, normalImageMixState_;
  QImage alterImageOnState_, alterImageOffState_, alterImageMixState_;
  QImage hoverImageOnState_, hoverImageOffState_, hoverImageMixState_;
  QImage disableImageOnState_, disableImageOffState_, disableImageMixState_;
  QColor backgroundColor_;
  bool mouseOver_ = false;
  bool mouseDown_ = false;
  QColor textColor_;

  int state_ = OffState;
  bool enabled_ = true;
  AttributedString attributedTitle_;
  std::optional<QFont> font_;
  int imagePosition_ = ImageLeft;
};
