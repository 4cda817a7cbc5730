#pragma once
// Small helpers the benchmark programs share: the median of runs, a runner
// that keeps a number of programs going at once, waiting on the event loop
// and a display of their own, and a home of their own.

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace bench {

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Runs `program` once per argument list, `parallel` at a time (output
// discarded); answers the seconds until the last one ended. Runs that fail
// are counted in `failures` when given.
inline double runAtOnce(const QString& program, const QList<QStringList>& commands, int parallel,
                        int* failures = nullptr) {
  QEventLoop loop;
  int next = 0, running = 0;
  std::function<void()> launch = [&] {
    while (running < parallel && next < commands.size()) {
      auto* p = new QProcess(&loop);
      p->setStandardOutputFile(QProcess::nullDevice());
      p->setStandardErrorFile(QProcess::nullDevice());
      QObject::connect(p, &QProcess::finished, &loop,
                       [&, p](int code, QProcess::ExitStatus status) {
                         if (failures && (code != 0 || status != QProcess::NormalExit)) ++*failures;
                         p->deleteLater();
                         --running;
                         if (next < commands.size())
                           launch();
                         else if (running == 0)
                           loop.quit();
                       });
      ++running;
      p->start(program, commands[next++]);
    }
  };
  QElapsedTimer t;
  t.start();
  launch();
  if (running > 0) loop.exec();
  return t.nsecsElapsed() / 1e9;
}

// Runs the event loop (sleeping between events, so the waiting costs no
// processor time) until pred() holds or the time is up.
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.start(2);
  while (!pred()) {
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Starts Xvfb on a free display and points DISPLAY at it; the server ends
// with this process. nullptr when it cannot be started.
inline QProcess* startXvfb() {
  auto* xvfb = new QProcess;
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  xvfb->setChildProcessModifier([fds] { ::close(fds[0]); });
  xvfb->start(QStringLiteral("Xvfb"), {"-displayfd", QString::number(fds[1]), "-screen", "0",
                                       "1920x1080x24", "-nolisten", "tcp"});
  ::close(fds[1]);
  if (!xvfb->waitForStarted(5000)) return nullptr;
  QByteArray number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number.append(c);
  ::close(fds[0]);
  if (number.isEmpty()) return nullptr;
  qputenv("DISPLAY", ":" + number);
  return xvfb;
}

// Points HOME and the XDG folders at a new temporary folder (removed with
// the answer), so that a benchmark never touches the user's library, settings
// and caches, and turns off the daily look for a newer yt-dlp so that the
// machine's own copy is the one measured. Call before the application
// object exists; child processes inherit it. nullptr when no folder could
// be made.
inline std::unique_ptr<QTemporaryDir> useTemporaryHome(const QString& name) {
  auto home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') + name +
                                              QStringLiteral("-XXXXXX"));
  if (!home->isValid()) return nullptr;
  const QString h = home->path();
  const auto set = [](const char* variable, const QString& value) {
    qputenv(variable, QFile::encodeName(value));
  };
  set("HOME", h);
  set("XDG_CONFIG_HOME", h + QStringLiteral("/.config"));
  set("XDG_DATA_HOME", h + QStringLiteral("/.local/share"));
  set("XDG_STATE_HOME", h + QStringLiteral("/.local/state"));
  set("XDG_CACHE_HOME", h + QStringLiteral("/.cache"));
  set("XDG_RUNTIME_DIR", h + QStringLiteral("/.run"));
  QDir().mkpath(h + QStringLiteral("/.run"));
  QFile::setPermissions(h + QStringLiteral("/.run"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  for (const char* v : {"XDG_VIDEOS_DIR", "XDG_MUSIC_DIR", "XDG_PICTURES_DIR"}) qunsetenv(v);
  set("VEVEDORUD_UPDATE_URL", QString());
  return home;
}

}  // namespace bench
