#pragma once
// Told what an MTWebImageView shows. Both operations are optional (empty by
// default). The view holds its delegate without owning it; a delegate
// detaches itself (setDelegate(nullptr)) before it is destroyed.

#include <QImage>

#include "NotificationCenter.h"

class MTWebImageViewDelegate {
 public:
  virtual ~MTWebImageViewDelegate() = default;
  // After every setImage(): the picture now shown (null when none).
  virtual void imageDidLoaded(const QImage& image) { (void)image; }
  // After a change of path: a notification named
  // MTWebImageView::pathDidChangeNotificationName() whose object is the view
  // (a QObject* in the QVariant).
  virtual void imagePathDidChange(const platform::Notification& notification) {
    (void)notification;
  }
};
