#pragma once
// Images the application ships by name: "<name>.png" in the bundle's
// resources folder, with "<name>@2x.png" beside it for high-density screens.
// A name may carry its own extension ("photo.jpg"). The answer's
// devicePixelRatio is 2 when the 2x file was used; its device-independent
// size is always that of the 1x picture. Null when the bundle has no such
// image. Decoded images are kept for the life of the process; safe from any
// thread.

#include <QImage>
#include <QString>

namespace platform {

// `scale` 0 uses the highest screen scale of the application (1 without a
// screen); 2 or more prefers the 2x file.
QImage imageNamed(const QString& name, qreal scale = 0);

// Forgets every cached image (tests that change the resources).
void clearImageNamedCache();

}  // namespace platform
