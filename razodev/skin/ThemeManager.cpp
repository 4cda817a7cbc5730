/*
 * Keeps the themes in a hash behind one mutex and hands them out as shared pointers, so a theme a
 * caller holds outlives its replacement by setTheme.
 */
#include "ThemeManager.h"

#include <QMutexLocker>

ThemeManager* ThemeManager::share() {
  static ThemeManager* manager = new ThemeManager();  // lives for the whole process
  return manager;
}

// Runs before share() can hand out the pointer, so filling the hash needs no lock.
ThemeManager::ThemeManager() { initDefaultThemes(); }

void ThemeManager::initDefaultThemes() {
  themes_.reserve(2);
  themes_.insert(QString::fromLatin1(kDefaultThemeKey), std::make_shared<Theme>());
}

std::shared_ptr<Theme> ThemeManager::themeForKey(const QString& key) const {
  // Readers take the lock too: a store may run on another thread.
  QMutexLocker locker(&lock_);
  auto it = key.isEmpty() ? themes_.constEnd() : themes_.constFind(key);
  // A theme stored under the default key therefore also answers for all unknown keys.
  if (it == themes_.constEnd()) it = themes_.constFind(QString::fromLatin1(kDefaultThemeKey));
  return it == themes_.constEnd() ? nullptr : it.value();
}

void ThemeManager::setTheme(std::shared_ptr<Theme> theme, const QString& key) {
  if (!theme) return;
  QMutexLocker locker(&lock_);
  themes_.insert(key, std::move(theme));
}

std::shared_ptr<Theme> ThemeManager::defaultTheme() const { return themeForKey(QString()); }
