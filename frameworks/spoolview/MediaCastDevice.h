#pragma once
// A device a player could send its playback to. Casting has no counterpart
// on this system: no device is ever discovered, so no page holds one. The
// type stays so that callers can keep passing "no device" (nullptr) and the
// two questions a caller asks of a device have an answer.

#include <QString>

#include <memory>

class MediaCastDevice {
 public:
  explicit MediaCastDevice(const QString& name = QString()) : name_(name) {}

  // The handle a player is hosted on; there is no device to address, so 0.
  quintptr deviceHandle() const { return 0; }
  QString deviceName() const { return name_; }

 private:
  QString name_;
};

using MediaCastDevicePtr = std::shared_ptr<MediaCastDevice>;
