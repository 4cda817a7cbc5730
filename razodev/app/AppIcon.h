#pragma once
// The application's icon as the bundle holds it: "AppIcon-<size>.png" in
// the resources folder for each painted size (the same pictures the
// desktop's icon theme gets when the application is installed).

#include <QIcon>
#include <QList>
#include <QPixmap>

class AppIcon {
 public:
  AppIcon() = delete;

  // The sizes painted, smallest first.
  static QList<int> sizes();
  // Every size the bundle has; a null icon when none is found.
  static QIcon applicationIcon();
  // The picture of the size given, scaled from the nearest larger one when
  // needed; null when the bundle has none.
  static QPixmap pixmap(int size);
};
