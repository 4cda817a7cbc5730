#include "Paths.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

namespace platform {
namespace {

QString envPath(const char* name) {
  const QString v = qEnvironmentVariable(name);
  // XDG requires absolute paths; relative ones are ignored.
  if (v.isEmpty() || !QDir::isAbsolutePath(v)) return {};
  return QDir::cleanPath(v);
}

QString xdgOr(const char* name, const QString& fallbackUnderHome) {
  const QString v = envPath(name);
  if (!v.isEmpty()) return v;
  return QDir::cleanPath(Paths::home() + QLatin1Char('/') + fallbackUnderHome);
}

// Reads a folder from $XDG_CONFIG_HOME/user-dirs.dirs (XDG_VIDEOS_DIR="$HOME/Videos").
QString userDir(const char* key, const QString& fallback) {
  const QString fromEnv = envPath(key);
  if (!fromEnv.isEmpty()) return fromEnv;
  QFile f(Paths::preferences() + QStringLiteral("/user-dirs.dirs"));
  if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&f);
    const QString prefix = QLatin1String(key) + QLatin1Char('=');
    while (!in.atEnd()) {
      QString line = in.readLine().trimmed();
      if (!line.startsWith(prefix)) continue;
      QString value = line.mid(prefix.size()).trimmed();
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
          value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (value.startsWith(QStringLiteral("$HOME"))) value = Paths::home() + value.mid(5);
      if (QDir::isAbsolutePath(value)) {
        // A user-dirs entry equal to $HOME means "disabled"; fall back then.
        if (QDir::cleanPath(value) != Paths::home()) return QDir::cleanPath(value);
      }
      break;
    }
  }
  return QDir::cleanPath(Paths::home() + QLatin1Char('/') + fallback);
}

// Whether a value of TMPDIR can be used: an absolute path naming an existing
// folder (a link to one counts).
bool namesTemporaryFolder(const QByteArray& value) {
  struct stat st {};
  return value.startsWith('/') && ::stat(value.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder a record file names, when it is still a private folder of ours
// in the temporary folder; empty otherwise.
QString readRecordedFolder(const QString& record) {
  QFile file(record);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QString folder = QFile::decodeName(file.read(4096).trimmed());
  const QString prefix =
      Paths::temporary() + QStringLiteral("/razodev-runtime-%1-").arg(::getuid());
  if (!folder.startsWith(prefix) || folder.size() == prefix.size() ||
      folder.indexOf(QLatin1Char('/'), prefix.size()) >= 0)
    return {};
  return Paths::makePrivateFolder(folder, false) ? folder : QString();
}

// Records the folder unless a record is there already (or, with replace,
// over a stale one); true when the record names the folder afterwards.
bool recordFolder(const QString& record, const QString& folder, bool replace) {
  QDir().mkpath(QFileInfo(record).path());
  const QString temp = record + QStringLiteral(".%1").arg(::getpid());
  QFile file(temp);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray text = QFile::encodeName(folder) + '\n';
  const bool written = file.write(text) == text.size() && file.flush();
  file.close();
  const QByteArray from = QFile::encodeName(temp);
  const QByteArray to = QFile::encodeName(record);
  // link() never replaces: of two processes that record at once, one wins
  // and the other takes the winner's folder.
  bool placed = written && ::link(from.constData(), to.constData()) == 0;
  if (!placed && written && replace && readRecordedFolder(record).isEmpty())
    placed = ::rename(from.constData(), to.constData()) == 0;
  ::unlink(from.constData());
  return placed && readRecordedFolder(record) == folder;
}

// An exclusive lock on a file for as long as it lives; none when the file
// cannot be opened (the caller goes on without it).
class FileLock {
 public:
  explicit FileLock(const QString& path) {
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                 0600);
    if (fd_ < 0) return;
    int rc;
    while ((rc = ::flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

QString Paths::home() {
  const QString h = envPath("HOME");
  return h.isEmpty() ? QDir::homePath() : h;
}

QString Paths::applicationSupport() {
  return xdgOr("XDG_DATA_HOME", QStringLiteral(".local/share"));
}
QString Paths::logs() { return xdgOr("XDG_STATE_HOME", QStringLiteral(".local/state")); }
QString Paths::state() { return xdgOr("XDG_STATE_HOME", QStringLiteral(".local/state")); }
QString Paths::preferences() { return xdgOr("XDG_CONFIG_HOME", QStringLiteral(".config")); }
QString Paths::caches() { return xdgOr("XDG_CACHE_HOME", QStringLiteral(".cache")); }
QString Paths::movies() { return userDir("XDG_VIDEOS_DIR", QStringLiteral("Videos")); }
QString Paths::music() { return userDir("XDG_MUSIC_DIR", QStringLiteral("Music")); }
QString Paths::pictures() { return userDir("XDG_PICTURES_DIR", QStringLiteral("Pictures")); }
QString Paths::downloads() { return userDir("XDG_DOWNLOAD_DIR", QStringLiteral("Downloads")); }
QString Paths::desktop() { return userDir("XDG_DESKTOP_DIR", QStringLiteral("Desktop")); }
QString Paths::documents() { return userDir("XDG_DOCUMENTS_DIR", QStringLiteral("Documents")); }

QString Paths::temporary() {
  const QByteArray t = qgetenv("TMPDIR");
  return namesTemporaryFolder(t) ? QDir::cleanPath(QFile::decodeName(t)) : QStringLiteral("/tmp");
}

bool Paths::settleTemporaryFolder() {
  if (!qEnvironmentVariableIsSet("TMPDIR")) return false;
  const QByteArray t = qgetenv("TMPDIR");
  if (namesTemporaryFolder(t)) return false;
  qunsetenv("TMPDIR");
  if (!t.isEmpty())
    qWarning("TMPDIR (%s) names no existing folder by its full path: the temporary folder is /tmp",
             t.constData());
  return true;
}

QString Paths::runtime() {
  const QString r = envPath("XDG_RUNTIME_DIR");
  if (!r.isEmpty()) return r;
  // The shared temporary folder is open to every user: the folder is only
  // taken when it is a real folder of this user's, private to it. Whoever
  // came first under the fixed name (another user, a link, a file) makes us
  // use a fresh private folder instead, recorded in the user's own state
  // folder so that the helper and its clients all find the same one.
  const QString fixed = temporary() + QStringLiteral("/razodev-runtime-%1").arg(::getuid());
  if (makePrivateFolder(fixed, true)) return fixed;
  const QString record = state() + QStringLiteral("/razodev/runtime-folder");
  if (const QString recorded = readRecordedFolder(record); !recorded.isEmpty()) return recorded;
  QDir().mkpath(QFileInfo(record).path());
  {
    // A missing or stale record is replaced by one process at a time. Two
    // that found it stale together would otherwise each put their own folder
    // in its place, one after the other, and keep using different folders.
    const FileLock lock(record + QStringLiteral(".lock"));
    for (int attempt = 0; attempt < 3; ++attempt) {
      const QString recorded = readRecordedFolder(record);
      if (!recorded.isEmpty()) return recorded;
      QByteArray made = QFile::encodeName(fixed + QStringLiteral("-XXXXXX"));
      if (!::mkdtemp(made.data())) break;
      const QString fresh = QFile::decodeName(made);
      if (recordFolder(record, fresh, attempt > 0)) return fresh;
      // Another process recorded its own folder meanwhile: use that one.
      ::rmdir(made.constData());
    }
  }
  // No private folder in the temporary folder: one in the user's home.
  const QString own = state() + QStringLiteral("/razodev/runtime");
  QDir().mkpath(QFileInfo(own).path());
  makePrivateFolder(own, true);
  return own;
}

bool Paths::makePrivateFolder(const QString& path, bool create) {
  const QByteArray name = QFile::encodeName(path);
  if (create && ::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) return false;
  const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool ours = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                    ((st.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  return ours;
}

QString Paths::expandTilde(const QString& path) {
  if (path == QLatin1String("~")) return home();
  if (path.startsWith(QStringLiteral("~/"))) return home() + path.mid(1);
  return path;
}

QString Paths::fromHomeRelative(const QString& macPath) {
  QString rel = macPath;
  const QString h = home();
  if (rel.startsWith(QStringLiteral("~/")))
    rel = rel.mid(2);
  else if (rel == h || rel.startsWith(h + QLatin1Char('/')))
    rel = rel.mid(h.size());
  while (rel.startsWith(QLatin1Char('/'))) rel.remove(0, 1);

  struct Mapping {
    const char* prefix;
    QString (*folder)();
  };
  static const Mapping kMappings[] = {
      {"Library/Application Support", &Paths::applicationSupport},
      {"Library/Logs", &Paths::logs},
      {"Library/Preferences", &Paths::preferences},
      {"Library/Caches", &Paths::caches},
      {"Movies", &Paths::movies},
      {"Music", &Paths::music},
      {"Pictures", &Paths::pictures},
      {"Downloads", &Paths::downloads},
      {"Desktop", &Paths::desktop},
      {"Documents", &Paths::documents},
  };
  for (const Mapping& m : kMappings) {
    const QString prefix = QLatin1String(m.prefix);
    if (rel == prefix) return m.folder();
    if (rel.startsWith(prefix + QLatin1Char('/'))) return m.folder() + rel.mid(prefix.size());
  }
  return rel.isEmpty() ? h : h + QLatin1Char('/') + rel;
}

}  // namespace platform
