#pragma once
// The skinned search field's cell: a slice background drawn by an embedded
// MGTextFieldCell (the nine-part "Slice-picture-613_" of "MainSlice"), slice
// images for the search (magnifier) and cancel buttons, the dark text,
// placeholder and insertion point colour, a localized "Search" placeholder
// and no focus ring. The text starts 5 points further right than in a
// standard search field and ends 3 points earlier.
//
// Geometry is in the field's own (top-down) coordinates. The standard
// search button takes the leftmost kButtonWidth points of the bounds, the
// cancel button the rightmost; the standard text lies between them.

#include <QImage>
#include <memory>

#include "MGTextFieldCell.h"
#include "SkinTextFieldCell.h"

class MGSearchFieldCell : public SkinTextFieldCell {
 public:
  // Configured as the application loads it: atlas "MainSlice", draw mode 1,
  // button images from the main atlas, the localized placeholder.
  MGSearchFieldCell();
  ~MGSearchFieldCell() override;

  static constexpr qreal kButtonWidth = 22.0;

  QString imageName() const { return imageName_; }
  void setImageName(const QString& name) { imageName_ = name; }
  QString normalSliceName() const { return normalSliceName_; }
  void setNormalSliceName(const QString& name) { normalSliceName_ = name; }
  QString highlightSliceName() const { return highlightSliceName_; }
  void setHighlightSliceName(const QString& name) { highlightSliceName_ = name; }
  int drawMode() const { return drawMode_; }
  void setDrawMode(int mode) { drawMode_ = mode; }
  MGTextFieldCell* backgroundCell() const { return background_.get(); }

  // Button images (normal and alternate: shown while the button is pressed).
  QImage searchButtonImage() const { return searchImage_; }
  QImage searchButtonAlternateImage() const { return searchAlternateImage_; }
  QImage cancelButtonImage() const { return cancelImage_; }
  QImage cancelButtonAlternateImage() const { return cancelAlternateImage_; }
  void setSearchButtonImages(const QImage& normal, const QImage& alternate);
  void setCancelButtonImages(const QImage& normal, const QImage& alternate);
  bool isSearchButtonPressed() const { return searchPressed_; }
  void setSearchButtonPressed(bool pressed) { searchPressed_ = pressed; }
  bool isCancelButtonPressed() const { return cancelPressed_; }
  void setCancelButtonPressed(bool pressed) { cancelPressed_ = pressed; }
  // The cancel button shows only while there is text to clear.
  bool showsCancelButton() const { return !stringValue().isEmpty(); }

  static QRectF standardSearchTextRectForBounds(const QRectF& bounds);
  static QRectF searchButtonRectForBounds(const QRectF& bounds);
  static QRectF cancelButtonRectForBounds(const QRectF& bounds);
  static QRectF searchTextRectForBounds(const QRectF& bounds);
  QRectF titleRectForBounds(const QRectF& bounds) const override { return searchTextRectForBounds(bounds); }

  QColor insertionPointColor() const override;
  bool drawsFocusRing() const override { return false; }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
  // Text (or placeholder) centred vertically in the text rectangle, then the
  // buttons.
  void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const override;
  // The search button, and the cancel button while there is text.
  void drawButtonsWithFrame(QPainter* painter, const QRectF& frame) const;
  // Draws a slice of imageName() into the frame by the draw mode (0 whole,
  // 1 three parts, other nine parts), mirrored top to bottom as an image
  // drawn into upward-growing coordinates appears. Unused by the cell's own
  // drawing; for subclasses and owners.
  void drawWithSliceName(QPainter* painter, const QString& sliceName, const QRectF& frame) const;

 private:
  QString imageName_;
  QString normalSliceName_;
  QString highlightSliceName_;
  int drawMode_ = 1;
  std::unique_ptr<MGTextFieldCell> background_;
  QImage searchImage_, searchAlternateImage_, cancelImage_, cancelAlternateImage_;
  bool searchPressed_ = false;
  bool cancelPressed_ = false;
};
