// Start-up figures of the razodev program itself:
//   startup_to_window_ms       from the moment this bench starts the program
//                              to the end of the main window's first paint,
//                              each run in a fresh, empty HOME (a first
//                              launch: the program writes its defaults)
//   startup_to_window_warm_ms  the same in a HOME a previous run has already
//                              set up (an ordinary later launch)
//   startup_cpu_ms             processor time (user + system) the program
//                              used up to its first paint (fresh HOME runs);
//                              less moved by other load on the machine than
//                              the wall-clock figures
//   idle_rss_mb                resident memory of the program with the main
//                              window shown and nothing loaded, once it has
//                              settled (fresh HOME runs)
// The program runs on the offscreen platform, each run with its own HOME,
// XDG folders and runtime folder (so no single-instance hand-over happens),
// and reports its first paint on standard error when
// RAZODEV_REPORT_FIRST_PAINT is set. Medians of all runs are printed.
//
//   startup_bench [--runs N] [--settle MS] [--program PATH]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include <unistd.h>

namespace {

long long monotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double median(std::vector<double> values) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// VmRSS of a process in MiB; -1 when it cannot be read.
double residentMb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith("VmRSS:")) continue;
    const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
    bool ok = false;
    const double kb = parts.value(0).toDouble(&ok);
    return ok ? kb / 1024.0 : -1;
  }
  return -1;
}

// User + system processor time of a process in milliseconds; -1 when it
// cannot be read.
double cpuMs(qint64 pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return -1;
  // Fields 14 (utime) and 15 (stime) are the 12th and 13th after the name.
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  if (fields.size() < 13) return -1;
  bool okUser = false, okSystem = false;
  const double ticks = fields.at(11).toDouble(&okUser) + fields.at(12).toDouble(&okSystem);
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  if (!okUser || !okSystem || perSecond <= 0) return -1;
  return ticks * 1000.0 / double(perSecond);
}

QProcessEnvironment environmentFor(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home);
  env.insert("XDG_CONFIG_HOME", home + "/.config");
  env.insert("XDG_DATA_HOME", home + "/.local/share");
  env.insert("XDG_STATE_HOME", home + "/.local/state");
  env.insert("XDG_CACHE_HOME", home + "/.cache");
  env.insert("XDG_RUNTIME_DIR", home + "/.run");
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("RAZODEV_REPORT_FIRST_PAINT", "1");
  return env;
}

struct Run {
  double toWindowMs = -1;
  double cpuMs = -1;
  double rssMb = -1;
};

// Starts the program in `home`, waits for its first paint, lets it settle
// for `settleMs`, samples its memory and ends it.
Run runOnce(const QString& program, const QString& home, int settleMs) {
  QDir().mkpath(home + "/.run");
  QFile::setPermissions(home + "/.run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  Run run;
  QProcess p;
  p.setProcessEnvironment(environmentFor(home));
  p.setStandardOutputFile(QProcess::nullDevice());
  const long long startedNs = monotonicNs();
  p.start(program, {});
  if (!p.waitForStarted(10000)) {
    std::fprintf(stderr, "startup_bench: cannot start %s\n", qPrintable(program));
    return run;
  }
  static const QRegularExpression kReport(QStringLiteral("razodev-first-paint: monotonic_ns=(\\d+)"));
  QByteArray err;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 20000 && p.state() == QProcess::Running) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError();
    const auto m = kReport.match(QString::fromUtf8(err));
    if (m.hasMatch()) {
      run.toWindowMs = (m.captured(1).toLongLong() - startedNs) / 1e6;
      run.cpuMs = cpuMs(p.processId());
      break;
    }
  }
  if (run.toWindowMs < 0) {
    std::fprintf(stderr, "startup_bench: no first paint reported; the program said:\n%s\n", err.constData());
  } else {
    // Keep draining its output while it settles.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < settleMs && p.state() == QProcess::Running) {
      p.waitForReadyRead(50);
      p.readAllStandardError();
    }
    run.rssMb = residentMb(p.processId());
  }
  p.terminate();
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(5000);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int runs = 7;
  int settleMs = 2000;
  QString program = QCoreApplication::applicationDirPath() + "/razodev";
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--runs" && i + 1 < args.size()) runs = std::max(1, args[++i].toInt());
    else if (args[i] == "--settle" && i + 1 < args.size()) settleMs = std::max(0, args[++i].toInt());
    else if (args[i] == "--program" && i + 1 < args.size()) program = args[++i];
    else {
      std::fprintf(stderr, "usage: startup_bench [--runs N] [--settle MS] [--program PATH]\n");
      return 2;
    }
  }
  if (!QFileInfo(program).isExecutable()) {
    std::fprintf(stderr, "startup_bench: %s is not an executable\n", qPrintable(program));
    return 1;
  }

  QTemporaryDir work(QDir::tempPath() + "/razodev-startup-bench-XXXXXX");
  if (!work.isValid()) return 1;

  // One untimed start first, so every timed run finds the program's files
  // and libraries in the page cache alike.
  runOnce(program, work.filePath("warmup"), 0);

  std::vector<double> fresh, warm, cpu, rss;
  const QString warmHome = work.filePath("warm");
  runOnce(program, warmHome, 0);  // sets the warm HOME up
  for (int i = 0; i < runs; ++i) {
    // Interleaved, so a slow moment of the machine touches both kinds.
    const Run f = runOnce(program, work.filePath(QStringLiteral("fresh-%1").arg(i)), settleMs);
    if (f.toWindowMs >= 0) fresh.push_back(f.toWindowMs);
    if (f.rssMb >= 0) rss.push_back(f.rssMb);
    if (f.cpuMs >= 0) cpu.push_back(f.cpuMs);
    const Run w = runOnce(program, warmHome, 0);
    if (w.toWindowMs >= 0) warm.push_back(w.toWindowMs);
    std::fprintf(stderr, "run %d: fresh %.1f ms (cpu %.0f ms), %.1f MB; warm %.1f ms\n", i + 1, f.toWindowMs,
                 f.cpuMs, f.rssMb, w.toWindowMs);
  }
  if (fresh.empty() || rss.empty()) return 1;
  std::printf("startup_to_window_ms: %.1f\n", median(fresh));
  std::printf("startup_to_window_warm_ms: %.1f\n", median(warm));
  std::printf("startup_cpu_ms: %.1f\n", median(cpu));
  std::printf("idle_rss_mb: %.1f\n", median(rss));
  return 0;
}
