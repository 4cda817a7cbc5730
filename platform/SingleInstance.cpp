#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <cerrno>

#include "Paths.h"

namespace platform {

namespace {

// Longest socket path a sockaddr_un holds, with room for the terminator.
constexpr int kMaxSocketPath = 100;
// A connected client that sends nothing for this long is dropped.
constexpr int kServerReadTimeoutMs = 10000;
// A lock file younger than this may belong to a process that is taking the
// lock right now and has not written its details yet.
constexpr qint64 kFreshLockMs = 2000;

QString sanitizedName(const QString& key, bool shortForm) {
  const QByteArray hash =
      QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  if (shortForm) return QStringLiteral("si-") + QString::fromLatin1(hash);
  QString name;
  name.reserve(key.size());
  bool changed = false;
  for (const QChar c : key) {
    const bool ok = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                    (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                    (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.') ||
                    c == QLatin1Char('-') || c == QLatin1Char('_');
    name += ok ? c : QLatin1Char('_');
    changed = changed || !ok;
  }
  if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
    name.prepend(QLatin1Char('x'));
    changed = true;
  }
  // Different keys must not share a name after the replacement above.
  if (changed || name.size() > 64)
    name = name.left(40) + QLatin1Char('-') + QString::fromLatin1(hash);
  return name;
}

QByteArray frame(const QByteArray& payload) {
  QByteArray out(4, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(payload.size()), out.data());
  out += payload;
  return out;
}

// Takes one complete frame off the front of buffer. Returns 1 when one was
// taken, 0 when more bytes are needed, -1 when the announced size is too big.
int takeFrame(QByteArray& buffer, QByteArray* payload) {
  if (buffer.size() < 4) return 0;
  const quint32 size = qFromBigEndian<quint32>(buffer.constData());
  if (size > quint32(SingleInstance::kMaxMessageSize)) return -1;
  if (buffer.size() < qsizetype(4 + size)) return 0;
  *payload = buffer.mid(4, size);
  buffer.remove(0, 4 + size);
  return 1;
}

// The user id of the process at the other end of a local socket, or -1.
qint64 peerUid(qintptr fd) {
  if (fd < 0) return -1;
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
  return qint64(cred.uid);
}

QByteArray replyJson(bool ack, const QString& error = QString()) {
  QJsonObject o;
  o.insert(QStringLiteral("ack"), ack);
  if (!error.isEmpty()) o.insert(QStringLiteral("error"), error);
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A file changed this recently may belong to a process that is taking the
// lock right now: it creates the file first and locks it next.
bool isFresh(const struct stat& st) {
  const qint64 modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
  return qAbs(QDateTime::currentMSecsSinceEpoch() - modifiedMs) < kFreshLockMs;
}

// Whether the lock file at path is held, found without taking it. The
// holder keeps an exclusive native lock (flock) on its file for as long as
// it lives, wherever it runs (in another PID namespace too); the kernel
// drops it when the process ends, however it ends. A shared lock is refused
// exactly while someone holds it (and is held here for an instant only). A
// free file counts as held while it is fresh, whatever number it names: its
// maker may be about to lock it. A missing file is not held; one we may not
// open is taken for held.
bool lockFileHeld(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno != ENOENT && errno != ENOTDIR;
  const bool granted = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  const int lockErrno = errno;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (granted) ::flock(fd, LOCK_UN);
  ::close(fd);
  if (!granted) return lockErrno == EWOULDBLOCK || lockErrno == EINTR;
  return !stated || isFresh(st);
}

// The device of the file system a file open at fd lies on, as the kernel's
// tables name it (the mount table's "major:minor"): on some file systems
// (btrfs subvolumes) stat gives another number than these tables. -1 when
// it cannot be told.
dev_t tableDevice(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
    return dev_t(-1);
  QFile mounts(QStringLiteral("/proc/self/mountinfo"));
  if (!mounts.open(QIODevice::ReadOnly)) return dev_t(-1);
  // "<mount id> <parent id> <major>:<minor> <root> <mount point> ..."
  const QByteArray id = QByteArray::number(quint64(sx.stx_mnt_id)) + ' ';
  for (const QByteArray& line : mounts.readAll().split('\n')) {
    if (!line.startsWith(id)) continue;
    const QList<QByteArray> device = line.split(' ').value(2).split(':');
    bool majorOk = false, minorOk = false;
    const uint major = device.value(0).toUInt(&majorOk), minor = device.value(1).toUInt(&minorOk);
    return device.size() == 2 && majorOk && minorOk ? makedev(major, minor) : dev_t(-1);
  }
  return dev_t(-1);
}

// The process that holds the exclusive native lock on the file open at fd,
// from the kernel's table of locks: its number as seen from the PID
// namespace of this /proc, wherever it runs. 0 when the table lists none,
// which it does not for a holder that cannot be seen from here.
qint64 exclusiveLockHolder(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  const dev_t devices[] = {st.st_dev, tableDevice(fd)};
  QFile table(QStringLiteral("/proc/locks"));
  if (!table.open(QIODevice::ReadOnly)) return 0;
  // "<n>: FLOCK ADVISORY WRITE <pid> <major>:<minor>:<inode> <start> <end>",
  // device numbers in hex; a process waiting for a lock is listed with "->"
  // after the number. Only flock locks: those are what holding means here.
  for (const QByteArray& line : table.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() < 6 || fields[1] != "FLOCK" || fields[3] != "WRITE") continue;
    const QList<QByteArray> file = fields[5].split(':');
    if (file.size() != 3) continue;
    bool ok[4] = {};
    const qint64 pid = fields[4].toLongLong(&ok[0]);
    const uint major = file[0].toUInt(&ok[1], 16), minor = file[1].toUInt(&ok[2], 16);
    const qulonglong inode = file[2].toULongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || pid <= 0 || inode != qulonglong(st.st_ino))
      continue;
    const dev_t device = makedev(major, minor);
    if (device == devices[0] || device == devices[1]) return pid;
  }
  return 0;
}

// Removes a lock file that nobody holds and that is not fresh: one left
// behind by a process that died, whatever number it names (QLockFile judges
// an owner by that number, which may name another process by now, or
// nothing here for an owner in another PID namespace), or one half written
// by a process that died while taking the lock. A live owner holds a native
// lock on its file, which removeStaleLockFile() respects too.
bool removeLeftoverLock(QLockFile& lock, const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return true;  // gone: try again
  if (lockFileHeld(path)) return false;
  if (!lock.removeStaleLockFile()) return false;
  qWarning("SingleInstance: removed the lock file %s left behind", qPrintable(path));
  return true;
}

}  // namespace

struct SingleInstance::Impl {
  QString key;
  QString lockPath;
  QString socketPath;
  std::unique_ptr<QLockFile> lock;
  QLocalServer* server = nullptr;
  QString lastError;
  bool heldElsewhere = false;
};

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), d(new Impl) {
  d->key = std::move(key);
  const QString dir = Paths::runtime();
  QString name = sanitizedName(d->key, false);
  if (QFile::encodeName(dir + QLatin1Char('/') + name + QStringLiteral(".sock")).size() >
      kMaxSocketPath)
    name = sanitizedName(d->key, true);
  d->lockPath = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
  d->socketPath = dir + QLatin1Char('/') + name + QStringLiteral(".sock");
}

SingleInstance::~SingleInstance() {
  if (d->server) {
    d->server->close();
    delete d->server;
    d->server = nullptr;
  }
  // The lock goes last: a new primary may take over only once our socket is gone.
  d->lock.reset();
}

QString SingleInstance::keyForIdentifier(const QString& bundleIdentifier) {
  return bundleIdentifier + QStringLiteral("-%1").arg(::getuid());
}

bool SingleInstance::isHeldByLiveProcess(const QString& key) {
  return lockFileHeld(SingleInstance(key).lockFilePath());
}

qint64 SingleInstance::holderPid(const QString& key) {
  const QString path = SingleInstance(key).lockFilePath();
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  // A free lock has no holder, whatever its file says. The number the
  // holder wrote into the file is its number in its own PID namespace; the
  // kernel's table gives the one it has here. Looked up while the file is
  // open, so that its inode names no other file meanwhile.
  const bool granted = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  if (granted) ::flock(fd, LOCK_UN);
  const qint64 pid = granted ? 0 : exclusiveLockHolder(fd);
  ::close(fd);
  return pid;
}

QString SingleInstance::key() const { return d->key; }
QString SingleInstance::lockFilePath() const { return d->lockPath; }
QString SingleInstance::serverPath() const { return d->socketPath; }
bool SingleInstance::isPrimary() const { return d->lock && d->lock->isLocked(); }
bool SingleInstance::anotherInstanceRuns() const { return d->heldElsewhere; }
QString SingleInstance::lastError() const { return d->lastError; }

bool SingleInstance::tryBecomePrimary() {
  if (isPrimary()) return true;
  d->lastError.clear();
  d->heldElsewhere = false;

  const QString dir = QFileInfo(d->lockPath).absolutePath();
  if (!QDir().mkpath(dir)) {
    d->lastError = QStringLiteral("Cannot create the folder %1.").arg(dir);
    qWarning("SingleInstance: %s", qPrintable(d->lastError));
    return false;
  }

  auto lock = std::make_unique<QLockFile>(d->lockPath);
  // Held for the life of the process: only a dead owner makes a lock stale,
  // never its age.
  lock->setStaleLockTime(0);
  bool locked = lock->tryLock(0);
  if (!locked && lock->error() == QLockFile::LockFailedError &&
      removeLeftoverLock(*lock, d->lockPath))
    locked = lock->tryLock(0);
  if (!locked) {
    // Only a lock that another live process holds means another copy runs.
    if (lock->error() == QLockFile::LockFailedError) {
      d->heldElsewhere = true;
    } else {
      d->lastError = QStringLiteral("Cannot create the lock file %1.").arg(d->lockPath);
      qWarning("SingleInstance: %s", qPrintable(d->lastError));
    }
    return false;
  }
  d->lock = std::move(lock);

  // We own the lock, so a socket file still lying there belongs to a
  // primary that died; clear it before listening.
  QLocalServer::removeServer(d->socketPath);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(d->socketPath)) {
    // Still the only instance (the lock says so), but others cannot hand
    // their arguments over; they will report that after their timeout.
    d->lastError =
        QStringLiteral("Cannot listen on %1: %2").arg(d->socketPath, server->errorString());
    qWarning("SingleInstance: %s", qPrintable(d->lastError));
    delete server;
    return true;
  }
  d->server = server;
  connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
  return true;
}

void SingleInstance::onNewConnection() {
  while (QLocalSocket* socket = d->server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (peerUid(socket->socketDescriptor()) != qint64(::getuid())) {
      qWarning("SingleInstance: refused a connection from another user");
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [socket] {
      qWarning("SingleInstance: dropped a connection that sent no complete message");
      socket->abort();
      socket->deleteLater();
    });
    timer->start(kServerReadTimeoutMs);

    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    auto handle = [this, socket, buffer, done, timer] {
      if (*done) {
        socket->readAll();
        return;
      }
      buffer->append(socket->readAll());
      QByteArray payload;
      const int got = takeFrame(*buffer, &payload);
      if (got == 0) return;
      *done = true;
      timer->stop();
      QStringList args;
      QString error;
      if (got < 0) {
        error = QStringLiteral("message too large");
      } else {
        QJsonParseError pe{};
        const QJsonDocument doc = QJsonDocument::fromJson(payload, &pe);
        if (pe.error != QJsonParseError::NoError || !doc.isArray()) {
          error = QStringLiteral("malformed message");
        } else {
          for (const QJsonValue& v : doc.array()) {
            if (!v.isString()) {
              error = QStringLiteral("malformed message");
              break;
            }
            args.append(v.toString());
          }
        }
      }
      socket->write(frame(replyJson(error.isEmpty(), error)));
      socket->flush();
      socket->disconnectFromServer();
      if (!error.isEmpty()) {
        qWarning("SingleInstance: %s from another instance", qPrintable(error));
        return;
      }
      // Emitted from the event loop, not from inside the socket's slot, so a
      // receiver may do anything (even delete this object).
      QPointer<SingleInstance> self(this);
      QMetaObject::invokeMethod(
          this,
          [self, args] {
            if (self) emit self->messageReceived(args);
          },
          Qt::QueuedConnection);
    };
    connect(socket, &QLocalSocket::readyRead, socket, handle);
    if (socket->bytesAvailable() > 0) handle();
  }
}

bool SingleInstance::sendToPrimary(const QStringList& args, int timeoutMs, QString* error) {
  auto fail = [&](const QString& message) {
    d->lastError = message;
    if (error) *error = message;
    return false;
  };
  // Is some live process holding the lock (or taking it right now)?
  auto lockHeld = [this]() { return lockFileHeld(d->lockPath); };

  QJsonArray array;
  for (const QString& a : args) array.append(a);
  const QByteArray payload = QJsonDocument(array).toJson(QJsonDocument::Compact);
  if (payload.size() > kMaxMessageSize)
    return fail(QStringLiteral("The arguments are too long to hand over."));

  QDeadlineTimer deadline(qMax(timeoutMs, 0));
  QLocalSocket socket;
  for (;;) {
    socket.connectToServer(d->socketPath);
    if (socket.waitForConnected(int(qBound(qint64(1), deadline.remainingTime(), qint64(1000)))))
      break;
    const QString why = socket.errorString();
    socket.abort();
    if (!lockHeld()) return fail(QStringLiteral("No running instance was found."));
    if (deadline.hasExpired())
      return fail(QStringLiteral("The running instance does not answer (%1).").arg(why));
    QThread::msleep(50);
  }

  if (peerUid(socket.socketDescriptor()) != qint64(::getuid()))
    return fail(QStringLiteral("The instance socket belongs to another user."));

  socket.write(frame(payload));
  while (socket.bytesToWrite() > 0) {
    if (deadline.hasExpired() ||
        !socket.waitForBytesWritten(int(qMax(qint64(1), deadline.remainingTime()))))
      return fail(
          QStringLiteral("The arguments could not be handed over: %1").arg(socket.errorString()));
  }

  QByteArray buffer;
  QByteArray reply;
  for (;;) {
    buffer.append(socket.readAll());
    const int got = takeFrame(buffer, &reply);
    if (got > 0) break;
    if (got < 0) return fail(QStringLiteral("The running instance sent an invalid reply."));
    if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
      return fail(QStringLiteral("The running instance closed the connection without an answer."));
    if (deadline.hasExpired())
      return fail(QStringLiteral("The running instance did not acknowledge the arguments."));
    socket.waitForReadyRead(int(qMax(qint64(1), deadline.remainingTime())));
  }
  socket.disconnectFromServer();

  const QJsonObject o = QJsonDocument::fromJson(reply).object();
  if (!o.value(QStringLiteral("ack")).toBool()) {
    const QString why = o.value(QStringLiteral("error")).toString();
    return fail(QStringLiteral("The running instance refused the arguments (%1).")
                    .arg(why.isEmpty() ? QStringLiteral("no reason given") : why));
  }
  d->lastError.clear();
  return true;
}

}  // namespace platform
