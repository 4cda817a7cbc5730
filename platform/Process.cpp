#include "Process.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace platform {

Process::Result Process::run(const QString& program, const QStringList& arguments, int timeoutMs,
                             const QByteArray& standardInput) {
  Result result;
  if (program.isEmpty()) {
    result.errorText = QStringLiteral("No program given.");
    return result;
  }
  const QString path = findExecutable(program);
  if (path.isEmpty()) {
    result.errorText = QStringLiteral("Cannot start \"%1\": program not found.").arg(program);
    return result;
  }

  QProcess process;
  process.setProgram(path);
  process.setArguments(arguments);
  process.start(standardInput.isEmpty() ? QIODevice::ReadOnly : QIODevice::ReadWrite);
  if (!process.waitForStarted(timeoutMs < 0 ? -1 : qMax(timeoutMs, 10000))) {
    result.errorText = QStringLiteral("Cannot start \"%1\": %2").arg(program, process.errorString());
    return result;
  }
  result.started = true;
  if (!standardInput.isEmpty()) {
    process.write(standardInput);
    process.closeWriteChannel();
  }

  if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(5000);
      result.timedOut = true;
      result.errorText =
          QStringLiteral("\"%1\" did not finish within %2 ms and was stopped.").arg(program).arg(timeoutMs);
    }
  }
  result.standardOutput = process.readAllStandardOutput();
  result.standardError = process.readAllStandardError();
  if (result.timedOut) return result;

  if (process.exitStatus() == QProcess::CrashExit) {
    result.crashed = true;
    result.errorText = QStringLiteral("\"%1\" crashed.").arg(program);
    return result;
  }
  result.exitCode = process.exitCode();
  return result;
}

QString Process::findExecutable(const QString& name) {
  if (name.isEmpty()) return QString();
  if (name.contains(QLatin1Char('/'))) {
    const QFileInfo info(name);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(name);
}

}  // namespace platform
