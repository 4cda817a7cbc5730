#pragma once
// A sectioned grid of thumbnail cells in four columns, meant to sit inside an
// MTScrollView. Like a table view it asks its data source for the sections,
// the cells per section, the one cell size and the cells; it lays every
// header and cell out once per layout pass and makes views only for what
// intersects the visible part, recycling cells by their reuse identifier as
// they scroll out of sight. Headers are never pooled.
//
// Layout (cell size w x h, grid width W, four columns):
//   gap g = (W - 4w) / 5 (0 when W = 4w, negative when narrower);
//   content height T = sum over sections of (header height + rows * (h + 5)),
//   at least the scroll view's height (the grid then takes its size);
//   from the top: a section's header (g, y, W - 2g, header height), then its
//   rows, each 5 points below the one before, cell c of a row at
//   x = c * w + (c + 1) * g. The first section is at the top.
// (The rectangles are kept in the widget's own y-down coordinates.)

#include <QMap>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <vector>

#include "MTIndexPath.h"
#include "MTMediaBrowserViewCellDelegate.h"

class MTMediaBrowserViewDataSource;
class MTMediaBrowserViewDelegate;
class MTMediaBrowserViewCell;

class MTMediaBrowserView : public QWidget, public MTMediaBrowserViewCellDelegate {
  Q_OBJECT

 public:
  static constexpr int kColumns = 4;
  static constexpr int kRowSpacing = 5;

  explicit MTMediaBrowserView(QWidget* parent = nullptr);
  ~MTMediaBrowserView() override;

  // Not owned.
  MTMediaBrowserViewDelegate* delegate() const { return delegate_; }
  void setDelegate(MTMediaBrowserViewDelegate* delegate) { delegate_ = delegate; }
  MTMediaBrowserViewDataSource* dataSource() const { return dataSource_; }
  void setDataSource(MTMediaBrowserViewDataSource* dataSource) { dataSource_ = dataSource; }

  // Drops every view (shown views are not pooled), lays out again and shows
  // what is visible.
  void reloadData();
  void reloadSection(int section);
  void reloadSections(const QVector<int>& sections);
  void reloadRowAtIndexPath(const MTIndexPath& indexPath);
  void reloadRowsAtIndexPaths(const QVector<MTIndexPath>& indexPaths);
  void reloadSectionHeaderAtSection(int section);

  // The last idle cell of the identifier (reset), or nullptr. It stays idle
  // until it is placed.
  MTMediaBrowserViewCell* dequeueReuseableCellWithIdentify(const QString& identifier);

  // The path a shown cell stands at; an invalid path for any other view.
  MTIndexPath indexPathForCell(const QWidget* cell) const;
  // Paths whose rectangles intersect rect, in path order.
  QVector<MTIndexPath> indexPathsForRowsInRect(const QRect& rect) const;
  // The stored rectangle, or an empty one for a path never laid out.
  QRect frameForRowAtIndexPath(const MTIndexPath& indexPath) const;
  QRect frameForSectionAtIndex(int section) const;
  float heightForSection(int section) const;
  float heightForRowAtIndexPath(const MTIndexPath& indexPath) const;

  // What is shown now.
  QVector<MTIndexPath> visibleIndexPaths() const { return visibleIndexPaths_; }
  // The view at a path (nullptr for none or for an empty place).
  QWidget* viewAtIndexPath(const MTIndexPath& indexPath) const {
    return viewsInVisibleRows_.value(indexPath);
  }
  int idleCellCount(const QString& identifier) const;
  // The part of the grid inside its scroll view (the whole grid without one).
  QRect visibleRect() const;
  bool needsReload() const { return needReload_; }
  void setNeedsReload() {
    needReload_ = true;
    update();
  }

  // As the delegate of its cells.
  void mediaBrowserViewCellDidChangedCheckboxState(MTMediaBrowserViewCell* cell,
                                                   int state) override;
  void mediaBrowserViewCellDidClickedPlayButton(MTMediaBrowserViewCell* cell) override;
  void mediaBrowserViewCellDidSelected(MTMediaBrowserViewCell* cell) override;

  // The layout pass and the update of the shown views (normally run by
  // reloadData, by drawing and by scrolling).
  void jisuanRect();
  void updataCells();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void removeCachedViewAtIndexPath(const MTIndexPath& indexPath);
  void addView(QWidget* view, const MTIndexPath& indexPath);
  void discardView(QWidget* view);
  void onBoundsChanged(const QVariant& sender);

  MTMediaBrowserViewDelegate* delegate_ = nullptr;
  MTMediaBrowserViewDataSource* dataSource_ = nullptr;
  bool needReload_ = true;
  // nullptr marks a path that has no view (the empty place).
  QMap<MTIndexPath, QWidget*> viewsInVisibleRows_;
  QMap<QString, std::vector<MTMediaBrowserViewCell*>> reuseableViews_;
  QVector<MTIndexPath> visibleIndexPaths_;
  bool hasVisibleIndexPaths_ = false;
  bool viewsNeedUpdate_ = false;
  QMap<MTIndexPath, QRect> rectForRows_;
  float numberOfSections_ = 0;
  float sectionHeight_ = 0;
  bool inLayout_ = false;
  int laidOutWidth_ = -1;
};
