#pragma once
// A flat disc-capacity bar: the bytes used against the bytes available, with
// an overflow segment when more is used than fits, and a text of used and
// available gigabytes at the right. With nothing used (or nothing
// available while something is used) no segment can be computed: the bar
// then shows only its background and the text.

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

class DVDCapacityBar : public QWidget {
  Q_OBJECT

 public:
  explicit DVDCapacityBar(QWidget* parent = nullptr);
  ~DVDCapacityBar() override;

  // Bytes used.
  float value() const { return value_; }
  void setValue(float value);
  // Bytes available.
  float overValue() const { return overValue_; }
  void setOverValue(float value);

  // Stored without a redraw.
  void setCapacityColor(const QColor& color) { capacityColor_ = color; }
  QColor getCapacityColor() const { return capacityColor_; }
  void setOverColor(const QColor& color) { overColor_ = color; }
  QColor getOverColor() const { return overColor_; }

  // The coloured segments (unflipped, y up); a segment is absent when it
  // cannot be computed. The over segment may be empty (width 0).
  struct Segments {
    std::optional<QRectF> capacity;
    std::optional<QRectF> over;
  };
  static Segments segments(const QSizeF& bounds, float used, float available);
  // "%.2fGB/%.2fGB" of used and available bytes.
  static QString capacityText(float used, float available);
  static QColor backgroundColor() { return QColor(42, 38, 39); }
  static QColor textColor() { return QColor(61, 57, 58); }

  void drawContents(QPainter* painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  float value_ = 0.0f;
  float overValue_ = 100.0f;
  QColor capacityColor_;
  QColor overColor_;
};
