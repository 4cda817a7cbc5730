/*
 * Hands each line to the shared logger, then to syslog, opened once on first use.
 */
#include "RelaunchLog.h"

#include <syslog.h>

#include "IM_Logger.h"

void relaunchLog(const QString& line) {
  static const bool opened = [] {
    ::openlog("relaunch", LOG_PID, LOG_USER);
    return true;
  }();
  (void)opened;
  IM_Logger::share().info(line);
  ::syslog(LOG_INFO, "%s", line.toUtf8().constData());
}
