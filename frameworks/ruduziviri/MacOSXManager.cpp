#include "MacOSXManager.h"

#include "IM_Logger.h"
#include "SystemPower.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace {

struct AwakeState {
  QMutex mutex;
  quint64 handle = 0;
  // The back end that handed out the lock releases it, even after
  // SystemPower's back end has been replaced.
  std::shared_ptr<platform::PowerBackend> backend;
};

AwakeState& state() {
  static AwakeState s;
  return s;
}

}  // namespace

bool MacOSXManager::enabledPowersave(bool enabled) {
  AwakeState& s = state();
  QMutexLocker locker(&s.mutex);
  if (enabled) {
    if (s.handle != 0 && s.backend) {
      s.backend->release(s.handle);
      IM_Logger::share().info("Power saving allowed again");
    }
    s.handle = 0;
    s.backend.reset();
    return true;
  }
  if (s.handle != 0) return true;
  auto backend = platform::SystemPower::share().backend();
  if (!backend) {
    IM_Logger::share().error("Cannot keep the system awake: no power service");
    return false;
  }
  QString error;
  const quint64 handle = backend->inhibit(QStringLiteral("idle:sleep"), QStringLiteral("Razodev"),
                                          QStringLiteral("Converting media"), &error);
  if (handle == 0) {
    IM_Logger::share().error(QStringLiteral("Cannot keep the system awake during conversion: %1").arg(error));
    return false;
  }
  s.handle = handle;
  s.backend = backend;
  IM_Logger::share().info("Keeping the system awake while converting");
  return true;
}

bool MacOSXManager::isKeepingAwake() {
  AwakeState& s = state();
  QMutexLocker locker(&s.mutex);
  return s.handle != 0;
}

bool MacOSXManager::isOsGreaterthanOrEqual(const QString& version) {
  Q_UNUSED(version);
  return true;
}
