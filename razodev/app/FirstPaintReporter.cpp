#include "FirstPaintReporter.h"

#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

void FirstPaintReporter::installIfRequested(QWidget* window) {
  if (!window || qEnvironmentVariableIsEmpty(kEnvironmentVariable)) return;
  window->installEventFilter(new FirstPaintReporter(window));
}

FirstPaintReporter::FirstPaintReporter(QWidget* window) : QObject(window) {}

bool FirstPaintReporter::eventFilter(QObject* watched, QEvent* event) {
  if (!painted_ && event->type() == QEvent::Paint) {
    painted_ = true;
    watched->removeEventFilter(this);
    // The pass paints the window and then its children and puts the picture
    // out; report when the event loop turns again, after all of that.
    QTimer::singleShot(0, this, [this] { report(); });
  }
  return QObject::eventFilter(watched, event);
}

double FirstPaintReporter::millisecondsSinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // The command name (field 2) may hold spaces: count fields after its ')'.
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // Field 22 (start time) is the 20th after the name.
  if (fields.size() < 20) return -1;
  bool ok = false;
  const double startTicks = fields.at(19).toDouble(&ok);
  const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
  if (!ok || ticksPerSecond <= 0) return -1;
  timespec now{};
  if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) return -1;
  const double nowMs = now.tv_sec * 1e3 + now.tv_nsec / 1e6;
  return nowMs - startTicks * 1e3 / double(ticksPerSecond);
}

void FirstPaintReporter::report() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long ns = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
  std::fprintf(stderr, "razodev-first-paint: monotonic_ns=%lld since_process_start_ms=%.1f\n", ns,
               millisecondsSinceProcessStart());
  std::fflush(stderr);
}
