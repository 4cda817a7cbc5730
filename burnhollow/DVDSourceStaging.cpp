#include "DVDSourceStaging.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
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

bool DVDSourceStaging::linkDVDFiles(const QString& source, const QString& staging, QString* why) {
  const QStringList names = soundDVDFiles(source, why);
  if (names.isEmpty()) return false;
  const QString from = dvdFilesFolder(source);
  const QString folder = staging + QStringLiteral("/VIDEO_TS");
  if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
    if (why)
      *why = QStringLiteral("cannot make %1: %2")
                 .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  for (const QString& name : names) {
    const QString link = folder + QLatin1Char('/') + name.toUpper();
    const QString target = from + QLatin1Char('/') + name;
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) !=
        0) {
      if (why)
        *why = QStringLiteral("cannot link %1: %2")
                   .arg(link, QString::fromLocal8Bit(std::strerror(errno)));
      DVDWorkFiles::removeTree(folder);
      return false;
    }
  }
  return true;
}
