#pragma once
// The draggable crop frame of the crop overlay: a dashed orange outline
// with eight handles. A press picks what the drag moves (the body or one
// handle); each drag step is computed from the state at the press, kept
// inside constrainsRect() and never smaller than 21 x 21; a step that
// changes the frame sets it and tells the delegate (changeCropRect).
//
// Coordinates: Qt's, y grows downwards. The frame (cropFrame()) and the
// constraint are in the parent's coordinates, kept as floating-point
// rectangles (the widget's geometry is their rounded form). Handle
// positions:
//   1 bottom-left corner (16 x 16 hit square), 2 middle of the left edge,
//   3 top-left corner, 4 middle of the bottom edge, 5 middle of the top
//   edge, 6 bottom-right corner, 7 middle of the right edge, 8 top-right
//   corner (12 x 12 squares); 0 anywhere else inside; -1 outside.
// Hit tests run in the order 1 to 8; the first square holding the point
// wins. The cursor squares are the same squares, all 12 x 12; elsewhere
// inside the cursor is the open hand.

#include <QCursor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include "PlayerCropBorderDelegate.h"

class PlayerCropBorder : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kMinimumSide = 21;

  explicit PlayerCropBorder(QWidget* parent = nullptr);
  PlayerCropBorder(const QRectF& frame, QWidget* parent);

  PlayerCropBorderDelegate* delegate() const { return delegate_; }
  void setDelegate(PlayerCropBorderDelegate* delegate) { delegate_ = delegate; }  // not owned

  QRectF constrainsRect() const { return constrainsRect_; }
  void setCropRestrationRect(const QRectF& rect);
  // Sets the frame, each side raised to at least 21 first.
  void setCropFrame(const QRectF& frame);
  QRectF cropFrame() const { return frame_; }

  // -1 none, 0 move, 1..8 a handle: what the current (or last) drag moves.
  int dragPosition() const { return dragPosition_; }
  // The handle under a point in the frame's own coordinates (see above).
  int hitTest(const QPointF& point) const;
  // The handle whose cursor square holds the point (all 12 x 12), 0 for the
  // rest of the bounds, -1 outside.
  int cursorPositionAt(const QPointF& point) const;
  // The cursor shown over a handle position (0: open hand).
  static QCursor cursorForPosition(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void applyFrame(const QRectF& frame);
  QRectF frameForDrag(const QPointF& location) const;
  void updateCursor(const QPointF& point);

  PlayerCropBorderDelegate* delegate_ = nullptr;
  int dragPosition_ = -1;
  QPointF dragPoint_;        // press location, parent coordinates
  QRectF constrainsRect_;    // parent coordinates
  QRectF oldFrame_;          // the frame at the press
  QRectF frame_;             // the current frame, parent coordinates
  int cursorPosition_ = -2;  // the position whose cursor is set
};
