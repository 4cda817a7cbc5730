/*
 * Holds limits on each subview's size and uses them in two ways: to answer a split view's
 * questions about a divider drag or a collapse, and to share out a change of the view's size. A
 * resize enters through splitViewResizeSubviewsWithOldSize(), which measures the room the frames
 * take now and hands the difference to one of three sharing routines. Each routine changes sizes
 * along the axis first, and repositionSubviews() then lays the frames end to end. The frames live
 * in the split view, so every step reads them there and writes them back.
 */
#include "AGNSSplitViewDelegate.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "AGNSSplitView.h"
#include "IM_Logger.h"

namespace {

// Rounds half away from zero.
qreal roundAway(qreal value) { return std::round(value); }

// A guard against a sharing that never settles; the passes end long before.
constexpr int kMaxPasses = 10000;

// Stands in for a neighbour that has no info, so the two constrain methods can read limits without
// null checks.
const AGNSSplitViewDelegateSubviewInfo kNoLimits;

}  // namespace

AGNSSplitViewDelegate::AGNSSplitViewDelegate(AGNSSplitView* splitView) { setSplitView(splitView); }

AGNSSplitViewDelegate::~AGNSSplitViewDelegate() {
  // The QPointer reads null once the view is destroyed, so no dead view is touched; a different
  // delegate installed in the meantime stays in place.
  if (splitView_ && splitView_->delegate() == this) splitView_->setDelegate(nullptr);
}

// Setting the view already held returns early and keeps the infos, so their number does not follow
// subviews added later. The resizing style, the handlers and priorityIndexes_ carry over to a new
// view.
void AGNSSplitViewDelegate::setSplitView(AGNSSplitView* splitView) {
  if (splitView_ == splitView) return;
  subviewInfos_.clear();
  viewToCollapseByDivider_.clear();
  hideDividerOnCollapseByDivider_.clear();
  splitView_ = splitView;
  if (splitView) subviewInfos_.resize(size_t(splitView->subviewCount()));
}

// A null `caller` makes a missing info silent. The layout code and the delegate callbacks pass
// null, because there a subview without info is a normal case; the public setters and getters pass
// their name so that a bad index is logged.
const AGNSSplitViewDelegateSubviewInfo* AGNSSplitViewDelegate::infoAt(int index,
                                                                      const char* caller) const {
  if (index >= 0 && size_t(index) < subviewInfos_.size()) return &subviewInfos_[size_t(index)];
  if (caller) IM_Logger::share().error("%s: no subview at index %d", caller, index);
  return nullptr;
}

AGNSSplitViewDelegateSubviewInfo* AGNSSplitViewDelegate::infoAt(int index, const char* caller) {
  // The cast is sound because this overload runs only on a non-const object, whose infos are
  // themselves not const.
  return const_cast<AGNSSplitViewDelegateSubviewInfo*>(
      static_cast<const AGNSSplitViewDelegate*>(this)->infoAt(index, caller));
}

void AGNSSplitViewDelegate::setMinSizeForSubviewAtIndex(float size, int index) {
  if (auto* info = infoAt(index, __func__)) info->setMinSize(size);
}

void AGNSSplitViewDelegate::setMaxSizeForSubviewAtIndex(float size, int index) {
  if (auto* info = infoAt(index, __func__)) info->setMaxSize(size);
}

float AGNSSplitViewDelegate::minSizeForSubviewAtIndex(int index) const {
  const auto* info = infoAt(index, __func__);
  // The 0 for an unknown index reads the same as a subview whose stored minimum is 0; only the log
  // tells them apart.
  return info ? info->minSize() : 0;
}

float AGNSSplitViewDelegate::maxSizeForSubviewAtIndex(int index) const {
  const auto* info = infoAt(index, __func__);
  return info ? info->maxSize() : 0;
}

void AGNSSplitViewDelegate::setCanCollapseSubviewAtIndex(bool canCollapse, int index) {
  if (auto* info = infoAt(index, __func__)) info->setCanCollapse(canCollapse);
}

bool AGNSSplitViewDelegate::canCollapseSubviewAtIndex(int index) const {
  const auto* info = infoAt(index, __func__);
  return info && info->canCollapse();
}

void AGNSSplitViewDelegate::setHidesDividerAtIndexWhenAdjacentSubviewCollapses(int dividerIndex,
                                                                              bool hides) {
  hideDividerOnCollapseByDivider_.insert(dividerIndex, hides);
}

bool AGNSSplitViewDelegate::hidesDividerWhenAdjacentSubviewCollapses(int dividerIndex) const {
  return hideDividerOnCollapseByDivider_.value(dividerIndex, false);
}

void AGNSSplitViewDelegate::setCollapseSubviewAtIndexForDoubleClickOnDividerAtIndex(
    int subviewIndex, int dividerIndex) {
  viewToCollapseByDivider_.insert(dividerIndex, subviewIndex);
}

int AGNSSplitViewDelegate::subviewIndexToCollapseForDoubleClickOnDividerAtIndex(
    int dividerIndex) const {
  return viewToCollapseByDivider_.value(dividerIndex, NSNotFound);
}

bool AGNSSplitViewDelegate::setPriorityIndexes(const QList<int>& indexes) {
  // Without a split view the count is 0, so only an empty list is accepted. The values themselves
  // are not checked: for three subviews {0, 0, 0} passes, and priority resizing then changes
  // subview 0 alone.
  const int count = splitView_ ? splitView_->subviewCount() : 0;
  if (indexes.size() != count) {
    IM_Logger::share().error("%s", qPrintable(priorityCountMessage()));
    return false;
  }
  priorityIndexes_ = indexes;
  return true;
}

bool AGNSSplitViewDelegate::splitViewCanCollapseSubview(AGNSSplitView* splitView,
                                                        QWidget* subview) {
  if (!splitView) return false;
  const auto* info = infoAt(splitView->indexOfSubview(subview), nullptr);
  return info && info->canCollapse();
}

bool AGNSSplitViewDelegate::splitViewShouldCollapseSubview(AGNSSplitView* splitView,
                                                           QWidget* subview, int dividerIndex) {
  const int target = subviewIndexToCollapseForDoubleClickOnDividerAtIndex(dividerIndex);
  // With no subview stored for the divider, either neighbour may collapse; with one stored, only
  // that one may.
  return target == NSNotFound || (splitView && splitView->indexOfSubview(subview) == target);
}

bool AGNSSplitViewDelegate::splitViewShouldHideDividerAtIndex(AGNSSplitView*, int dividerIndex) {
  return hidesDividerWhenAdjacentSubviewCollapses(dividerIndex);
}

QRectF AGNSSplitViewDelegate::splitViewEffectiveRect(AGNSSplitView*,
                                                     const QRectF& proposedEffectiveRect,
                                                     const QRectF& drawnRect, int dividerIndex) {
  return effectiveRectHandler_ ? effectiveRectHandler_(dividerIndex, proposedEffectiveRect, drawnRect)
                               : proposedEffectiveRect;
}

QRectF AGNSSplitViewDelegate::splitViewAdditionalEffectiveRectOfDividerAtIndex(AGNSSplitView*,
                                                                              int dividerIndex) {
  return additionalEffectiveRectHandler_ ? additionalEffectiveRectHandler_(dividerIndex) : QRectF();
}

qreal AGNSSplitViewDelegate::splitViewConstrainMinCoordinate(AGNSSplitView* splitView,
                                                             qreal proposedMinimum,
                                                             int dividerIndex) {
  if (!splitView || dividerIndex < 0 || dividerIndex + 1 >= splitView->subviewCount())
    return proposedMinimum;
  const auto* a = infoAt(dividerIndex, nullptr);
  const auto* b = infoAt(dividerIndex + 1, nullptr);
  if (!a) a = &kNoLimits;
  if (!b) b = &kNoLimits;
  if (!a->constrainSize() && !b->constrainSize()) return proposedMinimum;
  const QRectF fa = splitView->frameOfSubview(dividerIndex);
  const QRectF fb = splitView->frameOfSubview(dividerIndex + 1);
  // Worked example: A at 0 with minimum 50 gives 50; B at 101, 200 long, with maximum 150 gives
  // 101 + 200 - 150 = 151. The divider may not go below 151, since B would grow past its maximum.
  // Once either neighbour has a limit, the proposed minimum plays no part.
  const qreal fromA = splitView->positionAlongAxis(fa) + (a->constrainSize() ? a->minSize() : 0);
  const qreal fromB =
      b->maxSize() > 0
          ? splitView->positionAlongAxis(fb) + splitView->sizeAlongAxis(fb) - b->maxSize()
          : 0;
  return std::max(fromA, fromB);
}

qreal AGNSSplitViewDelegate::splitViewConstrainMaxCoordinate(AGNSSplitView* splitView,
                                                             qreal proposedMaximum,
                                                             int dividerIndex) {
  if (!splitView || dividerIndex < 0 || dividerIndex + 1 >= splitView->subviewCount())
    return proposedMaximum;
  const auto* a = infoAt(dividerIndex, nullptr);
  const auto* b = infoAt(dividerIndex + 1, nullptr);
  if (!a) a = &kNoLimits;
  if (!b) b = &kNoLimits;
  const QRectF fa = splitView->frameOfSubview(dividerIndex);
  const QRectF fb = splitView->frameOfSubview(dividerIndex + 1);
  const qreal farA = splitView->positionAlongAxis(fa) + splitView->sizeAlongAxis(fa);
  const qreal farB = splitView->positionAlongAxis(fb) + splitView->sizeAlongAxis(fb);
  // A collapsed subview keeps its old frame, so B's far edge need not be the farther one. Worked
  // example: A ends at 100, B ends at 301 and has minimum 80, so the limit is 221; if A starts at
  // 0 with maximum 150, the answer is 150.
  const qreal limit = std::max(farA, farB) - b->minSize();
  const qreal candidate =
      a->maxSize() > 0 ? splitView->positionAlongAxis(fa) + a->maxSize() : proposedMaximum;
  return std::min(candidate, limit);
}

void AGNSSplitViewDelegate::splitViewResizeSubviewsWithOldSize(AGNSSplitView* splitView,
                                                               const QSizeF& oldSize) {
  if (!splitView) return;
  if (splitView != splitView_) {
    // Not the view this delegate keeps limits for: the platform's layout.
    splitView->adjustSubviews();
    return;
  }
  const int n = splitView->subviewCount();
  if (n == 0) return;
  const qreal across = splitView->extentAcrossAxis();
  // Fits every subview, collapsed ones included, to the extent across the axis. For a style
  // outside the three known ones this is the only change made to the frames.
  for (int i = 0; i < n; ++i) {
    QRectF f = splitView->frameOfSubview(i);
    if (splitView->isVertical())
      f.setHeight(across);
    else
      f.setWidth(across);
    splitView->setFrameOfSubview(i, f);
  }
  // The old length is summed from the present frames instead of taken from `oldSize`, so room that
  // an earlier pass left unplaced enters the new difference. Widths 100 and 200 with a divider of
  // 1 give 301; a view now 401 wide has 100 to share.
  qreal effective = 0;
  for (int i = 0; i < n; ++i) {
    if (splitView->isSubviewCollapsedAt(i)) continue;
    effective += splitView->sizeAlongAxis(splitView->frameOfSubview(i));
    if (i != n - 1) effective += splitView->dividerThickness();
  }
  const QSizeF old = splitView->isVertical() ? QSizeF(effective, oldSize.height())
                                             : QSizeF(oldSize.width(), effective);
  switch (resizingStyle_) {
    case ResizingStyleProportional:
      resizeProportional(old);
      break;
    case ResizingStyleUniform:
      resizeUniform(old);
      break;
    case ResizingStylePriority:
      resizePriority(old);
      break;
    default:
      break;
  }
  splitView->update();
}

// Positive when there is room to hand out, negative when room must be taken back. All the sharing
// routines rely on this sign.
qreal AGNSSplitViewDelegate::deltaFor(const QSizeF& oldSize) const {
  const qreal along = splitView_->isVertical() ? oldSize.width() : oldSize.height();
  return splitView_->extentAlongAxis() - along;
}

qreal AGNSSplitViewDelegate::lowerLimit(int index) const {
  const auto* info = infoAt(index, nullptr);
  // No subview is made smaller than nothing.
  return info ? std::max<qreal>(0, info->minSize()) : 0;
}

qreal AGNSSplitViewDelegate::upperLimit(int index) const {
  const auto* info = infoAt(index, nullptr);
  // A maximum of 0 means none. FLT_MAX then lets callers clamp and compare without a special case.
  return info && info->maxSize() > 0 ? info->maxSize() : qreal(FLT_MAX);
}

// Collapsed subviews are included so that positions in the vector equal subview indexes.
std::vector<qreal> AGNSSplitViewDelegate::subviewSizes() const {
  std::vector<qreal> sizes;
  for (int i = 0; i < splitView_->subviewCount(); ++i)
    sizes.push_back(splitView_->sizeAlongAxis(splitView_->frameOfSubview(i)));
  return sizes;
}

void AGNSSplitViewDelegate::getSubviewsResizable(std::vector<bool>& resizable, int& count,
                                                 qreal& totalSize, qreal delta) const {
  const int n = splitView_->subviewCount();
  resizable.assign(size_t(n), false);
  count = 0;
  totalSize = 0;
  for (int i = 0; i < n; ++i) {
    if (splitView_->isSubviewCollapsedAt(i)) continue;
    const qreal size = splitView_->sizeAlongAxis(splitView_->frameOfSubview(i));
    const auto* info = infoAt(i, nullptr);
    const qreal minSize = info ? info->minSize() : 0;
    const qreal maxSize = info ? info->maxSize() : 0;
    bool can = true;
    // Only the limit in the direction of the change counts, with half a point of tolerance. With
    // minimum 50, a subview of 50.3 cannot shrink but can still grow. A minimum of 0 means the
    // subview can shrink while it has at least half a point.
    if (delta < 0)
      can = minSize > 0 ? std::abs(size - minSize) >= 0.5 : size >= 0.5;
    else if (delta > 0 && maxSize > 0)
      can = std::abs(size - maxSize) >= 0.5;
    if (!can) continue;
    resizable[size_t(i)] = true;
    ++count;
    totalSize += size;
  }
}

qreal AGNSSplitViewDelegate::placeRemainder(std::vector<qreal>& sizes, qreal remaining) const {
  for (int i = 0; i < int(sizes.size()) && remaining != 0; ++i) {
    if (splitView_->isSubviewCollapsedAt(i)) continue;
    const qreal size = sizes[size_t(i)];
    // The outer max (or min) keeps a subview that is already past its limit from moving against
    // the change: size 120 with maximum 110 and 30 to place stays 120. Otherwise each takes what
    // it can: two subviews of 100, the first with maximum 110, take 10 and 20 of 30.
    const qreal moved = remaining > 0 ? std::max(size, std::min(size + remaining, upperLimit(i)))
                                      : std::min(size, std::max(size + remaining, lowerLimit(i)));
    remaining -= moved - size;
    sizes[size_t(i)] = moved;
  }
  return remaining;
}

// Works on a copy of the sizes in passes, writing the frames only at the end. `delta` stays fixed
// during a pass while `remaining` tracks what is left, and the next pass starts from that rest,
// which may have the opposite sign.
void AGNSSplitViewDelegate::resizeProportional(const QSizeF& oldSize) {
  std::vector<qreal> sizes = subviewSizes();
  qreal delta = deltaFor(oldSize);
  std::vector<bool> resizable;
  int count = 0;
  qreal total = 0;
  getSubviewsResizable(resizable, count, total, delta);
  std::vector<qreal> shares(sizes.size(), 0);
  // A subview of size 0 beside others that have a size gets share 0, so the passes below skip it.
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (!resizable[i]) continue;
    // Subviews that have no size yet share alike.
    shares[i] = total > 0 ? sizes[i] / total : qreal(1) / count;
  }
  bool stalled = false;
  for (int pass = 0; std::abs(delta) > 0.5; ++pass) {
    if (pass == kMaxPasses) {
      stalled = true;
      break;
    }
    qreal remaining = delta;
    bool progressed = false;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (shares[i] <= 0) continue;
      const qreal current = sizes[i];
      // Shares move in whole points, so a pass can place slightly more or less than `delta`; the
      // next pass corrects it.
      const qreal raw = current + roundAway(delta * shares[i]);
      qreal size = raw;
      bool atLimit = false;
      const qreal low = lowerLimit(int(i));
      size = std::max(size, low);
      if (delta < 0 && low >= raw) atLimit = true;
      const auto* info = infoAt(int(i), nullptr);
      if (info && info->maxSize() > 0) {
        size = std::min<qreal>(info->maxSize(), size);
        if (delta > 0 && raw >= info->maxSize()) atLimit = true;
      }
      // A subview at its limit drops out and its share is spread over the others at once. Sizes
      // 100 and 300 growing by 40, the first with maximum 105: the first takes 5, the second's
      // share rises from 0.75 to 1 and it takes 40, so -5 remains. The next pass takes that back,
      // ending at 105 and 335. The test on 1 - old avoids dividing by zero when the last sharer
      // drops out.
      if (atLimit) {
        const qreal old = shares[i];
        shares[i] = 0;
        if (1 - old > 0)
          for (size_t j = 0; j < shares.size(); ++j)
            if (j != i) shares[j] /= (1 - old);
        progressed = true;
      }
      if (size != current) progressed = true;
      remaining -= size - current;
      sizes[i] = size;
      if (std::abs(remaining) <= 0.5) break;
    }
    delta = remaining;
    // Every share rounds to nothing or every subview is at a limit.
    if (!progressed) {
      stalled = true;
      break;
    }
  }
  // Two equal subviews with 0.8 to share would each round 0.4 to 0, so the first pass stalls and
  // the first subview gets the whole 0.8 here, if its maximum allows.
  if (stalled) placeRemainder(sizes, delta);
  setSubviewSizes(sizes);
}

void AGNSSplitViewDelegate::resizeUniform(const QSizeF& oldSize) {
  qreal delta = deltaFor(oldSize);
  std::vector<bool> resizable;
  int count = 0;
  qreal total = 0;
  getSubviewsResizable(resizable, count, total, delta);
  std::vector<qreal> sizes = subviewSizes();
  bool stalled = false;
  for (int pass = 0; std::abs(delta) > 0.5; ++pass) {
    // No subview left to take a share.
    if (count == 0 || pass == kMaxPasses) {
      stalled = true;
      break;
    }
    qreal share = delta / count;
    // Rounding away from zero moves at least one point per subview, so small shares do not stall.
    // Growing three subviews by 10 gives a share of 4: each takes 4 and -2 remains. The next pass
    // has share -1, takes one point from the first two and stops, leaving growths of 3, 3 and 4.
    share = delta < 0 ? std::floor(share) : std::ceil(share);
    qreal remaining = delta;
    bool progressed = false;
    for (size_t i = 0; i < sizes.size(); ++i) {
      if (!resizable[i]) continue;
      const qreal old = sizes[i];
      qreal size = old + share;
      const qreal low = lowerLimit(int(i));
      const qreal high = upperLimit(int(i));
      // Reaching a limit exactly does not retire a subview; the next pass does. Retiring counts as
      // progress even when the size stays the same, because the next share is divided among fewer
      // subviews.
      if (size < low) {
        size = low;
        resizable[i] = false;
        --count;
        progressed = true;
      } else if (size > high) {
        size = high;
        resizable[i] = false;
        --count;
        progressed = true;
      }
      if (size != old) progressed = true;
      remaining -= size - old;
      sizes[i] = size;
      if (std::abs(remaining) <= 0.5) break;
    }
    delta = remaining;
    if (!progressed) {
      stalled = true;
      break;
    }
  }
  if (stalled) placeRemainder(sizes, delta);
  setSubviewSizes(sizes);
}

// Unlike the other two styles, this writes each new size straight to its frame, so positions are
// out of step until the final repositionSubviews().
void AGNSSplitViewDelegate::resizePriority(const QSizeF& oldSize) {
  qreal remaining = deltaFor(oldSize);
  const int n = splitView_->subviewCount();
  bool done = std::abs(remaining) <= 0.1;
  while (!done) {
    const qreal before = remaining;
    for (int index : priorityIndexes_) {
      // The list is checked only for its length, and it outlives a change of split view, so an
      // index may be out of range here.
      if (index < 0 || index >= n || splitView_->isSubviewCollapsedAt(index)) continue;
      const qreal size = splitView_->sizeAlongAxis(splitView_->frameOfSubview(index));
      // Each subview takes all that remains, up to its limit. With order {1, 0}, sizes 100 and
      // 200, maximum 250 for subview 1 and 80 to add, subview 1 takes 50 and subview 0 takes 30.
      // The minimum is applied last, so it wins if the two limits contradict each other.
      const qreal size2 = std::max(std::min(upperLimit(index), size + remaining), lowerLimit(index));
      setSubviewSize(index, size2);
      remaining -= size2 - size;
      if (std::abs(remaining) <= 0.1) {
        done = true;
        break;
      }
    }
    // A pass that moved nothing means every listed subview is at a limit, or the list has none
    // that can be used; without this exit the loop would not end.
    if (remaining == before) break;
  }
  repositionSubviews();
}

// Changes the size but not the position, so frames may overlap or leave gaps until
// repositionSubviews() runs.
void AGNSSplitViewDelegate::setSubviewSize(int index, qreal size) {
  QRectF f = splitView_->frameOfSubview(index);
  const qreal across = splitView_->extentAcrossAxis();
  if (splitView_->isVertical())
    f.setSize(QSizeF(size, across));
  else
    f.setSize(QSizeF(across, size));
  splitView_->setFrameOfSubview(index, f);
}

void AGNSSplitViewDelegate::setSubviewSizes(const std::vector<qreal>& sizes) {
  for (size_t i = 0; i < sizes.size(); ++i) setSubviewSize(int(i), sizes[i]);
  repositionSubviews();
}

// A collapsed subview is not moved and adds no length of its own, but the divider after it still
// takes room unless it is set to hide. Widths 100, 200 (collapsed) and 300 with dividers of 1 put
// the last subview at 102, or at 100 when both dividers hide. What is added after the last subview
// is not used.
void AGNSSplitViewDelegate::repositionSubviews() {
  qreal offset = 0;
  const int n = splitView_->subviewCount();
  const qreal across = splitView_->extentAcrossAxis();
  for (int i = 0; i < n; ++i) {
    if (!splitView_->isSubviewCollapsedAt(i)) {
      const qreal size = splitView_->sizeAlongAxis(splitView_->frameOfSubview(i));
      splitView_->setFrameOfSubview(i, splitView_->isVertical() ? QRectF(offset, 0, size, across)
                                                                : QRectF(0, offset, across, size));
      offset += size;
    }
    const bool hidden = hidesDividerWhenAdjacentSubviewCollapses(i) &&
                        (splitView_->isSubviewCollapsedAt(i) || splitView_->isSubviewCollapsedAt(i + 1));
    if (!hidden) offset += splitView_->dividerThickness();
  }
}
