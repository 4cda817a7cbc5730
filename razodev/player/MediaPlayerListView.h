#pragma once
// The small dark pop-up list of the player window (cast devices, subtitles,
// snapshot actions): one text row per entry, separator rows ("-"), a blue
// dot before the selected row and blue text for the row under the pointer.
// It asks its data source for the rows, sizes itself to fit them and tells
// its delegate which row was pressed.
//
// Coordinates are the widget's own (y down). Layout of a reload:
//   rows start at x 20, y 10; a row is the title's width in the 14-point
//   system font plus 32 wide, and 33 high (16.5 for a separator); the
//   list's frame becomes (0, 0, widest row + 40, rows' height + 20), with
//   no rows (0, 0, 40, 20). The widget is sized to the frame rounded up.
// Drawing (the whole view at opacity 0.8): the background is the bounds
//   less 10 points of width, a rounded rectangle (radius 5) in grey 97
//   stroked white, with a 2-point strip of the background grey over its
//   bottom edge from x 1; separators are 1-point lines in grey 104 at x 20,
//   frame width - 40 long; a title is drawn 32 points right of its row's
//   x, centred vertically, blue (9, 141, 255) for the selected row and the
//   row under the pointer, white otherwise; the selected row also gets a
//   10 x 10 blue dot at row x + 11.
// Mouse: a press reports the first row that is not a separator whose
//   rectangle (row x, row y, frame width - 40, row height) holds the point;
//   elsewhere nothing happens. Moving the pointer makes the row whose
//   rectangle (row x, row y, frame width, row height) holds it the row
//   under the pointer (separators included; none over the margins);
//   leaving the list clears it.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "MediaPlayerListViewDataSource.h"
#include "MediaPlayerListViewDelegate.h"
#include "MediaPlayerListViewItem.h"

class MediaPlayerListView : public QWidget {
  Q_OBJECT

 public:
  static constexpr qreal kRowHeight = 33;
  static constexpr qreal kSeparatorHeight = 16.5;
  static constexpr qreal kRowX = 20;
  static constexpr qreal kRowY = 10;
  static constexpr qreal kTitleInset = 32;
  static constexpr qreal kViewAlpha = 0.8;
  static QColor backgroundColor() { return QColor(97, 97, 97); }
  static QColor separatorColor() { return QColor(104, 104, 104); }
  static QColor highlightColor() { return QColor(9, 141, 255); }
  static QColor titleColor() { return QColor(Qt::white); }
  // The font rows are measured and drawn in.
  static QFont titleFont();

  explicit MediaPlayerListView(QWidget* parent = nullptr);
  ~MediaPlayerListView() override;

  // Stores the source (not owned) and reloads at once.
  void setDataSource(MediaPlayerListViewDataSource* dataSource);
  MediaPlayerListViewDataSource* dataSource() const { return dataSource_; }
  // Stored only (not owned).
  void setDelegate(MediaPlayerListViewDelegate* delegate) { delegate_ = delegate; }
  MediaPlayerListViewDelegate* delegate() const { return delegate_; }
  // The row with the dot; stored only: the owner redraws when needed.
  void setSelectedItemIndex(int index) { selectedItemIndex_ = index; }
  int selectedItemIndex() const { return selectedItemIndex_; }

  // Asks the data source for the rows again, lays them out, resizes the list
  // and redraws it.
  void reloadData();

  const std::vector<std::shared_ptr<MediaPlayerListViewItem>>& listItems() const { return listItems_; }
  // The row under the pointer, or nullptr.
  const MediaPlayerListViewItem* focusItem() const { return focusItem_.get(); }
  // The exact frame of the last reload (the widget's size is it rounded up).
  QRectF listFrame() const { return frame_; }

  // The row a press at `point` reports, or -1.
  int clickableRowAt(const QPointF& point) const;
  // The row that `point` puts under the pointer, or -1.
  int hoverRowAt(const QPointF& point) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setFocusItem(const std::shared_ptr<MediaPlayerListViewItem>& item);
  QRect dirtyRect(const MediaPlayerListViewItem* item) const;

  std::vector<std::shared_ptr<MediaPlayerListViewItem>> listItems_;
  int selectedItemIndex_ = 0;
  std::shared_ptr<MediaPlayerListViewItem> focusItem_;
  QRectF frame_{0, 0, 40, 20};
  MediaPlayerListViewDataSource* dataSource_ = nullptr;
  MediaPlayerListViewDelegate* delegate_ = nullptr;
};
