#pragma once
// Small helpers the benchmark programs share: the median of runs and a
// runner that keeps a number of programs going at once.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <functional>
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

}  // namespace bench
