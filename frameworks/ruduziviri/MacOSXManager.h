#pragma once
// System services the application asks of the desktop: keeping the machine
// awake while conversions run, and the system-version test of feature switches.

#include <QString>

class MacOSXManager {
 public:
  // false keeps the system awake (an idle and sleep inhibitor is taken through
  // platform::SystemPower's back end and held until released); true lets it
  // sleep again (the inhibitor is released). Repeated calls with the same value
  // change nothing. Answers whether the system is now in the asked state (a
  // refused inhibitor answers false and is logged).
  static bool enabledPowersave(bool enabled);

  // Whether an inhibitor taken by enabledPowersave(false) is held.
  static bool isKeepingAwake();

  // Whether the running system is `version` (such as "10.12.0") or later.
  // The versions asked for are those of another operating system, where they
  // switch on behaviour of newer releases; every such behaviour is available
  // on the desktops this build runs on, so the answer is always true.
  static bool isOsGreaterthanOrEqual(const QString& version);
};
