#pragma once
// The look of a pop-up button drawn from left, middle and right images, with
// an optional title image left of the title. When any of its own three
// images is missing the cell draws with the class defaults "select_l",
// "select_m" and "select_r" (loaded once, on first use).
//
// The cell's menu is the button's list of items (an item model); the
// cell styles the items' titles through their font and foreground roles:
// black 12-point text while the list is open, white once it closes, and
// the button shows the chosen item's title in that style.
//
// Geometry is in the button's own (top-down) coordinates.

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVector>

#include "PopUpTitleAttributes.h"

class QAbstractItemModel;
class QComboBox;
class QPainter;
class QWidget;

class MTPopUpButtonCell {
 public:
  MTPopUpButtonCell();
  virtual ~MTPopUpButtonCell();

  QImage leftImage() const { return leftImage_; }
  void setLeftImage(const QImage& image) { leftImage_ = image; }
  QImage rightImage() const { return rightImage_; }
  void setRightImage(const QImage& image) { rightImage_ = image; }
  QImage middleImage() const { return middleImage_; }
  void setMiddleImage(const QImage& image) { middleImage_ = image; }
  QImage titleImage() const { return titleImage_; }
  void setTitleImage(const QImage& image) { titleImage_ = image; }

  // The class defaults (left, middle, right); null entries when missing.
  static const QVector<QImage>& defaultImages();
  // The images the bezel is drawn from: the cell's own when all three are
  // set, else the defaults when all three exist, else none.
  QVector<QImage> bezelImages() const;
  // The frame the bezel and the interior are drawn in: its height becomes
  // the left image's (the cell's own, else the default; unchanged without).
  QRectF drawingFrame(const QRectF& frame) const;

  // The items whose titles the cell styles (not owned).
  QAbstractItemModel* menu() const { return menu_; }
  void setMenu(QAbstractItemModel* menu) { menu_ = menu; }

  // Three-part bezel; nothing without images.
  virtual void drawBezelWithFrame(QPainter* painter, const QRectF& frame,
                                  const QComboBox* view) const;
  // Title image and the chosen item's title in its style.
  virtual void drawInteriorWithFrame(QPainter* painter, const QRectF& frame,
                                     const QComboBox* view) const;
  void drawWithFrame(QPainter* painter, const QRectF& frame, const QComboBox* view) const;
  // The standard title rectangle; with a title image it starts after the
  // image and 7 points and is 10 points narrower.
  virtual QRectF titleRectForBounds(const QRectF& bounds) const;
  // Where the title image is drawn (x 5, centred); empty without one.
  QRectF titleImageRectForFrame(const QRectF& frame) const;

  // The list opens: item titles in 12-point black.
  void attachPopUpWithFrame(const QRectF& frame, QWidget* view);
  // The list closed: item titles in 12-point white.
  void dismissPopUp();
  // Gives every item of the menu these title attributes.
  void setTitleAttribute(const PopUpTitleAttributes& attributes);

 private:
  QImage leftImage_, rightImage_, middleImage_, titleImage_;
  QPointer<QAbstractItemModel> menu_;
};
