/*
 * Builds the icon anew on each call from those painted sizes the bundle can resolve, so a missing
 * picture is skipped and the others still load.
 */
#include "AppIcon.h"

#include "Bundle.h"

QList<int> AppIcon::sizes() { return {16, 32, 48, 64, 128, 256}; }

QIcon AppIcon::applicationIcon() {
  QIcon icon;
  for (int size : sizes()) {
    const QString path =
        platform::Bundle::main().pathForResource(QStringLiteral("AppIcon-%1").arg(size), QStringLiteral("png"));
    if (!path.isEmpty()) icon.addFile(path, QSize(size, size));
  }
  return icon;
}

QPixmap AppIcon::pixmap(int size) {
  const QIcon icon = applicationIcon();
  if (icon.isNull()) return {};
  return icon.pixmap(QSize(size, size));
}
