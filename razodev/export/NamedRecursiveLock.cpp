/*
 * Looks the name up under a guard mutex and makes its lock on first use; shared pointers keep
 * returned references valid while the table grows.
 */
#include "NamedRecursiveLock.h"

#include <QHash>
#include <QMutex>
#include <memory>

QRecursiveMutex& namedRecursiveLock(const QString& name) {
  static QMutex guard;
  static QHash<QString, std::shared_ptr<QRecursiveMutex>>* locks =
      new QHash<QString, std::shared_ptr<QRecursiveMutex>>;
  QMutexLocker locker(&guard);
  std::shared_ptr<QRecursiveMutex>& lock = (*locks)[name];
  if (!lock) lock = std::make_shared<QRecursiveMutex>();
  return *lock;
}
