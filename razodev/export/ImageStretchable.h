#pragma once
// Image additions: a new image stretched sideways from three pieces of a
// source image, the left and right caps copied and the middle scaled.

#include <QImage>

// A (L + M + R) x H image, H the source's height: the source's left L points
// at the left, its middle (W - L - R points) scaled to M in the middle, its
// right R points at the right (W the source's width). A piece 0 wide stays
// empty. Sizes in points; the source's device pixel ratio is kept. Null for
// a null source.
QImage stretchableImageWithLeftCapWidth(const QImage& source, float leftCapWidth, float middleWidth,
                                        float rightCapWidth);
