// The helper program's own side of helper_bench: an idle helper's memory and
// wake-ups with one client, and 10,000 usage counts through the local
// channel with one autosave. Each measure runs a fresh helper in a temporary
// HOME (the process's HOME and XDG folders change), started from a copy of
// its application folder; the bench holds the one-copy lock of a client
// product so that the helper stays.
//
// Lines (medians over the runs):
//   collect_10000_ms                  10,000 counts over one connection, then
//                                     the forced save that writes them
//   collect_10000_files_written       files written by that save
//   collect_10000_max_writes_per_file most writes of one file during the run
//   idle_rss_mb                       resident memory of the idle helper
//   idle_wakeups_per_min              context switches of all its threads
//                                     over the period (5 min; 30 s with --short)
#include "HelperSideMeasures.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "OVHPEventConnection.h"
#include "OVHPEventFrame.h"
#include "PropertyList.h"
#include "SingleInstance.h"

namespace {

const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");
const QString kClientId = QStringLiteral("com.zadovizo.razodev");

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void setEnv(const char* name, const QString& value) {
  ::setenv(name, QFile::encodeName(value).constData(), 1);
}

// A fresh HOME with its XDG folders for this process and its children.
void useHome(const QString& home) {
  setEnv("HOME", home);
  setEnv("XDG_CONFIG_HOME", home + "/.config");
  setEnv("XDG_DATA_HOME", home + "/.local/share");
  setEnv("XDG_STATE_HOME", home + "/.local/state");
  setEnv("XDG_CACHE_HOME", home + "/.cache");
  setEnv("XDG_RUNTIME_DIR", home + "/.run");
  QDir().mkpath(home + "/.run");
  QFile::setPermissions(home + "/.run",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setEnv("QT_QPA_PLATFORM", "offscreen");
  ::unsetenv("RAZODEV_RESOURCES");
}

// The helper's application folder copied into home with Info.plist changes.
QString makeHelperApp(const QString& home, const QVariantMap& overrides) {
  const QString src = QCoreApplication::applicationDirPath() + "/zivezoz";
  const QString app = home + "/HelperApp";
  QDir().mkpath(app + "/resources");
  const QString program = app + "/zivezoz-helper";
  // The program and the modules it loads.
  for (const char* name :
       {"zivezoz-helper", "libzivezoz-helper-app.so", "libzivezoz-helper-web.so"}) {
    const QString from = src + "/" + name, to = app + "/" + name;
    if (QFileInfo::exists(from) &&
        ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
      QFile::copy(from, to);
  }
  QFile::copy(src + "/resources/mac.html", app + "/resources/mac.html");
  auto info = platform::PropertyList::readFile(src + "/resources/Info.plist");
  QVariantMap map = info ? info->toMap() : QVariantMap();
  for (auto it = overrides.begin(); it != overrides.end(); ++it) map.insert(it.key(), it.value());
  platform::PropertyList::writeFile(app + "/resources/Info.plist", map,
                                    platform::PropertyList::Format::Xml);
  return program;
}

// The client product: its defaults record.
void registerClient(const QString& home) {
  platform::PropertyList::writeFile(
      home + "/.config/" + kClientId + ".plist",
      QVariantMap{{"PID", "3571"}, {"Version", "2.0"}, {"ExecutableFile", home + "/RazodevApp"}},
      platform::PropertyList::Format::Xml);
  QDir().mkpath(home + "/RazodevApp/resources");
}

struct Helper {
  QProcess process;
  QString program;

  bool start(const QString& path) {
    program = path;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {"--from-client"});
    if (!process.waitForStarted(20000)) return false;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
      OVHPEventConnection c;
      if (c.open(kHelperId, 0, 1000) == OVHPEventConnection::Status::Ok) return true;
      QThread::msleep(50);
    }
    return false;
  }
  void stop() {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished(10000);
    }
  }
};

bool send(OVHPEventConnection& c, const QString& cls, const QString& sel, const QStringList& args) {
  OVHPEventFrame::Reply reply;
  return c.call({cls, sel, args, QString()}, &reply, 30000) == OVHPEventConnection::Status::Ok &&
         reply.kind != OVHPEventFrame::Reply::Kind::Error;
}

qint64 statusValue(const QString& path, const QByteArray& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

bool g_threads = false;  // --threads: each thread's share on standard error

// Context switches of every thread of the process so far, by thread.
QHash<QString, qint64> threadSwitches(qint64 pid) {
  QHash<QString, qint64> out;
  const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
  for (const QString& tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString status = tasks + "/" + tid + "/status";
    QFile comm(tasks + "/" + tid + "/comm");
    comm.open(QIODevice::ReadOnly);
    const QString name = tid + " " + QString::fromUtf8(comm.readAll().trimmed());
    const qint64 voluntary = statusValue(status, "voluntary_ctxt_switches:");
    out.insert(name, voluntary + statusValue(status, "nonvoluntary_ctxt_switches:"));
    // Preemptions of a busy machine, apart: "<thread> (voluntary)".
    if (g_threads) out.insert(name + " (voluntary)", -voluntary);
  }
  return out;
}

// Context switches made between two readings, thread by thread: a thread
// that started in between counts from zero, and one that ended in between
// takes nothing away (what it did after the first reading is not known).
qint64 contextSwitchesBetween(const QHash<QString, qint64>& start,
                              const QHash<QString, qint64>& end) {
  qint64 total = 0;
  for (auto it = end.begin(); it != end.end(); ++it)
    if (it.value() > 0) total += it.value() - start.value(it.key(), 0);
  return total;
}

// ---- idle -------------------------------------------------------------------

struct IdleFigures {
  double rssMb = 0;
  double wakeupsPerMin = 0;
};

bool measureIdle(int periodMs, IdleFigures* out) {
  QTemporaryDir home(QDir::tempPath() + "/helper-bench-XXXXXX");
  if (!home.isValid()) return false;
  useHome(home.path());
  registerClient(home.path());
  platform::SingleInstance client(platform::SingleInstance::keyForIdentifier(kClientId));
  if (!client.tryBecomePrimary()) return false;

  Helper helper;
  if (!helper.start(makeHelperApp(home.path(), {}))) return false;
  {
    OVHPEventConnection c;
    if (c.open(kHelperId, 0, 10000) != OVHPEventConnection::Status::Ok ||
        !send(c, "OVHPHelperControl", "start:prodeuctVersion:processId:",
              {"3571", "2.0", QString::number(QCoreApplication::applicationPid())}))
      return false;
  }
  const qint64 pid = helper.process.processId();
  QThread::msleep(2000);  // start-up settles
  const QHash<QString, qint64> start = threadSwitches(pid);
  QElapsedTimer t;
  t.start();
  QThread::msleep(periodMs);
  const QHash<QString, qint64> end = threadSwitches(pid);
  if (g_threads) {
    for (auto it = end.begin(); it != end.end(); ++it)
      std::fprintf(stderr, "  thread %s: %lld\n", qPrintable(it.key()),
                   static_cast<long long>(std::abs(it.value() - start.value(it.key()))));
  }
  const double minutes = t.elapsed() / 60000.0;
  out->rssMb = statusValue(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS:") / 1024.0;
  out->wakeupsPerMin = contextSwitchesBetween(start, end) / minutes;
  const bool alive = helper.process.state() == QProcess::Running;
  helper.stop();
  return alive;
}

// ---- 10,000 counts --------------------------------------------------------------

struct CollectFigures {
  double ms = 0;
  int filesWritten = 0;
  int maxWritesPerFile = 0;
};

bool measureCollect(CollectFigures* out) {
  QTemporaryDir home(QDir::tempPath() + "/helper-bench-XXXXXX");
  if (!home.isValid()) return false;
  useHome(home.path());
  registerClient(home.path());
  platform::SingleInstance client(platform::SingleInstance::keyForIdentifier(kClientId));
  if (!client.tryBecomePrimary()) return false;
  // No timer writes during the run: only the save asked for at the end.
  Helper helper;
  if (!helper.start(makeHelperApp(home.path(), {{"DataAutoSaveTime", 3600}}))) return false;

  const QString product = home.path() + "/.local/share/zadovizo/Helper/Log/Data/Room/3571/2.0";
  QDir().mkpath(product + "/data");
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  QHash<int, QString> watched;
  watched.insert(
      inotify_add_watch(fd, QFile::encodeName(product).constData(), IN_CLOSE_WRITE | IN_MOVED_TO),
      product);
  watched.insert(inotify_add_watch(fd, QFile::encodeName(product + "/data").constData(),
                                   IN_CLOSE_WRITE | IN_MOVED_TO),
                 product + "/data");

  OVHPEventConnection c;
  if (c.open(kHelperId, 0, 10000) != OVHPEventConnection::Status::Ok) return false;
  const QString sel = QStringLiteral("collectData:version:collectionType:target:keyID:value:");
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < 10000; ++i) {
    // Ten features, counted a thousand times each.
    if (!send(c, "OVHPUploadByHelper", sel,
              {"3571", "2.0", "3", "", QStringLiteral("Feature%1").arg(i % 10), ""}))
      return false;
  }
  // A forced save writes what the counts queued.
  if (!send(c, "OVHPUploadByHelper", "directUploadData:version:", {"3571", "2.0"})) return false;
  out->ms = t.nsecsElapsed() / 1e6;

  // The writes: files closed after writing or moved into place (temporary
  // files of atomic saves count by their final name only).
  QHash<QString, int> writes;
  char buf[64 * 1024];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) break;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n;) {
      auto* e = reinterpret_cast<inotify_event*>(buf + i);
      const QString name = e->len ? QString::fromLocal8Bit(e->name) : QString();
      const bool finalName = name.endsWith(".xml") || name.endsWith(".txt");
      if (finalName) ++writes[watched.value(e->wd) + "/" + name];
      i += ssize_t(sizeof(inotify_event)) + e->len;
    }
  }
  ::close(fd);
  out->filesWritten = int(writes.size());
  for (int w : writes) out->maxWritesPerFile = std::max(out->maxWritesPerFile, w);
  const QString day = product + "/data/" + QDate::currentDate().toString("yy.MM.dd") + ".xml";
  QFile f(day);
  const bool complete = f.open(QIODevice::ReadOnly) && f.readAll().contains(">1000<");
  helper.stop();
  return complete;
}

}  // namespace

namespace helperside {

int run(const QStringList& args) {
  int runs = 3;
  int idleMs = 5 * 60 * 1000;
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == "--threads") g_threads = true;
    if (args[i] == "--short") idleMs = 30 * 1000;
    if (args[i] == "--helper-runs" && i + 1 < args.size()) runs = std::max(1, args[i + 1].toInt());
  }
  if (!QFileInfo(QCoreApplication::applicationDirPath() + "/zivezoz/zivezoz-helper")
           .isExecutable()) {
    std::fprintf(stderr, "helper_bench: no helper program beside the bench\n");
    return 1;
  }

  std::vector<double> collectMs, files, maxWrites;
  for (int i = 0; i < runs; ++i) {
    CollectFigures f;
    if (!measureCollect(&f)) {
      std::fprintf(stderr, "helper_bench: the counting run failed\n");
      return 1;
    }
    collectMs.push_back(f.ms);
    files.push_back(f.filesWritten);
    maxWrites.push_back(f.maxWritesPerFile);
  }
  std::printf("collect_10000_ms: %.0f\n", median(collectMs));
  std::printf("collect_10000_files_written: %.0f\n", median(files));
  std::printf("collect_10000_max_writes_per_file: %.0f\n", median(maxWrites));
  std::fflush(stdout);

  // The idle run is long: once.
  IdleFigures idle;
  if (!measureIdle(idleMs, &idle)) {
    std::fprintf(stderr, "helper_bench: the idle helper did not stay\n");
    return 1;
  }
  std::printf("idle_rss_mb: %.1f\n", idle.rssMb);
  std::printf("idle_wakeups_per_min: %.1f\n", idle.wakeupsPerMin);
  std::fflush(stdout);
  return 0;
}

}  // namespace helperside
