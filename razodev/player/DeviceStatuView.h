#pragma once
// A rounded (radius 5) patch of colour, purple (149, 99, 219) at alpha 0.6
// unless set; setting the colour redraws it.

#include <QColor>
#include <QWidget>

class DeviceStatuView : public QWidget {
  Q_OBJECT

 public:
  static QColor defaultFillColor() { return QColor(149, 99, 219, int(0.6 * 255 + 0.5)); }
  static constexpr qreal kCornerRadius = 5;

  explicit DeviceStatuView(QWidget* parent = nullptr);
  ~DeviceStatuView() override;

  QColor fillColor() const { return fillColor_; }
  // An invalid colour brings the default back.
  void setFillColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor fillColor_ = defaultFillColor();
};
