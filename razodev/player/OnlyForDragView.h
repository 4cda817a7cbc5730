#pragma once
// An image view that is a drop target for files (file names, as
// "text/uri-list" of local files) and lets its delegate decide: entering,
// moving over and dropping are handed to the delegate; without one every
// drag is refused. Drags that carry no local file are refused at once.
//
// The image is drawn centred, scaled down to fit (keeping its proportions)
// when it is larger than the view.

#include <QImage>
#include <QStringList>
#include <QWidget>

#include "OnlyForDragViewDelegate.h"

class QMimeData;

class OnlyForDragView : public QWidget {
  Q_OBJECT

 public:
  explicit OnlyForDragView(QWidget* parent = nullptr);
  ~OnlyForDragView() override;

  OnlyForDragViewDelegate* delegate() const { return delegate_; }
  void setDelegate(OnlyForDragViewDelegate* delegate) { delegate_ = delegate; }

  QImage image() const { return image_; }
  void setImage(const QImage& image);

  // The local files a drag carries, in order (empty when it carries none).
  static QStringList filePaths(const QMimeData* data);
  // Where the image is drawn in a view of `size`.
  static QRectF imageRect(const QSizeF& viewSize, const QSizeF& imageSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  OnlyForDragViewDelegate* delegate_ = nullptr;
  QImage image_;
};
