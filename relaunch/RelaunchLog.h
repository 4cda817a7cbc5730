#pragma once
// The relaunch tool's log: every line goes to standard error (through the
// shared logger) and to the system log, where an update that ran after the
// application quit can still be traced.

#include <QString>

void relaunchLog(const QString& line);
