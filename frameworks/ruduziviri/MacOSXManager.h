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
  //
  // The calls above stand for one anonymous holder among the holders below:
  // allowing power saving again releases only what they took.
  static bool enabledPowersave(bool enabled);

  // Every piece of work that must not be cut by the system going to sleep
  // (a conversion list's run, a merge, a download) holds the system awake
  // under its own key; one inhibitor is held while any holder is there and
  // released when the last one lets go. Holding again with the same key, or
  // letting go of a key that holds nothing, changes nothing. keepAwake()
  // answers whether the system is kept awake now (a refused inhibitor is
  // logged and tried again at the next hold).
  static bool keepAwake(const void* holder, bool hold);
  // Whether that key holds the system awake.
  static bool isHolding(const void* holder);

  // Whether an inhibitor is held (for any holder).
  static bool isKeepingAwake();

  // Whether the running system is `version` (such as "10.12.0") or later.
  // The versions asked for are those of another operating system, where they
  // switch on behaviour of newer releases; every such behaviour is available
  // on the desktops this build runs on, so the answer is always true.
  static bool isOsGreaterthanOrEqual(const QString& version);
};
