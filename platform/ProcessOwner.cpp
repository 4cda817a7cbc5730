#include "ProcessOwner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QSysInfo>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "HeldFile.h"
#include "Paths.h"

namespace platform {
namespace {

QByteArray readSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.read(4096);
}

QString bootId() {
  static const QString id = QString::fromLatin1(
      readSmallFile(QStringLiteral("/proc/sys/kernel/random/boot_id")).trimmed());
  return id;
}

// Which machine this is (as DVDCopyJournal names it): /etc/machine-id, or
// the host name where there is none.
QString machineId() {
  static const QString id = [] {
    for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      const QByteArray text = readSmallFile(QString::fromLatin1(file)).trimmed();
      if (!text.isEmpty()) return QString::fromLatin1(text);
    }
    return QStringLiteral("host:") + QSysInfo::machineHostName();
  }();
  return id;
}

// What a life file holds: the boot and the machine of its process, one a
// line. A free lock tells that its process has ended only where the lock
// would be seen held: under the same kernel (the same boot, whatever
// container or namespace), not always from another machine that shares
// the folder over the network.
QByteArray lifeText() { return bootId().toLatin1() + '\n' + machineId().toUtf8() + '\n'; }

bool endedHere(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  if (lines.size() < 2 || lines[0].isEmpty()) return false;
  if (lines[0] == bootId().toLatin1()) return true;
  return lines[1] == machineId().toUtf8();  // an earlier boot of this machine
}

// A token names a file in the lives folder: letters and digits only, so
// that no entry names a path elsewhere.
bool isToken(const QString& token) {
  if (token.size() < 16 || token.size() > 64) return false;
  for (const QChar c : token)
    if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')))) return false;
  return true;
}

QString lifePath(const QString& folder, const QString& token) {
  return folder + QLatin1Char('/') + token + QStringLiteral(".life");
}

// Makes this process's life lock in `folder`: a file made under a name the
// sweep never looks at ("<token>.life.new"), locked, written, then shown under
// its own ("<token>.life"); the rename keeps the file and so its lock. Its
// descriptor stays open (and the lock held) until the process ends; it is
// closed on exec, so a program this one starts does not hold it. Empty
// when no lock could be made. Called under lifeToken()'s mutex.
QString makeLifeLock(const QString& folder) {
  if (!QDir().mkpath(folder)) return {};
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  QRandomGenerator* random = QRandomGenerator::system();
  const QString token = QStringLiteral("%1%2")
                            .arg(random->generate64(), 16, 16, QLatin1Char('0'))
                            .arg(random->generate64(), 16, 16, QLatin1Char('0'));
  const QByteArray text = lifeText();
  HeldFile held = HeldFile::create(lifePath(folder, token), O_RDWR, 0600, [&](int fd) {
    return ::write(fd, text.constData(), size_t(text.size())) == text.size();
  });
  if (!held.isHeld()) return {};
  static auto* kept = new std::vector<HeldFile>;  // never destroyed: held till the end
  kept->push_back(std::move(held));
  return token;
}

// This process's life token in `folder`, made on first use there when
// `make` (a process whose state folder changes, as a test's may, holds one
// lock per folder); empty when there is none.
QString lifeToken(const QString& folder, bool make) {
  static std::mutex* mutex = new std::mutex;
  static auto* tokens = new std::map<QString, QString>;  // folder -> token; never destroyed
  std::lock_guard<std::mutex> lock(*mutex);
  auto it = tokens->find(folder);
  if (it == tokens->end() && make) it = tokens->emplace(folder, makeLifeLock(folder)).first;
  return it != tokens->end() ? it->second : QString();
}

// Whether the life file at `path` is held by its process. Missing (or not
// a regular file: no life file of a running process) means ended; a file
// that cannot be opened or locked for another reason counts as held, as
// what cannot be told must not cost a running process its files.
bool lifeHeld(const QString& path) {
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool cannotTell = st.st_mode == 0;  // fstat did not answer
    ::close(fd);
    return cannotTell;
  }
  int r;
  while ((r = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && errno == EINTR) {
  }
  ::close(fd);  // releases a lock taken
  return r != 0;
}

}  // namespace

ProcessOwner ProcessOwner::ofProcess(qint64 pid) {
  ProcessOwner o;
  o.pid = pid;
  o.boot = bootId();
  const QByteArray stat = readSmallFile(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return o;
  // After "pid (name) ": the state is field 3, the start time field 22.
  const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
  if (fields.size() < 20) return o;
  const char state = fields[0].isEmpty() ? '?' : fields[0].at(0);
  if (state == 'Z' || state == 'X') return o;  // ended, not yet reaped
  bool ok = false;
  const qint64 started = fields[19].toLongLong(&ok);
  if (ok) o.started = started;
  return o;
}

ProcessOwner ProcessOwner::current() {
  ProcessOwner o = ofProcess(::getpid());
  o.life = lifeToken(livesFolder(), true);
  return o;
}

bool ProcessOwner::isAlive() const {
  // Held wherever its process runs; the number may name another process.
  if (!life.isEmpty()) return lifeHeld(lifePath(livesFolder(), life));
  if (pid <= 0 || started < 0) return false;
  if (boot != bootId()) return false;  // listed before the last boot
  return ofProcess(pid).started == started;
}

bool ProcessOwner::isThisProcess() const {
  const QString mine = lifeToken(livesFolder(), false);
  if (!life.isEmpty()) return life == mine;
  // Every entry of a process that holds a token names it.
  return mine.isEmpty() && pid == ::getpid();
}

void ProcessOwner::writeTo(QVariantMap& entry) const {
  entry.insert(QStringLiteral("pid"), pid);
  entry.insert(QStringLiteral("started"), started);
  entry.insert(QStringLiteral("boot"), boot);
  if (!life.isEmpty()) entry.insert(QStringLiteral("life"), life);
}

ProcessOwner ProcessOwner::readFrom(const QVariantMap& entry) {
  ProcessOwner o;
  o.pid = entry.value(QStringLiteral("pid")).toLongLong();
  o.started = entry.value(QStringLiteral("started"), -1).toLongLong();
  o.boot = entry.value(QStringLiteral("boot")).toString();
  // A token that names no file of the lives folder is none.
  if (const QString life = entry.value(QStringLiteral("life")).toString(); isToken(life))
    o.life = life;
  return o;
}

QString ProcessOwner::livesFolder() { return Paths::state() + QStringLiteral("/razodev/lives"); }

int ProcessOwner::removeEndedLives() {
  const QString folder = livesFolder();
  int removed = 0;
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.life")},
                                                    QDir::Files | QDir::Hidden | QDir::System)) {
    // Taken: its process has ended, where it ran under this kernel. Held
    // while the file goes.
    const HeldFile held = HeldFile::takeIfFree(folder + QLatin1Char('/') + name);
    if (!held.isHeld()) continue;
    QByteArray text(4096, '\0');
    const ssize_t got = ::pread(held.fd(), text.data(), size_t(text.size()), 0);
    text.truncate(qMax<ssize_t>(got, 0));
    if (endedHere(text) && ::unlink(QFile::encodeName(held.path()).constData()) == 0) ++removed;
  }
  return removed;
}

FileLock::FileLock(const QString& path) {
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ >= 0)
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
