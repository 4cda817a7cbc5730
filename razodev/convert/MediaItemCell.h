#pragma once
// What lies under a row of the conversion table: the row's background
// (light blue when selected, light grey otherwise) and a one-pixel grid line
// along its bottom edge. The row's own view lies over it; setCustomViewCtr
// puts that view into the table once.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRect>

class MediaItemViewCtr;
class QPainter;
class QWidget;

class MediaItemCell {
 public:
  MediaItemCell();

  // Puts the row's view into `controlView` (the table) unless it is there.
  void setCustomViewCtr(MediaItemViewCtr* row, QWidget* controlView);

  // Paints the cell over `frame`; the cell's row, when it has one, is told
  // whether it is selected.
  void drawWithFrame(QPainter& painter, const QRect& frame, bool highlighted);

  MediaItemViewCtr* itemViewCtr() const { return itemViewCtr_; }
  void setItemViewCtr(MediaItemViewCtr* row) { itemViewCtr_ = row; }
  bool useCustomView() const { return useCustomView_; }
  void setUseCustomView(bool use) { useCustomView_ = use; }
  QWidget* customView() const { return customView_; }
  void setCustomView(QWidget* view) { customView_ = view; }
  QImage backgroundImg() const { return backgroundImg_; }
  void setBackgroundImg(const QImage& image) { backgroundImg_ = image; }
  QImage selectedBackgroundImg() const { return selectedBackgroundImg_; }
  void setSelectedBackgroundImg(const QImage& image) { selectedBackgroundImg_ = image; }

  static QColor fillColor(bool highlighted);
  static QColor gridColor() { return QColor(204, 204, 204); }

 private:
  QPointer<MediaItemViewCtr> itemViewCtr_;
  bool useCustomView_ = false;
  QWidget* customView_ = nullptr;  // not owned
  QImage backgroundImg_;
  QImage selectedBackgroundImg_;
};
