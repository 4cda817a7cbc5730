/*
 * Paints one picture, or a plain oval, over the whole widget; size and place are left to the
 * slider.
 */
#include "SliderKnob.h"

#include <QPainter>

SliderKnob::SliderKnob(QWidget* parent) : QWidget(parent) {
  // Presses on the knob reach PlaySliderBar in its own coordinates, where the hit test and
  // dragging are done.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SliderKnob::setImage(const QImage& image) {
  image_ = image;
  update();
}

void SliderKnob::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  if (!image_.isNull()) {
    painter.drawImage(QRectF(rect()), image_);
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(ovalColor());
  painter.drawEllipse(QRectF(rect()));
}
