/*
 * Requests to open or show something are checked here, turned into absolute file URLs where they
 * name a path, and passed to the opener installed at that moment. The opener is the one piece of
 * shared state: each request takes its own shared pointer to it under a mutex and calls it with
 * that mutex released. Trash requests go to Trash instead, and the search for applications reads
 * just the environment and the file system. Failure is reported as false or an empty result.
 */
#include "Workspace.h"

#include "Trash.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QtDebug>

namespace platform {
namespace {

// Held while g_opener is copied or replaced, not while an opener runs, so a slow request does not
// hold up other callers.
QMutex g_openerMutex;
// Null stands for the system opener, see opener().
std::shared_ptr<Workspace::Opener> g_opener;

// Built on first use; C++ makes the initialisation of a local static thread-safe, and later calls
// share the one instance.
std::shared_ptr<Workspace::Opener> systemOpener() {
  static const std::shared_ptr<Workspace::Opener> s = std::make_shared<Workspace::SystemOpener>();
  return s;
}

// A relative value counts as unset, as the XDG rules ask. cleanPath drops a trailing slash, so
// "/data/" comes back as "/data" and callers can append "/applications" directly.
QString envFolder(const char* name, const QString& fallback) {
  const QString v = qEnvironmentVariable(name);
  return (v.isEmpty() || !QDir::isAbsolutePath(v)) ? fallback : QDir::cleanPath(v);
}

// The desktop-file id of a file below an applications folder: the relative
// path with "/" replaced by "-".
QString desktopFileId(const QString& folder, const QString& filePath) {
  // Below /usr/share/applications, the file kde/term.desktop gets the id "kde-term.desktop".
  QString rel = QDir(folder).relativeFilePath(filePath);
  rel.replace(QLatin1Char('/'), QLatin1Char('-'));
  return rel;
}

}  // namespace

// --- SystemOpener -----------------------------------------------------------

bool Workspace::SystemOpener::openUrl(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  // The cast also gives null when there is no application object at all, so that case takes the
  // xdg-open path too.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    return QDesktopServices::openUrl(url);
  }
  // Without a GUI application the desktop services are not available; hand
  // the address to the desktop's opener directly.
  const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (opener.isEmpty()) return false;
  // True means the process was started. It runs detached, so whether it managed to open the
  // address is not known here.
  return QProcess::startDetached(opener, {url.toString(QUrl::FullyEncoded)});
}

bool Workspace::SystemOpener::showItems(const QList<QUrl>& items) {
  if (items.isEmpty()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QStringList uris;
  for (const QUrl& u : items) uris << u.toString(QUrl::FullyEncoded);
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // ShowItems takes a list of URIs and a startup id; both arguments must be present for the call
  // to match its signature.
  call << uris << QString();
  // Blocks the calling thread for up to 5000 ms.
  const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
  // A timeout or an absent service also arrives as an error message, so it ends in false and lets
  // revealFiles fall back to the folder.
  if (reply.type() != QDBusMessage::ReplyMessage) {
    qInfo("Workspace: file manager did not show the items: %s", qPrintable(reply.errorMessage()));
    return false;
  }
  return true;
}

// --- RecordingOpener --------------------------------------------------------

bool Workspace::RecordingOpener::openUrl(const QUrl& url) {
  QMutexLocker lock(&mutex_);
  // Recorded whatever the configured result is, so a refused request shows up in openedUrls() too.
  opened_ << url;
  return openResult_;
}

bool Workspace::RecordingOpener::showItems(const QList<QUrl>& items) {
  QMutexLocker lock(&mutex_);
  shown_ << items;
  return showItemsResult_;
}

QList<QUrl> Workspace::RecordingOpener::openedUrls() const {
  QMutexLocker lock(&mutex_);
  return opened_;
}

QList<QList<QUrl>> Workspace::RecordingOpener::shownItems() const {
  QMutexLocker lock(&mutex_);
  return shown_;
}

void Workspace::RecordingOpener::clear() {
  QMutexLocker lock(&mutex_);
  // The configured results stay as they are; just the records go.
  opened_.clear();
  shown_.clear();
}

void Workspace::RecordingOpener::setOpenResult(bool ok) {
  QMutexLocker lock(&mutex_);
  openResult_ = ok;
}

void Workspace::RecordingOpener::setShowItemsResult(bool ok) {
  QMutexLocker lock(&mutex_);
  showItemsResult_ = ok;
}

// --- Workspace --------------------------------------------------------------

void Workspace::setOpener(std::shared_ptr<Opener> opener) {
  QMutexLocker lock(&g_openerMutex);
  g_opener = std::move(opener);
}

std::shared_ptr<Workspace::Opener> Workspace::opener() {
  QMutexLocker lock(&g_openerMutex);
  // The caller shares ownership, so a request under way keeps its opener alive when setOpener()
  // replaces it.
  return g_opener ? g_opener : systemOpener();
}

bool Workspace::openURL(const QUrl& url) {
  if (!url.isValid() || url.isEmpty()) return false;
  return opener()->openUrl(url);
}

bool Workspace::openFile(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  // exists() follows links, so a link whose target is gone is refused.
  if (!fi.exists()) return false;
  // A relative path is resolved against the current folder, since a file URL needs an absolute
  // one.
  return opener()->openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool Workspace::openFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QFileInfo fi(path);
  if (!fi.isDir()) return false;
  return opener()->openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

// Paths that are empty or missing are skipped, and the rest still shown: "", "/a/x", "/gone",
// "/b/y" gives the items /a/x and /b/y with /a as the fallback folder.
bool Workspace::revealFiles(const QStringList& paths) {
  QList<QUrl> items;
  QString firstFolder;
  for (const QString& p : paths) {
    if (p.isEmpty()) continue;
    const QFileInfo fi(p);
    // exists() is false for a link with a missing target, but the link itself can still be shown
    // in its folder.
    if (!fi.exists() && !fi.isSymLink()) continue;
    items << QUrl::fromLocalFile(fi.absoluteFilePath());
    if (firstFolder.isEmpty()) firstFolder = fi.absolutePath();
  }
  if (items.isEmpty()) return false;
  // Fetched once so that the request and its fallback go to the same opener even if another thread
  // installs a new one in between.
  const std::shared_ptr<Opener> o = opener();
  if (o->showItems(items)) return true;
  return o->openUrl(QUrl::fromLocalFile(firstFolder));
}

bool Workspace::moveToTrash(const QString& path, QString* trashedPath, QString* error) {
  return Trash::moveToTrash(path, trashedPath, error);
}

// With HOME=/home/u and no XDG variables set, the result is /home/u/.local/share/applications,
// /usr/local/share/applications, /usr/share/applications. The folders need not exist.
QStringList Workspace::applicationFolders() {
  QStringList folders;
  const QString home = envFolder("HOME", QDir::homePath());
  folders << envFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share")) +
                 QStringLiteral("/applications");
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const QString& d : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    if (!QDir::isAbsolutePath(d)) continue;
    const QString f = QDir::cleanPath(d) + QStringLiteral("/applications");
    // A repeated folder keeps its first, more important place.
    if (!folders.contains(f)) folders << f;
  }
  return folders;
}

QString Workspace::findApplication(const QString& name) {
  const QString wanted = name.trimmed();
  if (wanted.isEmpty()) return {};

  // An absolute path is answered here alone; it never falls through to the searches below.
  if (QDir::isAbsolutePath(wanted)) {
    const QFileInfo fi(wanted);
    if (fi.isFile() && (fi.isExecutable() || fi.suffix() == QLatin1String("desktop")))
      return fi.absoluteFilePath();
    return {};
  }

  // A name with a slash or the .desktop suffix cannot mean a command on PATH. For "Editor", PATH
  // is tried with "Editor", then "editor".
  if (!wanted.contains(QLatin1Char('/')) && !wanted.endsWith(QLatin1String(".desktop"))) {
    QString exe = QStandardPaths::findExecutable(wanted);
    if (exe.isEmpty() && wanted != wanted.toLower())
      exe = QStandardPaths::findExecutable(wanted.toLower());
    if (!exe.isEmpty()) return exe;
  }

  QString id = wanted;
  if (!id.endsWith(QLatin1String(".desktop"))) id += QStringLiteral(".desktop");
  // An exact id wins over one that only matches without regard to case.
  QString caseInsensitiveMatch;
  for (const QString& folder : applicationFolders()) {
    const QString direct = folder + QLatin1Char('/') + id;
    // The cheap test first. The walk below is still needed for ids that come from subfolders and
    // for names differing in case.
    if (QFileInfo(direct).isFile()) return direct;
    if (!QFileInfo(folder).isDir()) continue;
    QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString fileId = desktopFileId(folder, file);
      if (fileId == id) return file;
      // The first loose match is only remembered while the search goes on, so for "editor" an
      // exact editor.desktop in the last folder beats Editor.desktop in the first.
      if (caseInsensitiveMatch.isEmpty() && fileId.compare(id, Qt::CaseInsensitive) == 0)
        caseInsensitiveMatch = file;
    }
  }
  return caseInsensitiveMatch;
}

}  // namespace platform
