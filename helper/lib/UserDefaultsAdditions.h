#pragma once
// Additions to the user defaults.

#include <QString>

namespace platform {
class UserDefaults;
}

// Whether an entry of the login window's list of applications started at
// log-in has a path containing the text. Linux desktops keep no such list
// (what starts at log-in are the autostart entries, see LoginItems), so no
// path is ever in it.
inline bool isAppInLoginItems(const platform::UserDefaults& /*defaults*/, const QString& /*path*/) {
  return false;
}
