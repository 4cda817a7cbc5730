#pragma once
// An image cell that draws its image centred at a fixed size and sends its
// click action to its target when clicked. Once the pointer has been inside
// the image during a press, the click counts even when released outside.
//
// The cell is driven by the view that hosts it: drawWithFrame() from its
// painting, the three track functions from its mouse events.

#include "SkinTypes.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QPainter;

class PXImageCell : public QObject {
  Q_OBJECT
 public:
  explicit PXImageCell(QObject* parent = nullptr) : QObject(parent) {}

  QImage image() const { return image_; }
  void setImage(const QImage& image) { image_ = image; }

  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  const SkinAction& clickAction() const { return clickAction_; }
  void setClickAction(SkinAction action) { clickAction_ = std::move(action); }
  bool mouseDown() const { return mouseDown_; }
  void setMouseDown(bool on) { mouseDown_ = on; }
  QSizeF imageSize() const { return imageSize_; }
  void setImageSize(const QSizeF& size) { imageSize_ = size; }

  // The view redisplayed while tracking (not owned).
  void setControlView(QWidget* view) { controlView_ = view; }

  // The image's rectangle inside the cell frame.
  QRectF imageRectForBounds(const QRectF& frame) const { return frame; }
  // Where the image is drawn: imageSize centred in the image rectangle.
  QRectF drawRect(const QRectF& frame) const;

  // Nothing without an image or with the zero image size.
  void drawWithFrame(QPainter* painter, const QRectF& frame) const;

  // Tracking: the press, each drag, the release (points in the view). The
  // press and the drags mark the cell pressed when inside the image
  // rectangle; the release sends the click when it was. Answers true.
  bool trackMousePress(const QPointF& point, const QRectF& frame);
  bool trackMouseDrag(const QPointF& point, const QRectF& frame);
  bool trackMouseRelease(const QRectF& frame);

 private:
  void redisplay(const QRectF& frame);

  QImage image_;
  QPointer<QObject> target_;
  SkinAction clickAction_;
  bool mouseDown_ = false;
  QSizeF imageSize_{0, 0};
  QPointer<QWidget> controlView_;
};
