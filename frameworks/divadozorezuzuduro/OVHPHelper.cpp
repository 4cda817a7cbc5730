#include "OVHPHelper.h"

#include "IM_Logger.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace {
QString counterKey(const QString& group, const QString& key) { return group + QChar(0x1f) + key; }
}  // namespace

OVHPHelper& OVHPHelper::share() {
  static OVHPHelper instance;
  return instance;
}

QString OVHPHelper::helperProgramPath() const {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/zivezoz-helper");
}

bool OVHPHelper::startHelper() {
  const QString program = helperProgramPath();
  if (!QFileInfo(program).isExecutable()) {
    IM_Logger::share().info(QStringLiteral("helper not installed: %1").arg(program));
    return false;
  }
  // The helper keeps itself to one running copy; a second start hands over and exits.
  qint64 pid = 0;
  if (!QProcess::startDetached(program, {QStringLiteral("--from-client")}, QString(), &pid)) {
    IM_Logger::share().error(QStringLiteral("cannot start the helper: %1").arg(program));
    return false;
  }
  QMutexLocker l(&lock_);
  helperPid_ = pid;
  return true;
}

void OVHPHelper::stopHelper() {
  QMutexLocker l(&lock_);
  if (helperPid_ > 0) ::kill(static_cast<pid_t>(helperPid_), SIGTERM);
  helperPid_ = 0;
}

void OVHPHelper::commIncreaseDataCollect(const QString& group, const QString& key) {
  if (group.isEmpty() || key.isEmpty()) return;
  QMutexLocker l(&lock_);
  ++counters_[counterKey(group, key)];
}

void OVHPHelper::autoCreatedIncreaseDataCollect(const QString& target, const QString& key) {
  commIncreaseDataCollect(target, key);
}

int OVHPHelper::counter(const QString& group, const QString& key) const {
  QMutexLocker l(&lock_);
  return counters_.value(counterKey(group, key));
}
