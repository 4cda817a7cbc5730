/*
 * Points the shared logger at a file.
 */
#include "Vuvavador.h"

#include "IM_Logger.h"

bool Vuvavador::initLog(const QString& path) {
  // An empty path would make setLogFilePath close the current log file.
  if (path.isEmpty()) return false;
  return IM_Logger::share().setLogFilePath(path);
}
