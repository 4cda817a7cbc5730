#include "MacOSXManager.h"

#include "IM_Logger.h"
#include "SystemPower.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <set>

namespace {

struct AwakeState {
  QMutex mutex;
  quint64 handle = 0;
  // The back end that handed out the lock releases it, even after
  // SystemPower's back end has been replaced.
  std::shared_ptr<platform::PowerBackend> backend;
  std::set<const void*> holders;
};

AwakeState& state() {
  static AwakeState s;
  return s;
}

// The key of enabledPowersave()'s callers.
const char kAnonymousHolder = 0;

// Takes the lock when a holder is there and none is held; lets it go when
// the last holder has gone. Called with the state locked.
bool applyHolders(AwakeState& s) {
  if (s.holders.empty()) {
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

}  // namespace

bool MacOSXManager::enabledPowersave(bool enabled) {
  return keepAwake(&kAnonymousHolder, !enabled);
}

bool MacOSXManager::keepAwake(const void* holder, bool hold) {
  AwakeState& s = state();
  QMutexLocker locker(&s.mutex);
  if (hold)
    s.holders.insert(holder);
  else
    s.holders.erase(holder);
  const bool ok = applyHolders(s);
  // A refused lock answers false for a hold; letting go always succeeds.
  return hold ? ok && s.handle != 0 : true;
}

bool MacOSXManager::isHolding(const void* holder) {
  AwakeState& s = state();
  QMutexLocker locker(&s.mutex);
  return s.holders.count(holder) != 0;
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
