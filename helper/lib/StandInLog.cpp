#include "StandInLog.h"

#include <QMutex>

#include "IM_Logger.h"

namespace {
QMutex g_mutex;
StandInLog::Observer g_observer;
}  // namespace

void StandInLog::note(const char* service, const char* operation, const QStringList& arguments) {
  QString line = QLatin1String(service) + QLatin1Char(' ') + QLatin1String(operation);
  if (!arguments.isEmpty()) line += QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
  IM_Logger::share().info(line + QStringLiteral(": no effect here"));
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
