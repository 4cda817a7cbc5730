#pragma once
// Where an MTMediaBrowserView gets its sections and cells. Every operation
// gets the grid first. A cell handed back by cellForRowAtIndexPath (new, or
// taken with dequeueReuseableCellWithIdentify) belongs to the grid from then
// on.

#include <QSizeF>
#include <QString>

#include "MTIndexPath.h"

class MTMediaBrowserView;
class MTMediaBrowserViewCell;

class MTMediaBrowserViewDataSource {
 public:
  virtual ~MTMediaBrowserViewDataSource() = default;

  virtual int numberOfSectionsInMediaBrowser(MTMediaBrowserView* browser) = 0;
  virtual int mediaBrowserNumberOfRowsInSection(MTMediaBrowserView* browser, int section) = 0;
  // The one size of every cell, in points.
  virtual QSizeF sizeForRowItemInMediaBrowser(MTMediaBrowserView* browser) = 0;
  // The cell shown at a two-index path; nullptr leaves the place empty.
  virtual MTMediaBrowserViewCell* mediaBrowserCellForRowAtIndexPath(MTMediaBrowserView* browser,
                                                                    const MTIndexPath& indexPath) {
    (void)browser, (void)indexPath;
    return nullptr;
  }
  // The title of the default section header; a null text gives "section : <n>".
  virtual QString mediaBrowserTitleForHeaderInSection(MTMediaBrowserView* browser, int section) {
    (void)browser, (void)section;
    return QString();
  }
  // Footers are never asked for.
  virtual QString mediaBrowserTitleForFooterInSection(MTMediaBrowserView* browser, int section) {
    (void)browser, (void)section;
    return QString();
  }
};
