#pragma once
// Fixtures of the unpacking and install tests: small application folders,
// archives written entry by entry with libarchive (names, types and links
// that no packing tool would write, for the hostile cases), ISO images made
// by xorriso, and looks at what a folder holds.

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <string>
#include <vector>

#include "ArchiveUnpacker.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace installtest {

// Bytes that do not compress.
inline QByteArray noise(qsizetype size) {
  QByteArray out(size, Qt::Uninitialized);
  for (char& c : out) c = char(QRandomGenerator::global()->generate());
  return out;
}

// An application folder: resources/Info.plist with the bundle id and
// version, a program file (executable) and a data file that tells the version.
inline QString makeApplication(const QString& folder, const QString& bundleId,
                               const QString& version, const QVariantMap& moreInfo = {}) {
  QDir().mkpath(folder + QStringLiteral("/resources"));
  QVariantMap info{{QStringLiteral("CFBundleIdentifier"), bundleId},
                   {QStringLiteral("CFBundleVersion"), version}};
  for (auto it = moreInfo.begin(); it != moreInfo.end(); ++it) info.insert(it.key(), it.value());
  platform::PropertyList::writeFile(folder + QStringLiteral("/resources/Info.plist"), info,
                                    platform::PropertyList::Format::Xml);
  testsupport::writeFile(folder + QStringLiteral("/program"),
                         QByteArray("#!program of ") + version.toUtf8() + "\n");
  QFile::setPermissions(folder + QStringLiteral("/program"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                            QFileDevice::ReadGroup | QFileDevice::ExeGroup);
  testsupport::writeFile(folder + QStringLiteral("/resources/version.txt"), version.toUtf8());
  return folder;
}

// Every entry below root, one line each in name order: "path: file <sha>"
// (" x" when executable), "path: dir", "path: link -> target".
inline std::string tree(const QString& root) {
  QStringList lines;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo f(path);
    const QString rel = QDir(root).relativeFilePath(path);
    if (f.isSymLink()) {
      char target[4096];
      const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
      lines << rel + QStringLiteral(": link -> ") +
                   QFile::decodeName(QByteArray(target, n > 0 ? int(n) : 0));
    } else if (f.isDir()) {
      lines << rel + QStringLiteral(": dir");
    } else {
      lines << rel + QStringLiteral(": file ") +
                   QString::fromLatin1(testsupport::fileSha256Hex(path)) +
                   (f.isExecutable() ? QStringLiteral(" x") : QString());
    }
  }
  lines.sort();
  return lines.join(QLatin1Char('\n')).toStdString();
}

// The staging folders left in folder.
inline std::string stagingLeft(const QString& folder) {
  return QDir(folder)
      .entryList({ArchiveUnpacker::stagingPrefix() + QLatin1Char('*')},
                 QDir::AllEntries | QDir::Hidden | QDir::System)
      .join(QLatin1Char(' '))
      .toStdString();
}

// One entry of a hand-made archive.
struct Entry {
  enum Type { File, Folder, Symlink, Hardlink, CharDevice, Fifo };
  QString name;
  Type type = File;
  QByteArray data{};  // files
  QString link{};     // symbolic and hard links
  int mode = 0644;
  qint64 zeros = 0;  // files: this many zero bytes after data (compresses well)
};

enum class Format { TarGzip, Tar, TarBzip2, Zip, Iso };

// Writes the entries as an archive; false when libarchive refuses.
inline bool writeArchive(const QString& path, Format format, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  switch (format) {
    case Format::TarGzip:
      archive_write_add_filter_gzip(a);
      archive_write_set_format_pax_restricted(a);
      break;
    case Format::TarBzip2:
      archive_write_add_filter_bzip2(a);
      archive_write_set_format_pax_restricted(a);
      break;
    case Format::Tar:
      archive_write_set_format_pax_restricted(a);
      break;
    case Format::Zip:
      archive_write_set_format_zip(a);
      break;
    case Format::Iso:
      archive_write_set_format_iso9660(a);
      archive_write_set_format_option(a, "iso9660", "rockridge", "1");
      break;
  }
  QDir().mkpath(QFileInfo(path).absolutePath());
  bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
  const QByteArray zeros(1 << 16, '\0');
  for (const Entry& e : entries) {
    if (!ok) break;
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.toUtf8().constData());
    archive_entry_set_perm(entry, mode_t(e.mode));
    archive_entry_set_mtime(entry, 1700000000, 0);
    switch (e.type) {
      case Entry::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, e.data.size() + e.zeros);
        break;
      case Entry::Folder:
        archive_entry_set_filetype(entry, AE_IFDIR);
        break;
      case Entry::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.link.toUtf8().constData());
        break;
      case Entry::Hardlink:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.link.toUtf8().constData());
        archive_entry_set_size(entry, 0);
        break;
      case Entry::CharDevice:
        archive_entry_set_filetype(entry, AE_IFCHR);
        archive_entry_set_rdev(entry, makedev(1, 3));
        break;
      case Entry::Fifo:
        archive_entry_set_filetype(entry, AE_IFIFO);
        break;
    }
    ok = archive_write_header(a, entry) >= ARCHIVE_WARN;
    if (ok && e.type == Entry::File) {
      if (!e.data.isEmpty())
        ok = archive_write_data(a, e.data.constData(), size_t(e.data.size())) >= 0;
      for (qint64 left = e.zeros; ok && left > 0; left -= zeros.size())
        ok = archive_write_data(a, zeros.constData(),
                                size_t(std::min<qint64>(left, zeros.size()))) >= 0;
    }
    archive_entry_free(entry);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

// Packs the entries of a folder with bsdtar (the archive kind by the name).
inline bool bsdtarPack(const QString& archive, const QString& folder, const QStringList& names) {
  QStringList args{QStringLiteral("-caf"), archive, QStringLiteral("-C"), folder};
  args += names;
  return testsupport::runProgram(QStringLiteral("bsdtar"), args) == 0;
}

// An ISO 9660 image (Rock Ridge) of the folder's content, by xorriso.
inline bool makeIso(const QString& image, const QString& folder) {
  QByteArray err;
  const int rc = testsupport::runProgram(
      QStringLiteral("xorriso"),
      {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
       QStringLiteral("-R"), QStringLiteral("-o"), image, folder},
      nullptr, &err, 120000);
  return rc == 0 && QFileInfo(image).size() > 0;
}

}  // namespace installtest
