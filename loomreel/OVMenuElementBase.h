#pragma once
// The common part of the menu elements: kind, place and opacity.

#include <QRect>
#include <QRectF>
#include <mutex>

#include "MenuVideoElement.h"

class OVMenuElementBase : public MenuVideoElement {
 public:
  enum Type { Video = 0, StillImage = 1, Text = 2 };

  explicit OVMenuElementBase(int type);

  int type() const { return nType_; }
  // The place in the background picture's coordinates, origin at the lower
  // left, held as 32-bit floats; read and written whole.
  QRectF frame() const;
  void setFrame(const QRectF& frame);
  float opcatiy() const;
  void setOpcatiy(float opacity);

  // Draws nothing.
  void drawInBackgroundImage(QPainter& background, bool forward) override;

  // The frame in whole pixels of a picture `pictureHeight` high with its
  // origin at the top left (the edges rounded to the nearest pixel).
  QRect pictureRect(int pictureHeight) const;

 private:
  const int nType_;
  mutable std::mutex lock_;
  float x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  float fOpacity_ = 1.0f;
};
