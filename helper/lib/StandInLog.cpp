#include "StandInLog.h"

#include <QMutex>

#include "IM_Logger.h"

namespace {
QMutex g_mutex;
StandInLog::Observer g_observer;
}  // namespace

void StandInLog::note(const char* service, const char* operation, const QStringList& arguments) {
  IM_Logger::share().info(
      QStringLiteral("%1 %2 %3: not available in this build")
          .arg(QLatin1String(service), QLatin1String(operation), arguments.join(QLatin1Char(' '))));
  Observer observer;
  {
    QMutexLocker lock(&g_mutex);
    observer = g_observer;
  }
  if (observer) observer(QLatin1String(service), QLatin1String(operation), arguments);
}

void StandInLog::setObserverForTesting(Observer observer) {
  QMutexLocker lock(&g_mutex);
  g_observer = std::move(observer);
}
