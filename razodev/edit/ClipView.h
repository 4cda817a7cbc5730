#pragma once
// The view of one clip on the trim timeline, a child of its TrackView. It
// draws the clip (background, picture strip or waveform through its delegate,
// title), arms the trim handles and the body as the pointer moves over a
// focused clip, trims an edge with snapping and limits (shown by a trim flag)
// and starts a move of the selected clips. The canvas (TimelineView) forwards
// the mouse to it; all model changes go to the ClipViewDelegate.
//
// Drag types: 0 nothing, 1 move the body, 2 trim the left edge, 3 trim the
// right edge. Positions handed in are global; the view converts them.

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class ClipViewDelegate;
class DragFlagView;
class QMenu;
class QMouseEvent;

class ClipView : public QWidget {
  Q_OBJECT
 public:
  // The width of a trim handle; clips no wider than twice this have none.
  static constexpr int kTrimHandleWidth = 10;

  explicit ClipView(QWidget* parent = nullptr);
  ClipView(const QRect& frame, QWidget* parent = nullptr);
  ~ClipView() override;

  ClipViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ClipViewDelegate* delegate) { delegate_ = delegate; }

  bool focus() const { return focus_; }
  void setFocus(bool focus);  // redraws
  int dragType() const { return dragType_; }
  void setDragType(int type) { dragType_ = type; }
  int clipType() const { return clipType_; }
  void setClipType(int type) { clipType_ = type; }
  int trackType() const { return trackType_; }
  void setTrackType(int type) { trackType_ = type; }
  int clipIndex() const { return clipIndex_; }
  void setClipIndex(int index) { clipIndex_ = index; }
  int piptrackIndex() const { return piptrackIndex_; }
  void setPiptrackIndex(int index) { piptrackIndex_ = index; }
  QImage imgThumb() const { return imgThumb_; }
  void setImgThumb(const QImage& image) { imgThumb_ = image; }
  QString strName() const { return strName_; }
  void setStrName(const QString& name) { strName_ = name; }
  int64_t startPos() const { return startPos_; }
  void setStartPos(int64_t ms) { startPos_ = ms; }
  int64_t endPos() const { return endPos_; }
  void setEndPos(int64_t ms) { endPos_ = ms; }
  int minLeftTrimPixel() const { return minLeftTrimPixel_; }
  void setMinLeftTrimPixel(int pixels) { minLeftTrimPixel_ = pixels; }
  int maxRigthTrimPixel() const { return maxRigthTrimPixel_; }
  void setMaxRigthTrimPixel(int pixels) { maxRigthTrimPixel_ = pixels; }
  QRect orignRect() const { return orignRect_; }
  void setOrignRect(const QRect& rect) { orignRect_ = rect; }

  bool isShiftKeyDown() const { return isShiftKeyDown_; }
  bool isCommondKeyDown() const { return isCommondKeyDown_; }
  bool isMouseDown() const { return isMouseDown_; }
  bool isMouseDownToChageFocus() const { return isMouseDownToChageFocus_; }
  bool isMouseDragging() const { return isMouseDragging_; }
  // The time at the trimmed edge, read at the end of a trim.
  int64_t curTrimmingTime() const { return curTrimmingTime_; }
  QPoint curMousePointInTrackView() const { return curMousePointInTrackView_; }
  DragFlagView* dragTrimmingView() const { return dragTrimmingView_.data(); }

  // Hit areas in the view's coordinates (empty when the view is 20 pixels wide or narrower).
  QRect leftTrimArea() const;
  QRect rightTrimArea() const;

  // From the canvas. mouseDownAction answers whether the event lies inside the
  // view (a MouseButtonDblClick event counts as a click count of 2).
  bool mouseDownAction(QMouseEvent* event);
  void mouseDraggedAction(QMouseEvent* event);
  void mouseUpAction(QMouseEvent* event);
  void mouseMovedAction(QMouseEvent* event);
  // A right-click at `globalPos`; no menu is ever returned.
  QMenu* menuForEvent(const QPoint& globalPos);

  // The cursor this view last chose (applied to the canvas it lies on) and
  // the name of its slice ("" for the arrow).
  QCursor currentCursor() const { return cursor_; }
  QString currentCursorName() const { return cursorName_; }
  // The title text: "Segment <clipIndex + 1>".
  QString titleText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool canOperation();
  bool canAcceptClipMoveAtPoint(const QPoint& pointInTrack) const;
  void updateCursor();
  void applyCursor(const QString& sliceName);
  void clipViewTrimming();
  void sortCurrentDraggingPoint();
  int leftOrRightTrimDistance();
  QRect leftOrRightTrimRect();
  QWidget* trackWidget() const;   // the track view
  QWidget* canvasWidget() const;  // the track view's parent

  ClipViewDelegate* delegate_ = nullptr;
  bool focus_ = false;
  int dragType_ = 0;
  int clipType_ = 0;
  int trackType_ = 0;
  int clipIndex_ = 0;
  QImage imgThumb_;
  QString strName_;
  int piptrackIndex_ = 0;
  int minLeftTrimPixel_ = 0;
  int maxRigthTrimPixel_ = 0;
  bool isShiftKeyDown_ = false;
  bool isCommondKeyDown_ = false;
  bool isMouseDown_ = false;
  bool isMouseDownToChageFocus_ = false;
  bool isMouseDragging_ = false;
  QPointer<DragFlagView> dragTrimmingView_;
  QPoint curMousePointInTrackView_;
  int64_t curTrimmingTime_ = 0;
  QRect orignRect_;
  int64_t startPos_ = 0;
  int64_t endPos_ = 0;
  QCursor cursor_;
  QString cursorName_;
  bool trimAtLimit_ = false;
};
