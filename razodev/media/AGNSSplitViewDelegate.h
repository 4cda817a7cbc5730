#pragma once
// A general delegate for a split view (AGNSSplitView): per-subview least
// and greatest sizes and collapse permission, dividers that hide while a
// neighbour is collapsed, the subview a double click on a divider
// collapses, functions for the dividers' grabbing areas, and three ways of
// sharing a change of the split view's size among its subviews:
//  - proportional (0, the default): in proportion to the subviews' sizes;
//  - uniform (1): the same amount to each;
//  - priority (2): all to the first subview of priorityIndexes() until it
//    reaches a limit, then to the next.
// Any other style leaves the sizes as they are across the change.
//
// The owner makes it for a split view and installs it as the view's
// delegate itself. It keeps one info per subview the split view had when
// it was set; index-based calls for other indexes are ignored (setters) or
// answer the neutral value (getters), and are logged.
//
// Subviews that can take a share never go below their minimum (or 0) or
// above their maximum. When no subview can take any more of the change
// (every share rounds to nothing, or every subview is at a limit), the
// sharing stops; what it could not place goes, within their limits, to
// the subviews in order, and anything left after that is not placed.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <functional>
#include <vector>

#include "AGNSSplitViewDelegateSubviewInfo.h"
#include "SplitViewDelegate.h"
#include "SkinTypes.h"

class AGNSSplitView;

class AGNSSplitViewDelegate : public SplitViewDelegate {
 public:
  enum ResizingStyle : unsigned {
    ResizingStyleProportional = 0,
    ResizingStyleUniform = 1,
    ResizingStylePriority = 2,
  };
  // (divider index, proposed effective rectangle, drawn rectangle) -> rectangle
  using EffectiveRectHandler =
      std::function<QRectF(int dividerIndex, const QRectF& proposedEffectiveRect,
                           const QRectF& drawnRect)>;
  using AdditionalEffectiveRectHandler = std::function<QRectF(int dividerIndex)>;

  static QString priorityCountMessage() {
    return QStringLiteral("Priority indexes must equal number of splitview subvies.");
  }

  explicit AGNSSplitViewDelegate(AGNSSplitView* splitView = nullptr);
  // Leaves the split view without a delegate when it is this one.
  ~AGNSSplitViewDelegate() override;
  AGNSSplitViewDelegate(const AGNSSplitViewDelegate&) = delete;
  AGNSSplitViewDelegate& operator=(const AGNSSplitViewDelegate&) = delete;

  AGNSSplitView* splitView() const { return splitView_; }
  // Another view: every info and both tables are forgotten and one default
  // info is made per subview the new view has now. Does not install itself.
  void setSplitView(AGNSSplitView* splitView);

  void setMinSizeForSubviewAtIndex(float size, int index);
  void setMaxSizeForSubviewAtIndex(float size, int index);
  float minSizeForSubviewAtIndex(int index) const;
  float maxSizeForSubviewAtIndex(int index) const;
  void setCanCollapseSubviewAtIndex(bool canCollapse, int index);
  bool canCollapseSubviewAtIndex(int index) const;
  void setHidesDividerAtIndexWhenAdjacentSubviewCollapses(int dividerIndex, bool hides);
  bool hidesDividerWhenAdjacentSubviewCollapses(int dividerIndex) const;
  void setCollapseSubviewAtIndexForDoubleClickOnDividerAtIndex(int subviewIndex, int dividerIndex);
  // NSNotFound when none is stored.
  int subviewIndexToCollapseForDoubleClickOnDividerAtIndex(int dividerIndex) const;

  // Must hold one index per subview: another count is a programming error,
  // logged with priorityCountMessage(), and the list stays as it was
  // (answers false).
  bool setPriorityIndexes(const QList<int>& indexes);
  QList<int> priorityIndexes() const { return priorityIndexes_; }

  unsigned resizingStyle() const { return resizingStyle_; }
  void setResizingStyle(unsigned style) { resizingStyle_ = style; }

  EffectiveRectHandler effectiveRectHandler() const { return effectiveRectHandler_; }
  void setEffectiveRectHandler(EffectiveRectHandler handler) {
    effectiveRectHandler_ = std::move(handler);
  }
  AdditionalEffectiveRectHandler additionalEffectiveRectHandler() const {
    return additionalEffectiveRectHandler_;
  }
  void setAdditionalEffectiveRectHandler(AdditionalEffectiveRectHandler handler) {
    additionalEffectiveRectHandler_ = std::move(handler);
  }

  // --- SplitViewDelegate ---
  bool splitViewCanCollapseSubview(AGNSSplitView* splitView, QWidget* subview) override;
  bool splitViewShouldCollapseSubview(AGNSSplitView* splitView, QWidget* subview,
                                      int dividerIndex) override;
  bool splitViewShouldHideDividerAtIndex(AGNSSplitView* splitView, int dividerIndex) override;
  QRectF splitViewEffectiveRect(AGNSSplitView* splitView, const QRectF& proposedEffectiveRect,
                                const QRectF& drawnRect, int dividerIndex) override;
  QRectF splitViewAdditionalEffectiveRectOfDividerAtIndex(AGNSSplitView* splitView,
                                                          int dividerIndex) override;
  // With A = subview i and B = subview i + 1: the proposed value when
  // neither limits its size; else the larger of A's position plus A's
  // minimum and (when B has a maximum) B's far edge less B's maximum.
  qreal splitViewConstrainMinCoordinate(AGNSSplitView* splitView, qreal proposedMinimum,
                                        int dividerIndex) override;
  // The smaller of (A's position + A's maximum, or the proposed value
  // without one) and (the farther far edge of A and B, less B's minimum).
  qreal splitViewConstrainMaxCoordinate(AGNSSplitView* splitView, qreal proposedMaximum,
                                        int dividerIndex) override;
  void splitViewResizeSubviewsWithOldSize(AGNSSplitView* splitView, const QSizeF& oldSize) override;

 private:
  const AGNSSplitViewDelegateSubviewInfo* infoAt(int index, const char* caller) const;
  AGNSSplitViewDelegateSubviewInfo* infoAt(int index, const char* caller);

  // Which subviews may take part of `delta`; their count and total size.
  void getSubviewsResizable(std::vector<bool>& resizable, int& count, qreal& totalSize,
                            qreal delta) const;
  void resizeProportional(const QSizeF& oldSize);
  void resizeUniform(const QSizeF& oldSize);
  void resizePriority(const QSizeF& oldSize);
  // Places what the sharing could not, within the subviews' limits, on the
  // subviews in order; answers what is still left.
  qreal placeRemainder(std::vector<qreal>& sizes, qreal remaining) const;
  qreal lowerLimit(int index) const;
  qreal upperLimit(int index) const;
  qreal deltaFor(const QSizeF& oldSize) const;
  std::vector<qreal> subviewSizes() const;
  void setSubviewSizes(const std::vector<qreal>& sizes);
  void setSubviewSize(int index, qreal size);
  void repositionSubviews();

  QPointer<AGNSSplitView> splitView_;
  unsigned resizingStyle_ = ResizingStyleProportional;
  std::vector<AGNSSplitViewDelegateSubviewInfo> subviewInfos_;
  QList<int> priorityIndexes_;
  QHash<int, int> viewToCollapseByDivider_;
  QHash<int, bool> hideDividerOnCollapseByDivider_;
  EffectiveRectHandler effectiveRectHandler_;
  AdditionalEffectiveRectHandler additionalEffectiveRectHandler_;
};
