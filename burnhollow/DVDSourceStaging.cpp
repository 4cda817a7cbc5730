#include "DVDSourceStaging.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "DVDWorkFiles.h"

namespace {

// Information files are small (a few hundred KiB at most); a file far
// larger under such a name is no information file.
constexpr qint64 kMaxInfoBytes = qint64(16) << 20;
constexpr int kMaxTitleSets = 99;
constexpr int kMaxTitleParts = 9;
// Where the video manager's information file gives its number of title sets.
constexpr int kTitleSetCountOffset = 0x3e;

QString setFileName(int titleSet, const char* suffix) {
  if (titleSet == 0) return QStringLiteral("VIDEO_TS.%1").arg(QLatin1String(suffix));
  return QStringLiteral("VTS_%1_0.%2")
      .arg(titleSet, 2, 10, QLatin1Char('0'))
      .arg(QLatin1String(suffix));
}

// The entries of a folder that are regular files (through links), by their
// upper-case names. The first of names that differ only in case is taken.
QHash<QString, QString> filesByUpperName(const QString& folder) {
  QHash<QString, QString> files;
  const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString& name : names) {
    struct stat st {};
    if (::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
      continue;
    const QString upper = name.toUpper();
    if (!files.contains(upper)) files.insert(upper, name);
  }
  return files;
}

QByteArray readSmallFile(const QString& path, bool* ok) {
  QFile f(path);
  *ok = false;
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxInfoBytes) return {};
  QByteArray bytes = f.readAll();
  *ok = f.error() == QFileDevice::NoError;
  return bytes;
}

QString realPathOf(const QString& path) {
  char* real = ::realpath(QFile::encodeName(path).constData(), nullptr);
  if (!real) return QString();
  const QString result = QFile::decodeName(real);
  std::free(real);
  return result;
}

// path is root or lies below it (both real paths).
bool liesInside(const QString& path, const QString& root) {
  if (path == root) return true;
  return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

// The name of a file a DVD player or the copy engine may read (upper case).
bool isDVDFileName(const QString& upper) {
  static const QRegularExpression kName(
      QStringLiteral("^(VIDEO_TS|VTS_[0-9]{2}_[0-9])\\.(IFO|BUP|VOB)$"));
  return kName.match(upper).hasMatch();
}

// What a link says, as it says it.
QString linkText(const QString& path) {
  char buf[4096];
  const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf);
  if (n <= 0 || size_t(n) >= sizeof buf) return QString();
  return QFile::decodeName(QByteArray(buf, int(n)));
}

// The message for a link of the source (named relative to it) that leads
// to real (outside the source), or to nothing when real is empty.
QString linkOutText(const QString& source, const QString& name, const QString& link,
                    const QString& real) {
  const QString where =
      real.isEmpty() ? QStringLiteral("a link to \"%1\", which leads to no file in the folder")
                           .arg(linkText(link))
                     : QStringLiteral("a link to \"%1\", outside the folder").arg(real);
  return QStringLiteral(
             "The DVD folder \"%1\" holds \"%2\", %3. Nothing outside a DVD folder is copied "
             "with it: put what the link leads to in the folder in its place, and try again.")
      .arg(QDir::toNativeSeparators(source), name, where);
}

// How the names of folder's entries begin, seen from the source: "" when
// the folder is the source, else "VIDEO_TS/" (as it is spelled).
QString prefixOf(const QString& source, const QString& folder) {
  if (folder == QFileInfo(source).absoluteFilePath()) return QString();
  return QFileInfo(folder).fileName() + QLatin1Char('/');
}

// The real path of an open file, as the system names it.
QString pathOfOpenFile(int fd) {
  char buf[4096];
  const QByteArray proc = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fd);
  const ssize_t n = ::readlink(proc.constData(), buf, sizeof buf);
  if (n <= 0 || size_t(n) >= sizeof buf) return QString();
  return QFile::decodeName(QByteArray(buf, int(n)));
}

}  // namespace

QString DVDSourceStaging::dvdFilesFolder(const QString& source) {
  const QFileInfo info(source);
  if (source.isEmpty() || !info.isDir()) return QString();
  const QString folder = info.absoluteFilePath();
  if (filesByUpperName(folder).contains(QStringLiteral("VIDEO_TS.IFO"))) return folder;
  const QStringList dirs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& d : dirs) {
    if (d.compare(QLatin1String("VIDEO_TS"), Qt::CaseInsensitive) == 0)
      return folder + QLatin1Char('/') + d;
  }
  return QString();
}

QStringList DVDSourceStaging::soundDVDFiles(const QString& source, QString* why) {
  const auto refuse = [why](const QString& reason) {
    if (why) *why = reason;
    return QStringList();
  };
  const QString folder = dvdFilesFolder(source);
  if (folder.isEmpty()) return refuse(QStringLiteral("no folder of DVD files"));
  const QHash<QString, QString> files = filesByUpperName(folder);
  QStringList names;
  int titleSets = 0;
  for (int n = 0; n <= titleSets; ++n) {
    const QString ifoName = setFileName(n, "IFO");
    const QString bupName = setFileName(n, "BUP");
    if (!files.contains(ifoName) || !files.contains(bupName))
      return refuse(QStringLiteral("%1 or %2 is missing").arg(ifoName, bupName));
    bool ifoRead = false;
    bool bupRead = false;
    const QByteArray ifo =
        readSmallFile(folder + QLatin1Char('/') + files.value(ifoName), &ifoRead);
    const QByteArray bup =
        readSmallFile(folder + QLatin1Char('/') + files.value(bupName), &bupRead);
    if (!ifoRead || !bupRead)
      return refuse(QStringLiteral("%1 or %2 cannot be read").arg(ifoName, bupName));
    if (ifo != bup) return refuse(QStringLiteral("%1 differs from %2").arg(ifoName, bupName));
    const QByteArray mark =
        n == 0 ? QByteArrayLiteral("DVDVIDEO-VMG") : QByteArrayLiteral("DVDVIDEO-VTS");
    if (!ifo.startsWith(mark) || ifo.size() <= kTitleSetCountOffset + 1)
      return refuse(QStringLiteral("%1 is no information file").arg(ifoName));
    if (n == 0) {
      titleSets =
          (uchar(ifo.at(kTitleSetCountOffset)) << 8) | uchar(ifo.at(kTitleSetCountOffset + 1));
      if (titleSets < 1 || titleSets > kMaxTitleSets)
        return refuse(QStringLiteral("VIDEO_TS.IFO names %1 title sets").arg(titleSets));
    }
    names << files.value(ifoName);
    const QString menu = setFileName(n, "VOB");
    if (files.contains(menu)) names << files.value(menu);
    if (n > 0) {
      for (int part = 1; part <= kMaxTitleParts; ++part) {
        const QString vob =
            QStringLiteral("VTS_%1_%2.VOB").arg(n, 2, 10, QLatin1Char('0')).arg(part);
        if (files.contains(vob))
          names << files.value(vob);
        else if (part == 1)
          return refuse(QStringLiteral("%1 is missing").arg(vob));
      }
    }
    names << files.value(bupName);
  }
  return names;
}

DVDSourceStaging::HeldFiles::~HeldFiles() { close(); }

void DVDSourceStaging::HeldFiles::close() {
  for (int fd : fds_) ::close(fd);
  fds_.clear();
}

QString DVDSourceStaging::linkOutOfFolder(const QString& source) {
  // The source itself is what the user chose, through whatever links its
  // own path takes.
  const QString root = realPathOf(source);
  const QString folder = dvdFilesFolder(source);
  if (root.isEmpty() || folder.isEmpty()) return QString();
  const QString prefix = prefixOf(source, folder);
  if (!prefix.isEmpty()) {
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISLNK(st.st_mode)) {
      const QString real = realPathOf(folder);
      if (real.isEmpty() || !liesInside(real, root))
        return linkOutText(source, QFileInfo(folder).fileName(), folder, real);
    }
  }
  // Every entry named as a DVD's file, in any case (the copy engine's
  // reader matches names so), whether this source's DVD uses it or not.
  const QStringList names = QDir(folder).entryList(
      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& name : names) {
    if (!isDVDFileName(name.toUpper())) continue;
    const QString path = folder + QLatin1Char('/') + name;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    const QString real = realPathOf(path);
    if (real.isEmpty() || !liesInside(real, root))
      return linkOutText(source, prefix + name, path, real);
  }
  return QString();
}

DVDSourceStaging::Staging DVDSourceStaging::linkDVDFiles(const QString& source,
                                                         const QString& staging, HeldFiles* held,
                                                         QString* why) {
  held->close();
  const auto say = [why](const QString& reason) {
    if (why) *why = reason;
  };
  const QString outside = linkOutOfFolder(source);
  if (!outside.isEmpty()) {
    say(outside);
    return Staging::Refused;
  }
  const QStringList names = soundDVDFiles(source, why);
  if (names.isEmpty()) return Staging::LeftToCopy;
  const QString root = realPathOf(source);
  const QString from = dvdFilesFolder(source);
  // The tool opens this process's files by their entries under /proc,
  // which only a process that may be inspected (dumpable) lets it do.
  if (root.isEmpty() || ::prctl(PR_GET_DUMPABLE) != 1) {
    say(QStringLiteral("its files cannot be handed to the ISO tool open"));
    return Staging::LeftToCopy;
  }
  const QString folder = staging + QStringLiteral("/VIDEO_TS");
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
    say(QStringLiteral("cannot make %1: %2")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno))));
    return Staging::LeftToCopy;
  }
  HeldFiles opened;
  const auto giveUp = [&](Staging result, const QString& reason) {
    say(reason);
    // The links go before the files they lead to.
    DVDWorkFiles::removeTree(folder);
    opened.close();
    return result;
  };
  const QByteArray procFolder =
      QByteArrayLiteral("/proc/") + QByteArray::number(::getpid()) + QByteArrayLiteral("/fd/");
  for (const QString& name : names) {
    const QString path = from + QLatin1Char('/') + name;
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
      return giveUp(Staging::LeftToCopy,
                    QStringLiteral("cannot open %1: %2")
                        .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    opened.fds_.push_back(fd);
    // The file as it was opened, wherever the path leads now: still the
    // source's own.
    const QString real = pathOfOpenFile(fd);
    if (real.isEmpty() || !liesInside(real, root))
      return giveUp(Staging::Refused,
                    linkOutText(source, prefixOf(source, from) + name, path, real));
    struct stat st {};
    struct stat viaProc {};
    const QByteArray held = procFolder + QByteArray::number(fd);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      return giveUp(Staging::LeftToCopy, QStringLiteral("%1 is no file").arg(path));
    if (::stat(held.constData(), &viaProc) != 0 || viaProc.st_dev != st.st_dev ||
        viaProc.st_ino != st.st_ino)
      return giveUp(
          Staging::LeftToCopy,
          QStringLiteral("%1 cannot be reached open at %2").arg(path, QString::fromLatin1(held)));
    const QString link = folder + QLatin1Char('/') + name.toUpper();
    if (::symlink(held.constData(), QFile::encodeName(link).constData()) != 0)
      return giveUp(Staging::LeftToCopy,
                    QStringLiteral("cannot link %1: %2")
                        .arg(link, QString::fromLocal8Bit(std::strerror(errno))));
  }
  held->fds_ = std::move(opened.fds_);
  opened.fds_.clear();
  return Staging::Linked;
}
