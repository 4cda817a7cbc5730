#pragma once
// A horizontal three-image strip across the view: a left cap, a right cap
// and a middle tile repeated between them (the last tile cut to the gap).
// Every image is drawn over the whole height. Nothing is drawn until all
// three images are set. Children lie on top of the strip.

#include <QImage>
#include <QWidget>

class BackGroundFrameView : public QWidget {
  Q_OBJECT
 public:
  explicit BackGroundFrameView(QWidget* parent = nullptr);
  ~BackGroundFrameView() override;

  // Setting an image asks for no redraw.
  QImage leftImage() const { return leftImage_; }
  void setLeftImage(const QImage& image) { leftImage_ = image; }
  QImage rightImage() const { return rightImage_; }
  void setRightImage(const QImage& image) { rightImage_ = image; }
  QImage middleImage() const { return middleImage_; }
  void setMiddleImage(const QImage& image) { middleImage_ = image; }

  // One image drawn into a rectangle of the view; `source` is the part of
  // the image in points (the whole image when null).
  struct Piece {
    enum Which { Left, Middle, Right } which;
    QRectF target;
    QRectF source;
  };
  // What the strip draws for a view of `size` (top-left origin, points);
  // empty when an image width is 0 or less.
  static QVector<Piece> pieces(const QSizeF& size, qreal leftWidth, qreal rightWidth, qreal middleWidth,
                               qreal middleHeight);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage leftImage_;
  QImage rightImage_;
  QImage middleImage_;
};
