#pragma once
// An entry of a media browser (photo and video libraries, a camcorder's
// list) handed to the import sheet: what the user sees and where it lives.

#include <QString>
#include <memory>

class MediaAdderInfo {
 public:
  virtual ~MediaAdderInfo() = default;
  virtual QString displayName() const = 0;
  // The entry's file path.
  virtual QString urlString() const = 0;
};

using MediaAdderInfoPtr = std::shared_ptr<MediaAdderInfo>;
