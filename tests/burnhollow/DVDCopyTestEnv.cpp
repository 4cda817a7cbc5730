/*
 * Makes chosen programs hang, finds and ends processes, and sets up disks and files for the copy
 * tests. HangProgram points a preload library at its own datagram socket through the environment,
 * and each program that hangs sends its id and a pidfd there, which collect() turns into held
 * handles. The other process checks read /proc, where a number can pass to a new process, so
 * whatever is to be signalled or waited for is first held as a ProcessHandle and checked again.
 * HangEnder runs such checks in a thread of its own, and its destructor relies on that thread
 * until the last process is gone.
 */
#include "DVDCopyTestEnv.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>

#include "ProcessHandle.h"

namespace dvdtest {

HangProgram::HangProgram(const QString& program, const QString& argument) {
  // Each object its own socket: a program that hangs for an earlier one,
  // still going, never reaches a later one.
  static std::atomic<int> serial{0};
  const QString path = testsupport::homeDir() +
                       QStringLiteral("/hang-%1-%2.sock").arg(program).arg(serial.fetch_add(1));
  const QByteArray name = QFile::encodeName(path);
  socketPath_ = name;
  ::unlink(name.constData());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Strictly smaller, so that a zero byte of the cleared address still ends the name. A path that
  // does not fit leaves socket_ at -1, which is reported below.
  if (size_t(name.size()) < sizeof addr.sun_path) {
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ >= 0 && ::bind(socket_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(socket_);
      socket_ = -1;
    }
  }
  if (socket_ < 0)
    ADD_FAILURE() << "no socket for the hung programs at " << path.toStdString() << ": "
                  << std::strerror(errno);
  for (const char* var : {"LD_PRELOAD", "BURNHOLLOW_TEST_HANG", "BURNHOLLOW_TEST_HANG_SOCKET",
                          "BURNHOLLOW_TEST_HANG_ARG", "ASAN_OPTIONS"})
    guards_.push_back(std::make_unique<testsupport::EnvGuard>(var));
  const QString library = testsupport::binDir() + QStringLiteral("/burnhollow-hang-preload.so");
  ::setenv("LD_PRELOAD", QFile::encodeName(library).constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG", program.toUtf8().constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG_SOCKET", name.constData(), 1);
  ::setenv("BURNHOLLOW_TEST_HANG_ARG", argument.toUtf8().constData(), 1);
  // Programs of a sanitizer build refuse a library loaded before theirs.
  QByteArray asan = qgetenv("ASAN_OPTIONS");
  // Options already set stay in force, joined by a colon: "detect_leaks=0" becomes
  // "detect_leaks=0:verify_asan_link_order=0".
  if (!asan.isEmpty()) asan += ':';
  asan += "verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", asan.constData(), 1);
}

HangProgram::~HangProgram() {
  // A test that failed half-way leaves no hanging program behind; one that
  // has ended meanwhile (killed with its job) takes no signal, and neither
  // does a later holder of its number.
  collect();
  // The collect() just before matters here: it also takes in programs that hung without any wait
  // asking for them.
  for (const testsupport::ProcessHandle& hung : hung_) hung.signal(SIGKILL);
  if (socket_ >= 0) {
    ::close(socket_);
    ::unlink(socketPath_.constData());
  }
}

// Empties the socket's queue without blocking, one datagram for each hung program. Handles are
// only ever added to hung_, so ids given out earlier can still be looked up after their process
// has ended.
void HangProgram::collect() {
  if (socket_ < 0) return;
  for (;;) {
    char text[32] = {};
    // One byte is held back, so the text stays zero-terminated however long the message is.
    iovec iov{text, sizeof text - 1};
    // The union gives the byte buffer the alignment of a cmsghdr; it has room for one descriptor.
    union {
      char buf[CMSG_SPACE(sizeof(int))];
      cmsghdr align;
    } control{};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control.buf;
    msg.msg_controllen = sizeof control.buf;
    // The received pidfd is close-on-exec from the start, so programs the test launches do not
    // inherit it.
    const ssize_t n = ::recvmsg(socket_, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // nothing more for now
    int fd = -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
        std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (fd >= 0)
      hung_.push_back(testsupport::ProcessHandle::adopt(fd, QByteArray(text).toLongLong()));
  }
}

// Polls collect() until something has arrived. Later calls return the same first id at once, even
// if that process has ended since.
qint64 HangProgram::waitForHangingProcess(int timeoutMs) {
  testsupport::waitFor(
      [&] {
        collect();
        return !hung_.empty();
      },
      timeoutMs);
  return hung_.empty() ? 0 : hung_.front().pid();
}

// Counts programs that have ended as well, not just those still hanging.
qsizetype HangProgram::hungCount() {
  collect();
  return qsizetype(hung_.size());
}

bool HangProgram::hasEnded(qint64 pid, int timeoutMs) {
  collect();
  for (const testsupport::ProcessHandle& hung : hung_)
    if (hung.pid() == pid) return hung.hasEnded(timeoutMs);
  ADD_FAILURE() << "process " << pid << " did not hang here";
  return false;
}

namespace {

// (state, parent, name) of a process; state 0 when it is not there.
struct ProcInfo {
  char state = 0;
  qint64 parent = 0;
  QString name;
};

// Reads /proc/<pid>/stat, where the name stands in parentheses and may itself hold spaces or
// parentheses. Hence the first '(' and the last ')' are used: "812 (a) b) S 640" gives the name
// "a) b", state S and parent 640. Text without both leaves state 0.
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

// The process is gone (or only a zombie waiting to be reaped).
bool processGone(qint64 pid) {
  const ProcInfo info = procInfo(pid);
  return info.state == 0 || info.state == 'Z' || info.state == 'X';
}

// `pid` is a running process named `name` whose parent chain leads to
// `ancestor`.
bool isDescendantNamed(qint64 pid, qint64 ancestor, const QString& name) {
  const ProcInfo info = procInfo(pid);
  if (info.name != name || processGone(pid)) return false;
  // Starts at the parent, so a process is not its own descendant. A parent that has vanished reads
  // as 0 and ends the walk; the hop limit ends it should the numbers change underway.
  for (qint64 p = info.parent, hops = 0; p > 1 && hops < 64; p = procInfo(p).parent, ++hops)
    if (p == ancestor) return true;
  return false;
}

}  // namespace

bool waitUntilGone(const testsupport::ProcessHandle& process, int timeoutMs) {
  return process.hasEnded(timeoutMs);
}

// Call it while the ancestor still runs: once a process in between dies, its children get another
// parent and the chain no longer leads here.
std::vector<testsupport::ProcessHandle> descendantsNamed(qint64 ancestor, const QString& name) {
  std::vector<testsupport::ProcessHandle> out;
  for (qint64 pid : allProcesses()) {
    if (!isDescendantNamed(pid, ancestor, name)) continue;
    // Held first, then seen again: the handle is of the process the check saw.
    testsupport::ProcessHandle held(pid,
                                    [&](qint64 p) { return isDescendantNamed(p, ancestor, name); });
    if (held.isValid()) out.push_back(std::move(held));
  }
  return out;
}

// Gives bare numbers that may be out of date on return; hold a process and check it again before
// signalling it.
std::vector<qint64> processesNamed(const QString& name, const QByteArray& text) {
  std::vector<qint64> out;
  for (qint64 pid : allProcesses()) {
    if (procInfo(pid).name != name || processGone(pid)) continue;
    QByteArray cmd = testsupport::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    // Arguments are separated by zero bytes; as spaces, a text such as "-as cdrecord" can match
    // across two of them.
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
  // A lazy unmount, which works even while files on the disk are still open.
  if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
}

HangEnder::HangEnder(const QString& name, const QByteArray& text, int seconds)
    : name_(name), text_(text) {
  thread_ = std::thread([this, seconds] {
    struct Seen {
      testsupport::ProcessHandle process;
      std::chrono::steady_clock::time_point first;
    };
    std::map<qint64, Seen> seen;
    // Checked again once the handle is held, so that the handle is not of a later process with the
    // same number.
    const auto isOne = [this](qint64 p) {
      const std::vector<qint64> now = processesNamed(name_, text_);
      return std::find(now.begin(), now.end(), p) != now.end();
    };
    while (!done_) {
      const auto now = std::chrono::steady_clock::now();
      for (qint64 pid : processesNamed(name_, text_)) {
        auto at = seen.find(pid);
        // A number seen before whose process has ended is a new process.
        if (at != seen.end() && at->second.process.hasEnded()) {
          seen.erase(at);
          at = seen.end();
        }
        if (at == seen.end()) {
          testsupport::ProcessHandle held(pid, isOne);
          if (!held.isValid()) continue;
          at = seen.emplace(pid, Seen{std::move(held), now}).first;
        }
        // Time counts from the first sighting, not from the program's start: with 5 seconds, one
        // first seen at 10.0 is killed in the first round after 15.0.
        if (endAll_ || now - at->second.first > std::chrono::seconds(seconds))
          at->second.process.signal(SIGKILL);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

// The order matters: the thread does the killing, so it must keep looping during the wait, and
// done_ may be set only afterwards. The join comes before the members the thread uses are
// destroyed.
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
  // symlink() does not replace an existing name. The link's text need not name anything that
  // exists.
  QFile::remove(at);
  return ::symlink(QFile::encodeName(text).constData(), QFile::encodeName(at).constData()) == 0;
}

bool writeMarkedFile(const QString& path, const QByteArray& marker, qint64 size) {
  // Whole markers only: 4 bytes with size 10 give 12. The marker must not be empty when size is
  // above zero, as only its length ends the loop.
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
    // The rest of the path keeps its leading slash, so src is given without one at its end: from
    // /a/dvd to /b/out, /a/dvd/VIDEO_TS/X.IFO goes to /b/out/VIDEO_TS/X.IFO.
    const QString to = dst + from.mid(src.size());
    // QFile::copy() does not overwrite, so a file already at the target ends the copy with false,
    // and what was copied before stays.
    if (it.fileInfo().isDir() ? !QDir().mkpath(to) : !QFile::copy(from, to)) return false;
  }
  return true;
}

}  // namespace dvdtest
