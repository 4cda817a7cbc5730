#pragma once
// Mirror images for reflections (the reflected image category).

#include <QImage>

// A new image of the picture's size holding the picture mirrored top to
// bottom, seen through a fade: half opaque along the top edge (where the
// picture's bottom edge meets it) down to clear at `amountReflected` of the
// height; everything below is clear. Placed directly under the picture it
// reads as its reflection. A null image without a picture.
QImage reflectedImage(const QImage& image, float amountReflected);
