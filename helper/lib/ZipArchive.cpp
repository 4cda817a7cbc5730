#include "ZipArchive.h"

#include <minizip/zip.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
constexpr qint64 kCopyChunk = 256 * 1024;
}

ZipArchive::~ZipArchive() { abandon(); }

bool ZipArchive::CreateZipFile2(const QString& path) {
  if (zipFile_ || path.isEmpty()) return false;
  const QFileInfo target(path);
  // A unique name beside the archive; minizip writes it anew.
  QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                       QStringLiteral(".XXXXXX"));
  probe.setAutoRemove(false);
  if (!probe.open()) return false;
  const QString temp = probe.fileName();
  probe.close();
  zipFile_ = zipOpen64(QFile::encodeName(temp).constData(), APPEND_STATUS_CREATE);
  if (!zipFile_) {
    QFile::remove(temp);
    return false;
  }
  path_ = target.absoluteFilePath();
  tempPath_ = temp;
  return true;
}

bool ZipArchive::addFileToZip(const QString& filePath, const QString& newname) {
  if (!zipFile_ || newname.isEmpty()) return false;
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QDateTime modified = QFileInfo(file).lastModified().toLocalTime();
  zip_fileinfo info{};
  info.tmz_date.tm_sec = modified.time().second();
  info.tmz_date.tm_min = modified.time().minute();
  info.tmz_date.tm_hour = modified.time().hour();
  info.tmz_date.tm_mday = modified.date().day();
  info.tmz_date.tm_mon = modified.date().month() - 1;
  info.tmz_date.tm_year = modified.date().year();
  const QByteArray name = newname.toUtf8();
  const bool large = file.size() >= 0xffffffffLL;
  if (zipOpenNewFileInZip64(zipFile_, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                            Z_DEFLATED, Z_DEFAULT_COMPRESSION, large ? 1 : 0) != ZIP_OK)
    return false;
  bool ok = true;
  QByteArray buffer;
  buffer.resize(kCopyChunk);
  for (;;) {
    const qint64 n = file.read(buffer.data(), buffer.size());
    if (n < 0) {
      ok = false;
      break;
    }
    if (n == 0) break;
    if (zipWriteInFileInZip(zipFile_, buffer.constData(), static_cast<unsigned>(n)) != ZIP_OK) {
      ok = false;
      break;
    }
  }
  if (zipCloseFileInZip(zipFile_) != ZIP_OK) ok = false;
  return ok;
}

bool ZipArchive::CloseZipFile2() {
  if (!zipFile_) return false;
  const int rc = zipClose(zipFile_, nullptr);
  zipFile_ = nullptr;
  const QString temp = tempPath_;
  const QString path = path_;
  tempPath_.clear();
  path_.clear();
  if (rc != ZIP_OK) {
    QFile::remove(temp);
    return false;
  }
  // The archive is ours: an older one of the same name is replaced.
  if (QFileInfo::exists(path)) QFile::remove(path);
  if (!QFile::rename(temp, path)) {
    QFile::remove(temp);
    return false;
  }
  return true;
}

void ZipArchive::abandon() {
  if (!zipFile_) return;
  zipClose(zipFile_, nullptr);
  zipFile_ = nullptr;
  QFile::remove(tempPath_);
  tempPath_.clear();
  path_.clear();
}
