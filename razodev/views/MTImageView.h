#pragma once
// A video thumbnail of a row: the picture redrawn at 126 x 70 points with a
// thin blue outline, a small badge on entries of a playlist, and a delegate
// told when the pointer enters or leaves the view. Geometry in the view's
// unflipped coordinates (y up from the bottom edge).

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class MTImageViewDelegate;

class MTImageView : public QWidget {
 public:
  static QSizeF thumbnailSize() { return QSizeF(126, 70); }
  static QColor outlineColor() { return QColor(9, 139, 255); }
  static QString playlistBadgeSliceName() { return QStringLiteral("Slice-picture-840_"); }

  explicit MTImageView(QWidget* parent = nullptr);

  // Keeps the 126 x 70 thumbnail of the picture (framed without a border):
  // image() answers that thumbnail, not the picture given. A null picture
  // clears it.
  QImage image() const { return image_; }
  void setImage(const QImage& image);

  bool isChildrenNode() const { return isChildrenNode_; }
  void setIsChildrenNode(bool on) { isChildrenNode_ = on; }
  // Kept for the callers; it changes nothing here.
  bool isTurboMode() const { return isTurboMode_; }
  void setIsTurboMode(bool on) { isTurboMode_ = on; }
  // Not owned.
  MTImageViewDelegate* delegate() const { return delegate_; }
  void setDelegate(MTImageViewDelegate* delegate) { delegate_ = delegate; }

  // The colour with the same RGB components.
  static QColor CGColorWithNSColor(const QColor& color);

  // Where the thumbnail goes: at the origin at its own size.
  static QRectF imageRect(const QSizeF& imageSize);
  // Where the playlist badge goes: 2 points from the right edge, one point
  // below the bottom edge.
  static QRectF badgeRect(const QSizeF& bounds, const QSizeF& badgeSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QRectF toWidget(const QRectF& r) const;

  QImage image_;  // the thumbnail: both what image() answers and what is drawn
  MTImageViewDelegate* delegate_ = nullptr;
  bool isChildrenNode_ = false;
  bool isTurboMode_ = false;
};
