#pragma once
// What an MTMediaBrowserView asks and tells beyond its data. Every operation
// is optional; the defaults are what the grid does without a delegate. The
// grid holds its delegate without owning it; a delegate detaches itself
// before it goes away.

#include "MTIndexPath.h"

class MTMediaBrowserView;
class MTMediaBrowserViewCell;
class QWidget;

class MTMediaBrowserViewDelegate {
 public:
  virtual ~MTMediaBrowserViewDelegate() = default;

  // The height of a section's header.
  virtual float mediaBrowserHeightForSectionAtSection(MTMediaBrowserView* browser, int section) {
    (void)browser, (void)section;
    return 30;
  }
  // Offered through the grid's heightForRowAtIndexPath(); the layout does not use it.
  virtual float mediaBrowserHeightForRowAtIndexPath(MTMediaBrowserView* browser,
                                                    const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
    return 50;
  }
  // A header view of the delegate's own (the grid takes it); nullptr uses
  // the default header.
  virtual QWidget* mediaBrowserViewForHeaderInSection(MTMediaBrowserView* browser, int section) {
    (void)browser, (void)section;
    return nullptr;
  }
  // The check box of a cell was turned on / off by the user.
  virtual void mediaBrowserDidSelectedRowAtIndexPath(MTMediaBrowserView* browser,
                                                     const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
  }
  virtual void mediaBrowserDidDiselectedRowAtIndexPath(MTMediaBrowserView* browser,
                                                       const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
  }
  // The play button of a cell was clicked.
  virtual void mediaBrowserDidClickedRowAtIndexPath(MTMediaBrowserView* browser,
                                                    const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
  }
  // Part of the interface, never sent by the grid.
  virtual void mediaBrowserWillSelectionRowAtIndexPath(MTMediaBrowserView* browser,
                                                       const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
  }
  virtual void mediaBrowserWillDiselectionRowAtIndexPath(MTMediaBrowserView* browser,
                                                         const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
  }
  virtual void mediaBrowserWillDisplayCellForRowATIndexPath(MTMediaBrowserView* browser,
                                                            MTMediaBrowserViewCell* cell,
                                                            const MTIndexPath& indexPath) {
    (void)browser, (void)cell, (void)indexPath;
  }
  virtual QWidget* mediaBrowserViewForFooterInSection(MTMediaBrowserView* browser, int section) {
    (void)browser, (void)section;
    return nullptr;
  }
};
