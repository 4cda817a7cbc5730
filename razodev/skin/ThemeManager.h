#pragma once
// The process-wide registry of themes by key. It holds the default theme
// under "defaultTheme" from the start; an unknown key answers that theme.

#include "Theme.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

class ThemeManager {
 public:
  static constexpr const char* kDefaultThemeKey = "defaultTheme";

  // The one shared manager, created on first use (thread-safe); it cannot be
  // created or copied otherwise.
  static ThemeManager* share();

  // The theme under the key, or the default theme when the key (empty
  // included) has none.
  std::shared_ptr<Theme> themeForKey(const QString& key) const;
  // Stores the theme under the key, replacing an earlier one; a null theme
  // is not stored (the key would answer nothing).
  void setTheme(std::shared_ptr<Theme> theme, const QString& key);
  std::shared_ptr<Theme> defaultTheme() const;

  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;

 private:
  ThemeManager();
  void initDefaultThemes();

  mutable QMutex lock_;
  QHash<QString, std::shared_ptr<Theme>> themes_;
};
