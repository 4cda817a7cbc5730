#pragma once
// A view that fills itself with a colour or tiles an image, shows an
// inserted image centred (25 points above the middle) and keeps an
// ImagePopupButton centred above that image. The pop-up is hidden until the
// owner shows it; its presses on the left part come to this view.
//
// Layout is worked out in the view's upward-growing coordinates (origin at
// the bottom left) and answered in widget (top-down) coordinates.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QVector>
#include <QWidget>

#include "ImagePopupButtonDelegate.h"

class ImagePopupButton;

class PopupBackgroundView : public QWidget, public ImagePopupButtonDelegate {
  Q_OBJECT

 public:
  explicit PopupBackgroundView(QWidget* parent = nullptr);
  ~PopupBackgroundView() override;

  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& c);
  QImage bgImage() const { return bgImage_; }
  void setBgImage(const QImage& image);
  void setInSertImage(const QImage& image);
  QImage insertImage() const { return insertImage_; }
  ImagePopupButton* popupButton() const { return popup_; }
  QLabel* imageView() const { return imageView_; }

  // Tiles from the bottom left, left to right and bottom to top, while a
  // tile's start lies inside the bounds (widget coordinates).
  static QVector<QRect> tileRects(const QSize& bounds, const QSize& tile);
  struct Layout {
    QRect imageRect;
    QPointF popupTopLeft;
  };
  static Layout layoutFor(const QSizeF& bounds, const QSizeF& imageSize, const QSizeF& popupSize);

  void clickPopupButton(ImagePopupButton* button) override;

 signals:
  // The pop-up's left part was pressed.
  void popupButtonClicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 public:
  // Places the image view and the pop-up for the current sizes.
  void relayout();

 private:

  QImage insertImage_;
  QColor bgColor_;
  QImage bgImage_;
  ImagePopupButton* popup_ = nullptr;
  QLabel* imageView_ = nullptr;
};
