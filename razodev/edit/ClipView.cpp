/*
 * Draws one timeline segment and turns the mouse calls of the canvas into focus changes, moves and
 * edge trims, which it passes to its delegate. mouseMovedAction() picks dragType_ from the
 * pointer's place: 0 none, 1 move, 2 left edge, 3 right edge. mouseDownAction() settles the focus,
 * mouseDraggedAction() acts on the type and mouseUpAction() ends the gesture. During a trim the
 * view keeps its own geometry, and a separate flag view on the canvas shows the new extent. A
 * delegate call may destroy this view, so a guarded pointer is tested before members are used
 * again.
 */
#include "ClipView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <cstdlib>

#include "ClipViewDelegate.h"
#include "DragFlagView.h"
#include "FileTests.h"
#include "UIManager.h"

namespace {

const QColor kClipFill = QColor::fromRgbF(202 / 255.0, 200 / 255.0, 200 / 255.0, 1.0);
const QColor kClipStroke = QColor::fromRgbF(164 / 255.0, 162 / 255.0, 162 / 255.0, 1.0);
const QColor kTitleColor = QColor::fromRgbF(52 / 255.0, 49 / 255.0, 58 / 255.0, 1.0);

}  // namespace

ClipView::ClipView(QWidget* parent) : ClipView(QRect(), parent) {}

ClipView::ClipView(const QRect& frame, QWidget* parent) : QWidget(parent) {
  setGeometry(frame);
  // The canvas hands the mouse to clip views (mouseDownAction and friends).
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::ClickFocus);
}

// The trim overlay is a child of the canvas, not of this view, so it has to be deleted here. With
// no trim running this deletes null, which does nothing.
ClipView::~ClipView() { delete dragTrimmingView_.data(); }

void ClipView::setFocus(bool focus) {
  focus_ = focus;
  update();
}

QRect ClipView::leftTrimArea() const {
  // A clip no wider than both handles gets an empty area, which contains no point, so the whole
  // clip is left for moving.
  if (width() <= 2 * kTrimHandleWidth) return {};
  return QRect(0, 0, kTrimHandleWidth, height());
}

QRect ClipView::rightTrimArea() const {
  if (width() <= 2 * kTrimHandleWidth) return {};
  return QRect(width() - kTrimHandleWidth, 0, kTrimHandleWidth, height());
}

QWidget* ClipView::trackWidget() const { return parentWidget(); }

QWidget* ClipView::canvasWidget() const {
  return parentWidget() ? parentWidget()->parentWidget() : nullptr;
}

QString ClipView::titleText() const {
  return QStringLiteral("%1 %2").arg(tr("Segment")).arg(clipIndex_ + 1);
}

bool ClipView::canOperation() {
  if (!delegate_) return true;
  const std::optional<bool> accept = delegate_->isAcceptKeyDown();
  // No answer counts as yes, as does a missing delegate; an explicit false is needed to block.
  return accept.value_or(true);
}

void ClipView::applyCursor(const QString& sliceName) {
  cursorName_ = sliceName;
  if (sliceName.isEmpty()) {
    cursor_ = QCursor(Qt::ArrowCursor);
  } else {
    const QImage image = UIManager::sliceNamedInMain(sliceName);
    if (image.isNull()) {
      // Without the picture a system cursor stands in; both trim cursors share the horizontal
      // split one.
      cursor_ = QCursor(sliceName == QLatin1String("timeline-dragmove_")      ? Qt::SizeAllCursor
                        : sliceName == QLatin1String("timeline-disabletrim_") ? Qt::ForbiddenCursor
                                                                              : Qt::SplitHCursor);
    } else {
      const QPixmap pixmap = QPixmap::fromImage(image);
      // The hot spot is given in logical units, so the pixel size is divided by the device ratio.
      // A 32-pixel picture at ratio 2 is 16 wide and gets its hot spot at 8.
      const QSizeF size = QSizeF(pixmap.size()) / pixmap.devicePixelRatio();
      cursor_ = QCursor(pixmap, int(size.width() / 2), int(size.height() / 2));
    }
  }
  // Set on the canvas because this view is transparent to the mouse, so a cursor of its own would
  // not show.
  if (QWidget* canvas = canvasWidget())
    canvas->setCursor(cursor_);
  else
    setCursor(cursor_);
}

void ClipView::updateCursor() {
  switch (dragType_) {
    case 1:
      applyCursor(QStringLiteral("timeline-dragmove_"));
      break;
    case 2:
      applyCursor(QStringLiteral("timeline-lefttrim_"));
      break;
    case 3:
      applyCursor(QStringLiteral("timeline-right_"));
      break;
    default:
      applyCursor(QString());
      break;
  }
}

bool ClipView::mouseDownAction(QMouseEvent* event) {
  isMouseDownToChageFocus_ = false;
  const QPoint pos = mapFromGlobal(event->globalPosition()).toPoint();
  if (!rect().contains(pos)) return false;
  isMouseDown_ = true;
  const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
  const Qt::KeyboardModifiers mods = event->modifiers();
  if (doubleClick) {
    // If the delegate does not take edits, a double click changes nothing, yet it still counts as
    // handled.
    if (delegate_ && delegate_->answersEditSelectedClip()) {
      QPointer<ClipView> self(this);
      delegate_->resetAllFocusClipViews();
      if (self) delegate_->setViewNotResetPreFocusViews(this, true);
      if (self) delegate_->editSelectedClip(nullptr);
    }
  } else if (mods & Qt::ControlModifier) {
    // Control is tested before Shift, so both together count as Control.
    isCommondKeyDown_ = true;
    isShiftKeyDown_ = false;
    if (delegate_) delegate_->setFocusView(this);
  } else if (mods & Qt::ShiftModifier) {
    isShiftKeyDown_ = true;
    isCommondKeyDown_ = false;
    if (delegate_) delegate_->setFocusView(this);
  } else {
    isShiftKeyDown_ = false;
    isCommondKeyDown_ = false;
    if (!focus_ && delegate_) {
      // Remembers that this very press brought the focus, which the drag and release handlers
      // treat differently from a press on a focused clip.
      isMouseDownToChageFocus_ = true;
      delegate_->setViewNotResetPreFocusViews(this, true);
    }
  }
  return true;
}

bool ClipView::canAcceptClipMoveAtPoint(const QPoint& pointInTrack) const {
  // Clips on a track of type 0 start a move only while the pointer is inside their own frame;
  // those on other tracks start it anywhere.
  if (trackType_ != 0) return true;
  return geometry().contains(pointInTrack);
}

void ClipView::mouseDraggedAction(QMouseEvent* event) {
  QWidget* track = trackWidget();
  const QPointF global = event->globalPosition();
  const QPointF inTrack = track ? track->mapFromGlobal(global) : mapToParent(mapFromGlobal(global));
  curMousePointInTrackView_ = QPoint(static_cast<int>(inTrack.x()), static_cast<int>(inTrack.y()));

  QPointer<ClipView> self(this);
  // The type is still 0 when the clip had no focus at the last mouse move, so dragging such a clip
  // becomes a move and not a trim.
  if (dragType_ == 0 && canAcceptClipMoveAtPoint(curMousePointInTrackView_)) {
    if (delegate_) {
      delegate_->resetAllFocusClipViews();
      if (!self) return;
      delegate_->setViewNotResetPreFocusViews(this, true);
      if (!self) return;
    }
    dragType_ = 1;
    updateCursor();
  }
  if (dragType_ == 2 || dragType_ == 3) {
    if (delegate_) {
      delegate_->resetAllFocusClipViews();
      if (!self) return;
      delegate_->setViewNotResetPreFocusViews(this, true);
      if (!self) return;
    }
    clipViewTrimming();
    if (self) isMouseDragging_ = true;
  } else if (dragType_ == 1) {
    // Done once per press: the flag is cleared below, and later drag events go straight to
    // clipViewsMoving().
    if (isMouseDownToChageFocus_) {
      if (delegate_) {
        delegate_->resetAllFocusClipViews();
        if (!self) return;
        delegate_->setViewNotResetPreFocusViews(this, true);
        if (!self) return;
      }
      isMouseDownToChageFocus_ = false;
    }
    if (delegate_) delegate_->clipViewsMoving();
    if (self) isMouseDragging_ = true;
  }
}

void ClipView::sortCurrentDraggingPoint() {
  if (dragType_ != 2 && dragType_ != 3) return;
  if (!delegate_) return;
  const std::optional<QList<ClipView*>> all = delegate_->allClipViews();
  if (!all) return;
  const int m = delegate_->minTrimmingOffsetDistance().value_or(0);
  // At least 10 pixels: a minimum distance of 4 gives 10, and one of 25 gives 25.
  const int snap = std::max(m, 10);
  int x = curMousePointInTrackView_.x();
  // The first clip in list order with an edge in reach wins, even if a later one is nearer.
  // Example with snap 10: a clip at 100 that is 50 wide has edges 100 and 150. A pointer at 143 is
  // 43 from the left edge but 7 from the right one, so x becomes 150.
  for (ClipView* c : *all) {
    if (!c || c == this) continue;
    const int cx = c->x();
    const int cw = c->width();
    if (std::abs(cx - x) <= snap)
      x = cx;
    else if (std::abs(cx + cw - x) <= snap)
      x = cx + cw;
    else
      continue;
    if (auto t = delegate_->timeOfClipView(c, x, {})) curTrimmingTime_ = *t;
    curMousePointInTrackView_.setX(x);
    return;
  }
  const int rightEdge = this->x() + width();
  // No neighbour is in reach, so the clip's own right edge is tried. With that edge at 300 and
  // snap 10, a pointer at 291 sticks to 300, while one at 290 moves freely. In that case x is
  // worked out again from the time, so that the pixel shown and the time agree.
  if (std::abs(rightEdge - x) >= snap) {
    if (auto t = delegate_->timeOfClipView(nullptr, x, {})) {
      curTrimmingTime_ = *t;
      x = delegate_->timeToPixel(*t);
    }
  } else {
    x = rightEdge;
    if (auto t = delegate_->timeOfClipView(this, x, {})) curTrimmingTime_ = *t;
  }
  curMousePointInTrackView_.setX(x);
}

int ClipView::leftOrRightTrimDistance() {
  const int m = delegate_ ? delegate_->minTrimmingOffsetDistance().value_or(0) : 0;
  const int w = width();
  const int x = this->x();
  int result = 0;
  bool limit = false;
  if (dragType_ == 3) {
    // Distance from the right edge, limited so that at least m pixels of width remain. Example: x
    // 100, width 200, m 20. A pointer at 110 gives -190, below m - w = -180, so the result is -180
    // and 20 pixels are left. Outwards, maxRigthTrimPixel_ is the bound.
    const int d = curMousePointInTrackView_.x() - w - x;
    if (d > maxRigthTrimPixel_) {
      result = maxRigthTrimPixel_;
      limit = true;
    } else if (m - w > d) {
      result = m - w;
      limit = true;
    } else {
      result = d;
    }
  } else if (dragType_ == 2) {
    // Distance from the left edge, positive when the clip gets shorter. With the same numbers a
    // pointer at 290 gives 190, which is cut to w - m = 180.
    const int d = curMousePointInTrackView_.x() - x;
    if (d < minLeftTrimPixel_) {
      result = minLeftTrimPixel_;
      limit = true;
    } else if (d > w - m) {
      result = w - m;
      limit = true;
    } else {
      result = d;
    }
  }
  trimAtLimit_ = limit;
  // The overlay is created after the first call of a drag, so the blocked cursor can appear from
  // the second step on.
  if (limit && dragTrimmingView_)
    applyCursor(QStringLiteral("timeline-disabletrim_"));
  else
    updateCursor();
  return result;
}

QRect ClipView::leftOrRightTrimRect() {
  const int d = leftOrRightTrimDistance();
  QWidget* track = trackWidget();
  // The position within the track plus that of the track gives canvas coordinates, which the
  // overlay needs as a child of the canvas.
  const QPoint origin = track ? pos() + track->pos() : pos();
  if (dragType_ == 3) return QRect(origin.x(), origin.y(), width() + d, height());
  // The start moves by d and the width shrinks by d, so the right edge stays put: x 100, width 200
  // and d 30 give 130 and 170, still ending at 300.
  if (dragType_ == 2) return QRect(origin.x() + d, origin.y(), width() - d, height());
  return {};
}

void ClipView::clipViewTrimming() {
  // Must come first: it snaps the stored pointer position from which the rectangle is computed.
  sortCurrentDraggingPoint();
  const QRect r = leftOrRightTrimRect();
  if (!dragTrimmingView_) {
    auto* flag = new DragFlagView(r, canvasWidget());
    flag->setDragFlagType(2);
    flag->setTrackType(trackType_);
    flag->show();
    flag->raise();
    dragTrimmingView_ = flag;
  }
  dragTrimmingView_->setGeometry(r);
  QWidget* track = trackWidget();
  const int trackX = track ? track->x() : 0;
  // Back from canvas to track coordinates. The right edge is x plus width because QRect::right()
  // is one less: 299 for x 100 and width 200.
  const int edge = (dragType_ == 2 ? r.x() : r.x() + r.width()) - trackX;
  // Held at a limit, the time read at the end is the one at the edge shown,
  // not the one under the pointer.
  if (trimAtLimit_ && delegate_) {
    if (auto t = delegate_->timeOfClipView(nullptr, edge, {})) curTrimmingTime_ = *t;
  }
  if (delegate_) delegate_->clipViewTrimmingToSeekPlayer(edge);
}

void ClipView::mouseUpAction(QMouseEvent* event) {
  isMouseDown_ = false;
  QPointer<ClipView> self(this);
  bool trimEnded = false;
  if (dragTrimmingView_) {
    delete dragTrimmingView_.data();
    // dragType_ is reset after this call, so it still tells which edge was trimmed while the
    // delegate runs.
    if (delegate_) delegate_->clipViewTrimmingDidEnded(this);
    if (!self) return;
    dragType_ = 0;
    // Keeps the release that ends a trim from also being taken as a click that seeks the player.
    trimEnded = true;
  }
  // From here on, a plain click: no drag, no modifier and the clip in focus. If the press brought
  // the focus, the release confirms it; otherwise it seeks to the clicked place.
  if (!isMouseDragging_ && focus_ && !isShiftKeyDown_ && !isCommondKeyDown_) {
    if (isMouseDownToChageFocus_) {
      isMouseDownToChageFocus_ = false;
      if (delegate_) delegate_->setFocusView(this);
      if (!self) return;
    } else if (!trimEnded) {
      QWidget* track = trackWidget();
      const QPointF global = event->globalPosition();
      const QPointF inTrack =
          track ? track->mapFromGlobal(global) : mapToParent(mapFromGlobal(global));
      const int x = static_cast<int>(inTrack.x()) - 4;
      // A click at track position 2 gives x = -2, and no seek is made.
      if (x >= 0 && delegate_) delegate_->clipViewTrimmingToSeekPlayer(x);
      if (!self) return;
    }
  }
  isShiftKeyDown_ = false;
  isCommondKeyDown_ = false;
}

void ClipView::mouseMovedAction(QMouseEvent* event) {
  const QPoint pos = mapFromGlobal(event->globalPosition()).toPoint();
  if (focus_ && rect().contains(pos)) {
    if (leftTrimArea().contains(pos))
      dragType_ = 2;
    else if (rightTrimArea().contains(pos))
      dragType_ = 3;
    else
      dragType_ = 1;
    updateCursor();
  } else {
    // The cursor is left alone: it belongs to the shared canvas, and resetting it could undo what
    // another clip view has set for the same move.
    dragType_ = 0;
  }
  if (rect().contains(pos) && canOperation() && delegate_)
    delegate_->mouseMovedOnClipView(this, event);
}

QMenu* ClipView::menuForEvent(const QPoint& globalPos) {
  (void)globalPos;
  if (!canOperation()) return nullptr;
  // The result is null in every case; what the call does is bring an unfocused clip into focus.
  if (!focus_ && delegate_) {
    QPointer<ClipView> self(this);
    delegate_->resetAllFocusClipViews();
    if (self) delegate_->setViewNotResetPreFocusViews(this, true);
    if (self) delegate_->clipViewsFocused(this);
  }
  return nullptr;
}

void ClipView::keyPressEvent(QKeyEvent* event) {
  const bool deleteKey = event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
  if (deleteKey && canOperation()) {
    // Deleting the focused clips may take this view with it, so afterwards only the event is
    // touched. When operation is not allowed, the key goes on to the base class.
    if (delegate_) delegate_->deleteFocusClips();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ClipView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  // Only the part being repainted.
  const QRect v = event->rect() & rect();
  if (v.isEmpty()) return;
  const int threshold = (trackType_ == 0 || trackType_ == 1) ? 15 : 7;
  const QImage image =
      focus_ ? UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-352_")) : QImage();
  const QRect area = width() > threshold ? v : rect();
  if (!image.isNull()) {
    // A wide enough clip is drawn in three parts; a narrower one gets the whole picture squeezed
    // to its width.
    if (width() > threshold) {
      drawImage3PartInVisibleRectOfViewBounds(painter, image, QRectF(v), QRectF(rect()), true);
    } else {
      const qreal imageHeight = image.height() / image.devicePixelRatio();
      painter.drawImage(QRectF(0, 0, width(), imageHeight), image);
    }
  } else {
    // The outline follows the clip's bounds, so that a partial repaint leaves
    // no line along the repainted rectangle's edges.
    painter.fillRect(area, kClipFill);
    // The half-pixel inset below puts the 1-pixel pen on whole pixels: a clip 100 wide is outlined
    // from 0.5 to 99.5.
    painter.setPen(QPen(kClipStroke, 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

  if (delegate_) {
    QRectF content;
    if (clipType_ == 0)
      content = QRectF(v.x(), 24, v.width(), height() - 36);
    else if (focus_)
      content = QRectF(v.x() + 8, 24, v.width() - 16, height() - 36);
    else
      content = QRectF(v.x() + 4, 24, v.width() - 8, height() - 36);
    // The content starts at 24 and leaves 12 free below, so a height of 80 gives 44 and a clip of
    // 36 or less draws none.
    if (content.width() > 0 && content.height() > 0) {
      // Saved and restored so that the clipping set for the delegate does not cut off the title.
      painter.save();
      painter.setClipRect(content);
      if (clipType_ == 0)
        delegate_->drawVideoClipView(painter, this, content, QSizeF(79, 49));
      else if (clipType_ == 1)
        delegate_->drawAudioClipView(painter, this, content);
      painter.restore();
    }
  }

  const bool narrowTitle = clipType_ == 1 && !focus_;
  const QRectF titleRect =
      narrowTitle ? QRectF(4, 8, width() - 8, 16) : QRectF(8, 8, width() - 16, 16);
  if (titleRect.width() > 0 && titleRect.intersects(QRectF(v))) {
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(kTitleColor);
    // Measured with the painter's font, so the font has to be set before this.
    const QString text =
        painter.fontMetrics().elidedText(titleText(), Qt::ElideRight, int(titleRect.width()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text);
  }
}
