#pragma once
// An image button that swaps whole images: its image normally, its alternate
// image while pressed, the hover image while the pointer is over it and the
// disabled image while disabled. The view draws at an alpha of 0.8.

#include "SkinTypes.h"

#include <QAbstractButton>
#include <QImage>

class OVHoverButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit OVHoverButton(QWidget* parent = nullptr);

  void setAction(SkinAction action) { action_ = std::move(action); }

  // The platform button's images.
  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& image);

  QImage hoverImage() const { return hoverImage_; }
  void setHoverImage(const QImage& image);
  QImage disabledImage() const { return disabledImage_; }
  void setDisabledImage(const QImage& image);
  bool needDrawTitle() const { return needDrawTitle_; }
  void setNeedDrawTitle(bool on);

  qreal alphaValue() const { return alphaValue_; }
  void setAlphaValue(qreal alpha);

  bool isMouseDown() const { return isMouseDown_; }
  bool shouldDrawHoverImage() const { return shouldDrawHoverImage_; }

  // What the drawing shows in the current state.
  enum class Drawn { Standard, Hover, Disabled, DisabledStandard };
  Drawn currentDrawing() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void drawStandard(QPainter& painter);

  SkinAction action_;
  QImage image_, alternateImage_;
  QImage hoverImage_, disabledImage_;
  bool isMouseDown_ = false;
  bool shouldDrawHoverImage_ = false;
  bool needDrawTitle_ = false;
  qreal alphaValue_ = 0.8;
};
