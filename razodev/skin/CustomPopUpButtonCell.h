#pragma once
// The look of a pop-up button drawn from three images (left cap, stretched
// middle, right cap), with an optional title image left of the title. When
// the cell has no images of its own it uses the application's
// "Big_PopUpLeft", "Big_PopUpMiddle" and "Big_PopUpRight", loaded once.
// With useSystemDraw the owner draws the standard pop-up instead.
//
// Geometry is in the button's own (top-down) coordinates.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QVector>

#include "PopUpTitleAttributes.h"

class CustomPopUpButtonCell {
 public:
  CustomPopUpButtonCell() = default;
  virtual ~CustomPopUpButtonCell() = default;

  QImage leftImage() const { return leftImage_; }
  void setLeftImage(const QImage& image) { leftImage_ = image; }
  QImage middleImage() const { return middleImage_; }
  void setMiddleImage(const QImage& image) { middleImage_ = image; }
  QImage rightImage() const { return rightImage_; }
  void setRightImage(const QImage& image) { rightImage_ = image; }
  QImage titleImage() const { return titleImage_; }
  void setTitleImage(const QImage& image) { titleImage_ = image; }
  bool useSystemDraw() const { return useSystemDraw_; }
  void setUseSystemDraw(bool use) { useSystemDraw_ = use; }
  float titleoffset() const { return titleoffset_; }
  void setTitleoffset(float offset) { titleoffset_ = offset; }
  PopUpTitleAttributes titleAttribute() const { return titleAttribute_; }
  void setTitleAttribute(const PopUpTitleAttributes& attributes) { titleAttribute_ = attributes; }

  // The selected item's title and image, and whether the button is enabled.
  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }

  // Whether a request to select the item at `index` (-1: none) of `count`
  // items is taken; every index here. Subclasses narrow it.
  virtual bool acceptsSelectionOfItemAtIndex(int index, int count) const;

  // The class-wide fallback images (left, middle, right), loaded on first
  // use; null entries when the application does not ship them.
  static const QVector<QImage>& fallbackImages();
  // The three images the bezel is drawn from: the cell's when all three are
  // set, else the fallbacks when all three loaded, else none (empty).
  QVector<QImage> bezelImages() const;

  // The standard title rectangle: after a 10-point margin (and the item's
  // image with 4 points of space), ending 20 points before the arrow edge.
  static QRectF standardTitleRectForBounds(const QRectF& bounds, qreal imageWidth);
  // The standard rectangle one point lower; with a title image, starting
  // after it and 7 points, 10 points narrower.
  virtual QRectF titleRectForBounds(const QRectF& bounds) const;
  // Where the title image (x 5, y 0) or else the item's image (x 10, y 3 in
  // frames higher than 24 points, else 2) is drawn, in its own size; empty
  // without either.
  virtual QRectF imageRectForFrame(const QRectF& frame) const;
  // Left cap, middle and right cap for the bezel images in the frame, whose
  // height becomes the left image's.
  static QVector<QRectF> bezelRects(const QRectF& frame, const QVector<QImage>& images);

  virtual void drawWithFrame(QPainter* painter, const QRectF& frame) const;
  virtual void drawBezelWithFrame(QPainter* painter, const QRectF& frame) const;
  virtual void drawImageWithFrame(QPainter* painter, const QRectF& frame) const;
  // The frame at the left image's height, then image and title.
  virtual void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const;
  virtual void drawTitleWithFrame(QPainter* painter, const QRectF& frame) const;

 private:
  QImage leftImage_, rightImage_, middleImage_, titleImage_;
  bool useSystemDraw_ = false;
  float titleoffset_ = 0;
  PopUpTitleAttributes titleAttribute_;
  QString title_;
  QImage image_;
  bool enabled_ = true;
  QFont font_;
};
