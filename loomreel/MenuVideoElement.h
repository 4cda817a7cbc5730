#pragma once
// What every element of a menu movie does: draw itself into the frame being
// composed.

class QPainter;

class MenuVideoElement {
 public:
  virtual ~MenuVideoElement() = default;
  // Draws into the picture `background` paints on (top-left origin; the
  // element's frame has its origin at the lower left of that picture). With
  // forward true a moving element then steps to its next picture.
  virtual void drawInBackgroundImage(QPainter& background, bool forward) = 0;
};
