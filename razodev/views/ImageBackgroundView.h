#pragma once
// A backdrop made of an image: the whole image stretched over the view or
// placed centred at its own size, or a horizontal three-part strip (left
// cap, stretched middle, right cap), over an optional colour.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class ImageBackgroundView : public QWidget {
 public:
  explicit ImageBackgroundView(QWidget* parent = nullptr);

  QImage backgroundImage() const { return backgroundImage_; }
  void setBackgroundImage(const QImage& image);  // redraws
  bool isThreePartMode() const { return isThreePartMode_; }
  void setIsThreePartMode(bool on);  // redraws
  // Stored only; the next drawing uses them.
  bool isSourceOverMode() const { return isSourceOverMode_; }
  void setIsSourceOverMode(bool on) { isSourceOverMode_ = on; }
  QImage leftPartImg() const { return leftPartImg_; }
  void setLeftPartImg(const QImage& image) { leftPartImg_ = image; }
  QImage middlePartImg() const { return middlePartImg_; }
  void setMiddlePartImg(const QImage& image) { middlePartImg_ = image; }
  QImage rightPartImg() const { return rightPartImg_; }
  void setRightPartImg(const QImage& image) { rightPartImg_ = image; }
  QColor backgroundColor() const { return backgroundColor_; }  // invalid: none
  void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }

  // Where the background image goes in a view of `bounds`: the whole view
  // when stretched, else the image's own size centred (overflowing a smaller
  // view on both sides).
  static QRectF imageRect(const QSizeF& bounds, const QSizeF& imageSize, bool sourceOver);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage backgroundImage_;
  bool isThreePartMode_ = false;
  bool isSourceOverMode_ = true;
  QImage leftPartImg_;
  QImage middlePartImg_;
  QImage rightPartImg_;
  QColor backgroundColor_;
};
