#pragma once
// What the ISO maker reports to its delegate. Both operations are called on
// the maker's reading thread (an argument error at once on the caller's).

#include <optional>

#include "BurnhollowError.h"

class MediaISOMaker;

class MediaISOMakeDelegate {
 public:
  virtual ~MediaISOMakeDelegate() = default;
  // 0 < percent <= 100.
  virtual void makeDidProgress(MediaISOMaker* maker, float percent) {
    (void)maker;
    (void)percent;
  }
  // No error: the image is complete. Sent exactly once per run.
  virtual void makeDidFinish(MediaISOMaker* maker, const std::optional<BurnhollowError>& error) {
    (void)maker;
    (void)error;
  }
};
