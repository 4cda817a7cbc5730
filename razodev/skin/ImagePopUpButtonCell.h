#pragma once
// The look and click rules of a pop-up button that shows an icon over an
// arrow-and-background image. With showsMenuWhenArrowClicked only a press
// on the arrow opens the menu; a click elsewhere sends the first item's
// action.
//
// Geometry is in the button's own (top-down) coordinates.

#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "PopUpTitleAttributes.h"

class ImagePopUpButtonCell {
 public:
  ImagePopUpButtonCell() = default;

  QSizeF iconSize() const { return iconSize_; }
  void setIconSize(const QSizeF& size) { iconSize_ = size; }
  bool showsMenuWhenArrowClicked() const { return showsMenuWhenArrowClicked_; }
  void setShowsMenuWhenArrowClicked(bool shows) { showsMenuWhenArrowClicked_ = shows; }
  QImage iconImage() const { return iconImage_; }
  void setIconImage(const QImage& image) { iconImage_ = image; }
  QImage arrowAndBgImage() const { return arrowAndBgImage_; }
  void setArrowAndBgImage(const QImage& image) { arrowAndBgImage_ = image; }
  QSizeF arrowSize() const { return arrowSize_; }
  void setArrowSize(const QSizeF& size) { arrowSize_ = size; }
  QPointF menuShowLocation() const { return menuShowLocation_; }
  void setMenuShowLocation(const QPointF& p) { menuShowLocation_ = p; }
  PopUpTitleAttributes titleAttribute() const { return titleAttribute_; }
  void setTitleAttribute(const PopUpTitleAttributes& attributes) { titleAttribute_ = attributes; }

  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }

  // The arrow's rectangle: the arrow size at the right end, or the right
  // third of the frame while the arrow size is zero.
  static QRectF arrowRect(const QRectF& frame, const QSizeF& arrowSize);
  // The title's rectangle, after the icon (when there is one) and before
  // the arrow.
  static QRectF titleRect(const QRectF& frame, const QSizeF& iconImageSize, qreal arrowWidth);

  enum class Press { StandardMenu, OpenMenuAtArrow, TrackButton };
  // What a left press at `pos` in `frame` does.
  Press pressAt(const QPointF& pos, const QRectF& frame) const;
  // The menu's place: (control x, control y - 5) of the control's frame in
  // the coordinates of its parent, which grow upwards; fixed on first use.
  QPointF resolveMenuShowLocation(const QPointF& controlOriginUp);

  // The face: the background image stretched over W x H, the icon at x 10
  // on the bottom edge in its own size; half transparent when disabled.
  QImage faceImage(const QSizeF& size, qreal devicePixelRatio = 1.0) const;
  void drawWithFrame(QPainter* painter, const QRectF& frame) const;

 private:
  QSizeF iconSize_;
  bool showsMenuWhenArrowClicked_ = false;
  QImage iconImage_;
  QImage arrowAndBgImage_;
  QSizeF arrowSize_{0, 0};
  QPointF menuShowLocation_{0, 0};
  PopUpTitleAttributes titleAttribute_;
  QString title_;
  bool enabled_ = true;
  bool highlighted_ = false;
  QFont font_;
};
