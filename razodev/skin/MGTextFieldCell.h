#pragma once
// A text field cell painted on a slice of the skin: the background slice is
// drawn whole (draw mode 0), in three parts (1) or in nine parts (any other
// value). Style 1 supplies the application's look: the nine-part slice
// "Slice-picture-613_" of "MainSlice", the dark text colour and no focus
// ring; any other style uses the names and colour set on the cell.

#include "InsertionTextFieldCell.h"

class MGTextFieldCell : public InsertionTextFieldCell {
 public:
  MGTextFieldCell() = default;

  int drawMode() const { return drawMode_; }
  void setDrawMode(int mode) { drawMode_ = mode; }
  unsigned style() const { return style_; }
  void setStyle(unsigned style) { style_ = style; }
  unsigned styleLink() const { return style_; }
  void setStyleLink(unsigned style) { style_ = style; }

  QString imageName() const;
  void setImageName(const QString& name) { imageName_ = name; }
  QString normalBGImageSliceName() const;
  void setNormalBGImageSliceName(const QString& name) { normalBGImageSliceName_ = name; }

  QColor textColor() const override;
  bool drawsBackground() const override { return false; }
  bool drawsFocusRing() const override { return style_ != 1; }
  QColor highlightColor() const override { return QColor(Qt::red); }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
  void drawBackgroundWithFrame(QPainter* painter, const QRectF& frame) const override;
  // Draws the slice of the atlas into the frame by the draw mode; nothing
  // when either name is empty.
  void drawBackgroundWithSliceName(QPainter* painter, const QString& sliceName, const QString& imageName,
                                   const QRectF& frame) const;

 private:
  int drawMode_ = 2;
  unsigned style_ = 1;
  QString imageName_;
  QString normalBGImageSliceName_;
};
