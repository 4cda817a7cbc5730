#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <unistd.h>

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
      if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
      if (value.startsWith(QStringLiteral("$HOME")))
        value = Paths::home() + value.mid(5);
      if (QDir::isAbsolutePath(value)) {
        // A user-dirs entry equal to $HOME means "disabled"; fall back then.
        if (QDir::cleanPath(value) != Paths::home()) return QDir::cleanPath(value);
      }
      break;
    }
  }
  return QDir::cleanPath(Paths::home() + QLatin1Char('/') + fallback);
}

}  // namespace

QString Paths::home() {
  const QString h = envPath("HOME");
  return h.isEmpty() ? QDir::homePath() : h;
}

QString Paths::applicationSupport() { return xdgOr("XDG_DATA_HOME", QStringLiteral(".local/share")); }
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
  const QString t = envPath("TMPDIR");
  return t.isEmpty() ? QStringLiteral("/tmp") : t;
}

QString Paths::runtime() {
  const QString r = envPath("XDG_RUNTIME_DIR");
  if (!r.isEmpty()) return r;
  const QString dir = temporary() + QStringLiteral("/razodev-runtime-%1").arg(::getuid());
  QDir().mkpath(dir);
  QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return dir;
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
