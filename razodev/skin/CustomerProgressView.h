#pragma once
// A light progress bar for list rows and the export window: a background
// and a fill image drawn in three parts (two end caps of `redianLength`
// points and a stretched middle). Its images, cap width and maximum are set
// by its owner. The fill runs over bounds width x value / maximum; a value
// above the maximum draws past the right edge (clipped by the view), a
// maximum of 0 draws no fill.
//
// The three-part geometry is shared with MGProgressIndicator.

#include "CustomSliderBar.h"

#include <QImage>
#include <QVector>
#include <QWidget>

class CustomerProgressView : public QWidget {
  Q_OBJECT

 public:
  using Piece = CustomSliderBar::Piece;

  explicit CustomerProgressView(QWidget* parent = nullptr);
  ~CustomerProgressView() override;

  QImage bgImage() const { return bgImage_; }
  void setBgImage(const QImage& image) { bgImage_ = image; }
  QImage fillImage() const { return fillImage_; }
  void setFillImage(const QImage& image) { fillImage_ = image; }
  float redianLength() const { return redianLength_; }
  void setRedianLength(float length) { redianLength_ = length; }

  // Stores the value, computes the rate value / maximum and redraws.
  void setValue(float value);
  float value() const { return value_; }
  // Stores only: the rate follows at the next setValue().
  void setMaxValue(float maxValue) { maxValue_ = maxValue; }
  float maxValue() const { return maxValue_; }
  float progressRate() const { return progressRate_; }

  // Pieces of the background over the whole width (bottom-left origin, y up).
  static QVector<Piece> backgroundPieces(const QSizeF& bounds, const QSizeF& imageSize, qreal capWidth);
  // Pieces of a fill `fillWidth` wide; none when the width is 0 or less.
  static QVector<Piece> fillPieces(const QSizeF& bounds, const QSizeF& imageSize, qreal capWidth, qreal fillWidth);
  // Draws background and fill; the fill image is cut with the background's
  // size. A null image is skipped.
  static void drawThreePart(QPainter* painter, const QSizeF& bounds, const QImage& background, const QImage& fill,
                            qreal capWidth, qreal fillWidth);

  void drawContents(QPainter* painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage bgImage_;
  QImage fillImage_;
  float maxValue_ = 100.0f;
  float value_ = 0.0f;
  float redianLength_ = 0.0f;
  float progressRate_ = 0.0f;
};
