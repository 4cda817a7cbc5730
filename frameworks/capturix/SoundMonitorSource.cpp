/*
 * Asks the pactl tool for the default output and forms the capture source name by adding
 * ".monitor". The direct query runs first; the "pactl info" listing is searched only when that
 * gave no name. Nothing is cached, so a later call sees a changed default output.
 */
#include "SoundMonitorSource.h"

#include "Process.h"

namespace {

QString sinkFromInfo(const QByteArray& info) {
  for (const QByteArray& line : info.split('\n')) {
    // 13 is the length of "Default Sink:", so "Default Sink: abc" leaves " abc" and trimming drops
    // the space.
    if (line.startsWith("Default Sink:")) return QString::fromUtf8(line.mid(13)).trimmed();
  }
  return {};
}

}  // namespace

QString SoundMonitorSource::defaultMonitor(QString* why) {
  const QString pactl = platform::Process::findExecutable(QStringLiteral("pactl"));
  if (pactl.isEmpty()) {
    if (why) *why = QStringLiteral("pactl is not installed");
    return {};
  }
  QString sink;
  auto r = platform::Process::run(pactl, {QStringLiteral("get-default-sink")}, 3000);
  if (r.succeeded()) sink = QString::fromUtf8(r.standardOutput).trimmed();
  if (sink.isEmpty()) {
    // Older servers know no get-default-sink.
    r = platform::Process::run(pactl, {QStringLiteral("info")}, 3000);
    if (r.succeeded()) sink = sinkFromInfo(r.standardOutput);
  }
  // The alias names no particular output, so it counts as no answer. r is the last command run,
  // and its error text goes into the reason.
  if (sink.isEmpty() || sink == QLatin1String("@DEFAULT_SINK@")) {
    if (why)
      *why = r.started ? QStringLiteral("no sound server answers (%1)")
                             .arg(QString::fromUtf8(r.standardError).trimmed())
                       : QStringLiteral("pactl could not run");
    return {};
  }
  return sink + QStringLiteral(".monitor");
}
