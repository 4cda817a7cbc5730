#pragma once
// Receiver of a DiskItem's volume search.

#include <QString>
#include <memory>

class DiskItem;

class DiskItemDelegate {
 public:
  virtual ~DiskItemDelegate() = default;

  // On the main thread, after a search that found at least one video.
  virtual void requestLoadDiveceVideo(const std::shared_ptr<DiskItem>& item) { (void)item; }
  // Asks for access to a volume path; nothing in the application sends it.
  virtual void authorizationDevicePath(const QString& path) { (void)path; }
};
