#pragma once
// The camcorder browser's grid: one section per recording day, newest day
// first, one thumbnail cell per video with its tick. It is the grid's data
// source and delegate and keeps the ticks in the day map's entries, so a
// map handed in again shows the same ticks.
//
// Main thread only.

#include <QList>
#include <QString>
#include <QStringList>

#include "MTIndexPath.h"
#include "MTMediaBrowserViewControllerDelegate.h"
#include "MTMediaBrowserViewDataSource.h"
#include "MTMediaBrowserViewDelegate.h"
#include "MTMediaItem.h"

class MTMediaBrowserView;
class MTScrollView;
class QWidget;

class MTMediaBrowserViewController : public MTMediaBrowserViewDataSource,
                                     public MTMediaBrowserViewDelegate {
 public:
  static constexpr int kCellWidth = 178;
  static constexpr int kCellHeight = 138;
  static constexpr int kHeaderHeight = 70;
  static QString cellIdentifier() { return QStringLiteral("thumbcell"); }

  explicit MTMediaBrowserViewController(QWidget* parent = nullptr);
  ~MTMediaBrowserViewController() override;
  MTMediaBrowserViewController(const MTMediaBrowserViewController&) = delete;
  MTMediaBrowserViewController& operator=(const MTMediaBrowserViewController&) = delete;

  // The scroll view holding the grid (the controller's view).
  QWidget* view() const;
  MTMediaBrowserView* mediaBrowserView() const { return mediaBrowserView_; }

  MTMediaBrowserViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(MTMediaBrowserViewControllerDelegate* delegate) { delegate_ = delegate; }

  // Shows another camera's day map (null: nothing); the same map again
  // changes nothing.
  void changedDataSource(const MTVideoDayMapPtr& map);
  MTVideoDayMapPtr getDict() const { return sourceDict_; }
  QStringList getSortedKeys() const { return sortedKeys_; }
  // The ticked entries, newest day first.
  QList<MTMediaItemPtr> getSelectedItems() const;
  // (section, row) of the entry, or an empty path.
  MTIndexPath indexPathForItem(const MTMediaItemPtr& item) const;
  MTIndexPath indexPathForMediaItem(const IM_MediaItemPtr& item) const;
  void updateRowAtIndexPath(const MTIndexPath& indexPath);
  void selectAllVideos();
  void unSelectAllVideos();
  MTMediaItemPtr entryAtIndexPath(const MTIndexPath& indexPath) const;

  // Data source.
  int numberOfSectionsInMediaBrowser(MTMediaBrowserView* browser) override;
  int mediaBrowserNumberOfRowsInSection(MTMediaBrowserView* browser, int section) override;
  QSizeF sizeForRowItemInMediaBrowser(MTMediaBrowserView* browser) override;
  MTMediaBrowserViewCell* mediaBrowserCellForRowAtIndexPath(MTMediaBrowserView* browser,
                                                            const MTIndexPath& indexPath) override;
  QString mediaBrowserTitleForHeaderInSection(MTMediaBrowserView* browser, int section) override;
  // Delegate.
  float mediaBrowserHeightForSectionAtSection(MTMediaBrowserView* browser, int section) override;
  float mediaBrowserHeightForRowAtIndexPath(MTMediaBrowserView* browser,
                                            const MTIndexPath& indexPath) override;
  void mediaBrowserDidSelectedRowAtIndexPath(MTMediaBrowserView* browser,
                                             const MTIndexPath& indexPath) override;
  void mediaBrowserDidDiselectedRowAtIndexPath(MTMediaBrowserView* browser,
                                               const MTIndexPath& indexPath) override;
  void mediaBrowserDidClickedRowAtIndexPath(MTMediaBrowserView* browser,
                                            const MTIndexPath& indexPath) override;

  // Newest day first; texts that are no "yyyy-MM-dd" date go last.
  static QStringList sortedDayKeys(const MTVideoDayMap& map);

 private:
  MTScrollView* scrollView_ = nullptr;
  MTMediaBrowserView* mediaBrowserView_ = nullptr;
  MTVideoDayMapPtr sourceDict_;
  QStringList sortedKeys_;
  QList<MTMediaItemPtr> notSelectedItems_;
  MTMediaBrowserViewControllerDelegate* delegate_ = nullptr;
};
