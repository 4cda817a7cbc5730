#pragma once
// A middle text cell with an image left (direct 1) or right (direct 0) of
// the text; the editor gets the text's part of the cell, centred.

#include <QImage>

#include "MiddleTextFieldCell.h"

class MiddleTextAndImageCell : public MiddleTextFieldCell {
 public:
  MiddleTextAndImageCell() = default;

  int direct() const { return direct_; }
  void setDirect(int direct) { direct_ = direct; }
  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }
  // Kept with the cell (and its copies); not drawn.
  QImage highlightImage() const { return highlightImage_; }
  void setHighlightImage(const QImage& image) { highlightImage_ = image; }
  bool isEditingOrSelecting() const { return editingOrSelecting_; }

  void drawWithFrame(QPainter* painter, const QRectF& frame) const override;
  QRectF drawingRectForBounds(const QRectF& bounds) const override;
  QRectF editingFrameForFrame(const QRectF& frame) const override;
  // Runs `edit` with the editing frame, the flag set while it runs.
  template <typename F>
  void editWithFrame(const QRectF& frame, F&& edit) {
    const QRectF r = editingFrameForFrame(frame);
    editingOrSelecting_ = true;
    edit(r);
    editingOrSelecting_ = false;
  }

 private:
  int direct_ = 1;
  QImage image_;
  QImage highlightImage_;
  bool editingOrSelecting_ = false;
};
