#pragma once
// Told when a CustomLevelIndicator's value changes. Optional (empty by
// default). The indicator holds its delegate without owning it; a delegate
// detaches itself before it goes away.

#include "NotificationCenter.h"

class CustomLevelIndicatorDelegate {
 public:
  virtual ~CustomLevelIndicatorDelegate() = default;
  // The notification is handed over directly (never posted); its name is
  // "IntValueDidChangeNotification" and its object the indicator.
  virtual void levelIndicatorIntValueDidChange(const platform::Notification& notification) {
    (void)notification;
  }
};
