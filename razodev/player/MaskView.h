#pragma once
// A translucent cover: fills what it is asked to repaint with its colour
// (source-over), black at alpha 0.75 unless set. It takes the keyboard focus
// when clicked, away from the views beneath it, and clicks on it reach only
// its own parents, never the views it covers.

#include <QColor>
#include <QWidget>

class MaskView : public QWidget {
  Q_OBJECT

 public:
  static QColor defaultColor() { return QColor(0, 0, 0, int(0.75 * 255 + 0.5)); }

  explicit MaskView(QWidget* parent = nullptr);
  ~MaskView() override;

  // An invalid colour brings the default back.
  QColor color() const { return color_.isValid() ? color_ : defaultColor(); }
  void setColor(const QColor& color);

  bool acceptsFirstResponder() const { return true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QColor color_;
};
