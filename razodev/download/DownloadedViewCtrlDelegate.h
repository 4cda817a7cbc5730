#pragma once
// What the list of finished downloads tells the Download page. Every
// operation is optional: the default bodies do nothing. Main thread.

#include <QList>
#include <QString>

#include "DownloadedItem.h"

class DownloadedViewCtrl;

class DownloadedViewCtrlDelegate {
 public:
  virtual ~DownloadedViewCtrlDelegate() = default;
  // The number of files the list holds (or shows) has changed.
  virtual void downloadedItemCountDidChange() {}
  // The user hands files to a device (isConverted: the converted copies).
  virtual void transferFileByItems(const QList<DownloadedItemPtr>& items, bool isConverted) {
    (void)items;
    (void)isConverted;
  }
  // The name of the device files are handed to ("" when none is attached).
  virtual QString deviceName() const { return QString(); }
};
