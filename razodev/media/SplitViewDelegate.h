#pragma once
// What a split view (AGNSSplitView) asks its delegate. Every operation has
// the body the split view uses when its delegate does not care.
//
// Positions and sizes run along the split view's axis: x and widths in a
// vertical split view (subviews side by side), y and heights in a
// horizontal one; rectangles are in the split view's own coordinates.

#include <QRectF>
#include <QSizeF>

class AGNSSplitView;
class QWidget;

class SplitViewDelegate {
 public:
  virtual ~SplitViewDelegate() = default;

  // Whether the subview may be collapsed by dragging or moving a divider
  // past it, or by a double click on a divider next to it.
  virtual bool splitViewCanCollapseSubview(AGNSSplitView*, QWidget* /*subview*/) { return false; }
  // Whether a double click on the divider collapses this (collapsible) subview.
  virtual bool splitViewShouldCollapseSubview(AGNSSplitView*, QWidget* /*subview*/,
                                              int /*dividerIndex*/) {
    return true;
  }
  // Whether the divider takes no room and is not drawn while a subview next
  // to it is collapsed.
  virtual bool splitViewShouldHideDividerAtIndex(AGNSSplitView*, int /*dividerIndex*/) {
    return false;
  }
  // The area where a press grabs the divider, given the proposed one (the
  // drawn divider) and the drawn rectangle.
  virtual QRectF splitViewEffectiveRect(AGNSSplitView*, const QRectF& proposedEffectiveRect,
                                        const QRectF& /*drawnRect*/, int /*dividerIndex*/) {
    return proposedEffectiveRect;
  }
  // A further area that grabs the divider; an empty rectangle for none.
  virtual QRectF splitViewAdditionalEffectiveRectOfDividerAtIndex(AGNSSplitView*,
                                                                  int /*dividerIndex*/) {
    return QRectF();
  }
  // The least and the greatest position of divider `dividerIndex`, given
  // the split view's own (the near edge of the subview before it, and the
  // far edge of the subview after it less the divider's thickness).
  virtual qreal splitViewConstrainMinCoordinate(AGNSSplitView*, qreal proposedMinimum,
                                                int /*dividerIndex*/) {
    return proposedMinimum;
  }
  virtual qreal splitViewConstrainMaxCoordinate(AGNSSplitView*, qreal proposedMaximum,
                                                int /*dividerIndex*/) {
    return proposedMaximum;
  }
  // A position the divider may take instead of the proposed one.
  virtual qreal splitViewConstrainSplitPosition(AGNSSplitView*, qreal proposedPosition,
                                                int /*dividerIndex*/) {
    return proposedPosition;
  }
  // Lays the subviews out after the split view's size changed from
  // `oldSize`; the default is the split view's own adjustSubviews().
  virtual void splitViewResizeSubviewsWithOldSize(AGNSSplitView* splitView, const QSizeF& oldSize);
  // After the subviews have been laid out or a divider has moved.
  virtual void splitViewDidResizeSubviews(AGNSSplitView*) {}
};
