#pragma once
// The image radio button of the VR video mode window: a hover button that,
// while it is on, draws a selection frame over its image: a rounded
// rectangle half a point inside its bounds (1 point smaller in width and
// height, corner radii 5), 1 point wide, in (245, 119, 95). A click turns
// it on; only another choice turns it off.

#include <QColor>

#include "HoverButton.h"

class VRIMageRadioButton : public HoverButton {
  Q_OBJECT

 public:
  static QColor selectionFrameColor() { return QColor(245, 119, 95); }
  static constexpr qreal kFrameRadius = 5;

  explicit VRIMageRadioButton(QWidget* parent = nullptr);
  ~VRIMageRadioButton() override;

  // The frame's rectangle for a button of `size`.
  static QRectF selectionFrameRect(const QSizeF& size);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
};
