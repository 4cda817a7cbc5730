#pragma once
// A picture that can be turned about its centre: the moving part of the
// rotating views. The picture is scaled down to fit, keeping its
// proportions, and centred. The rotation is in radians, counter-clockwise
// on screen for positive values.

#include <QEasingCurve>
#include <QImage>
#include <QWidget>
#include <functional>

class QVariantAnimation;

class RotatingImageLayer : public QWidget {
  Q_OBJECT

 public:
  explicit RotatingImageLayer(QWidget* parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  qreal rotation() const { return rotation_; }
  void setRotation(qreal radians);

  // Where a picture of `imageSize` is drawn in `bounds` before turning.
  static QRectF imageRect(const QRectF& bounds, const QSizeF& imageSize);

  // The name of a turn.
  static QString rotationKey() { return QStringLiteral("rotate"); }
  // A new turn of this picture, not yet started: from `from` to `to`
  // radians every `milliseconds`, repeated forever, named rotationKey() and
  // owned by `owner`. Its start and its stop are logged ("animationDidStart",
  // "animationDidStop"); `stopped`, when given, runs after the stop line.
  // Both run only while `owner` exists.
  QVariantAnimation* newTurn(QObject* owner, qreal from, qreal to, int milliseconds,
                             const QEasingCurve& curve, std::function<void()> stopped = {});

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  qreal rotation_ = 0;
};
