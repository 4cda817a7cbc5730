#include "DVDCopyTestEnv.h"

#include "ProcessHandle.h"

#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

namespace dvdtest {

HangProgram::HangProgram(const QString& program, const QString& argument) {
  mark_ = testsupport::homeDir() + QStringLiteral("/hang-") + program + QStringLiteral(".pids");
  QFile::remove(mark_);
  for (const char* name : {"LD_PRELOAD", "BURNHOLLOW_TEST_HANG", "BURNHOLLOW_TEST_HANG_MARK",
                           "BURNHOLLOW_TEST_HANG_ARG", "ASAN_OPTIONS"})
    guards_.push_back(std::make_unique<testsupport::EnvGuard>(name));
  const QString library = testsupport::binDir() + QStringLiteral("/burnhollow-hang-preload.so");
  ::setenv("LD_PRELOAD", QFile::encodeName(library).constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG", program.toUtf8().constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG_MARK", QFile::encodeName(mark_).constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG_ARG", argument.toUtf8().constData(), 1);
  // Programs of a sanitizer build refuse a library loaded before theirs.
  QByteArray asan = qgetenv("ASAN_OPTIONS");
  if (!asan.isEmpty()) asan += ':';
  asan += "verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", asan.constData(), 1);
}

HangProgram::~HangProgram() {
  // A test that failed half-way leaves no hanging program behind. A program
  // that has ended meanwhile (killed with its job) was reaped by init, and
  // its number may belong to another process by now, another test's: only
  // the process with the listed start time is the one that hung.
  for (const QByteArray& line : testsupport::readFile(mark_).split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    const qint64 pid = fields.value(0).toLongLong();
    const QByteArray started = fields.value(1);
    if (pid <= 0 || started.isEmpty()) continue;
    const testsupport::ProcessHandle hung(
        pid, [&](qint64 p) { return testsupport::procStatField(p, 22) == started; });
    hung.signal(SIGKILL);
  }
}

qint64 HangProgram::waitForHangingProcess(int timeoutMs) const {
  qint64 pid = 0;
  testsupport::waitFor(
      [&] {
        const QByteArray text = testsupport::readFile(mark_);
        pid = text.split('\n').value(0).simplified().split(' ').value(0).toLongLong();
        return pid > 0;
      },
      timeoutMs);
  return pid;
}

namespace {

// (state, parent, name) of a process; state 0 when it is not there.
struct ProcInfo {
  char state = 0;
  qint64 parent = 0;
  QString name;
};

ProcInfo procInfo(qint64 pid) {
  ProcInfo info;
  const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype open = stat.indexOf('(');
  const qsizetype close = stat.lastIndexOf(')');
  if (open < 0 || close < 0) return info;
  info.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
  const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
  if (rest.size() < 2) return info;
  info.state = rest[0].isEmpty() ? '?' : rest[0].at(0);
  info.parent = rest[1].toLongLong();
  return info;
}

std::vector<qint64> allProcesses() {
  std::vector<qint64> out;
  for (const QString& n : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 pid = n.toLongLong(&ok);
    if (ok) out.push_back(pid);
  }
  return out;
}

}  // namespace

bool processGone(qint64 pid) {
  const ProcInfo info = procInfo(pid);
  return info.state == 0 || info.state == 'Z' || info.state == 'X';
}

bool waitUntilGone(qint64 pid, int timeoutMs) {
  return testsupport::waitFor([&] { return processGone(pid); }, timeoutMs);
}

std::vector<qint64> descendantsNamed(qint64 ancestor, const QString& name) {
  std::vector<qint64> out;
  for (qint64 pid : allProcesses()) {
    const ProcInfo info = procInfo(pid);
    if (info.name != name || processGone(pid)) continue;
    for (qint64 p = info.parent, hops = 0; p > 1 && hops < 64; p = procInfo(p).parent, ++hops)
      if (p == ancestor) {
        out.push_back(pid);
        break;
      }
  }
  return out;
}

std::vector<qint64> processesNamed(const QString& name, const QByteArray& text) {
  std::vector<qint64> out;
  for (qint64 pid : allProcesses()) {
    if (procInfo(pid).name != name || processGone(pid)) continue;
    QByteArray cmd = testsupport::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    cmd.replace('\0', ' ');
    if (cmd.contains(text)) out.push_back(pid);
  }
  return out;
}

SmallDisk::SmallDisk(const QString& name, const QString& options, bool readOnly) {
  path_ = testsupport::homeDir() + QLatin1Char('/') + name;
  QDir().mkpath(path_);
  mounted_ = ::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs",
                     readOnly ? MS_RDONLY : 0, options.toUtf8().constData()) == 0;
  if (!mounted_) std::fprintf(stderr, "tmpfs cannot be mounted here: %s\n", std::strerror(errno));
}

SmallDisk::~SmallDisk() {
  if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

StallWatch::StallWatch() {
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(2);
  QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

void StallWatch::start() {
  clock_.start();
  last_ = 0;
  longest_ = 0;
  timer_.start();
}

qint64 StallWatch::stop() {
  tick();
  timer_.stop();
  return longest_;
}

void StallWatch::tick() {
  const qint64 now = clock_.elapsed();
  longest_ = std::max(longest_, now - last_);
  last_ = now;
}

qint64 stallBound() {
  StallWatch idle;
  idle.start();
  testsupport::waitFor([] { return false; }, 300);
  qint64 bound = 100 + idle.stop();
#if defined(__SANITIZE_ADDRESS__)
  bound += 250;
#endif
  return bound;
}

HangEnder::HangEnder(const QString& name, const QByteArray& text, int seconds)
    : name_(name), text_(text) {
  thread_ = std::thread([this, seconds] {
    std::map<qint64, std::chrono::steady_clock::time_point> seen;
    while (!done_) {
      for (qint64 pid : processesNamed(name_, text_)) {
        const auto now = std::chrono::steady_clock::now();
        const auto first = seen.emplace(pid, now).first->second;
        if (endAll_ || now - first > std::chrono::seconds(seconds)) ::kill(pid_t(pid), SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

HangEnder::~HangEnder() {
  endAll_ = true;
  waitUntilNoneRuns();
  done_ = true;
  thread_.join();
}

bool HangEnder::waitUntilNoneRuns(int timeoutMs) const {
  return testsupport::waitFor([this] { return processesNamed(name_, text_).empty(); }, timeoutMs);
}

// A copy of the files under src (folders included) at dst.
bool symlinkAt(const QString& text, const QString& at) {
  QFile::remove(at);
  return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

bool writeMarkedFile(const QString& path, const QByteArray& marker, qint64 size) {
  QByteArray bytes;
  while (bytes.size() < size) bytes += marker;
  return testsupport::writeFile(path, bytes);
}

bool copyTree(const QString& src, const QString& dst) {
  if (!QDir().mkpath(dst)) return false;
  QDirIterator it(src, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString from = it.next();
    const QString to = dst + from.mid(src.size());
    if (it.fileInfo().isDir() ? !QDir().mkpath(to) : !QFile::copy(from, to)) return false;
  }
  return true;
}

}  // namespace dvdtest
