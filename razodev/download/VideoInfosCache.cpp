/*
 * Looks up and stores analysis results in one property-list file, reading the whole dictionary
 * from disk for each lookup or save and keeping no copy in memory. A save reads, inserts and
 * rewrites inside a single hold of the lock, so the dictionary it writes back is still current.
 */
#include "VideoInfosCache.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "CommonFunUI.h"
#include "IM_Logger.h"
#include "PropertyList.h"

namespace {

// "HandleVideoInfos": the one lock of the cache file in this process.
std::mutex& handleVideoInfos() {
  static std::mutex mutex;
  return mutex;
}

// Takes no lock itself, so the caller must hold handleVideoInfos(). A missing file gives an empty
// map without a log line.
QVariantMap loadDictionary(const QString& path) {
  if (!QFileInfo::exists(path)) return {};
  QString error;
  const std::optional<QVariant> root = platform::PropertyList::readFile(path, nullptr, &error);
  if (!root || root->typeId() != QMetaType::QVariantMap) {
    IM_Logger::share().error(
        QStringLiteral("VideoInfos.plist cannot be read, ignored: %1").arg(error));
    return {};
  }
  return root->toMap();
}

}  // namespace

QString VideoInfosCache::cachePath() {
  return QDir(CommonFunUI::localTempPath()).filePath(QStringLiteral("VideoInfos.plist"));
}

bool VideoInfosCache::isCachingOn() {
  const QVariant value =
      CommonFunUI::mainBundleInfoForKey(QStringLiteral("IsCacheSnifferVideoInfo"));
  // A missing or null key counts as on; a value must be present and convert to false to switch the
  // cache off.
  return !value.isValid() || value.isNull() || value.toBool();
}

OVMediaSniffingResultPtr VideoInfosCache::cachedResult(const QString& url) {
  if (url.isEmpty() || !isCachingOn()) return nullptr;
  std::lock_guard<std::mutex> lock(handleVideoInfos());
  const QVariant entry = loadDictionary(cachePath()).value(url);
  if (entry.typeId() != QMetaType::QByteArray) return nullptr;
  return OVMediaSniffingResult::unarchive(entry.toByteArray());
}

bool VideoInfosCache::saveMediaInfo(const QString& url, const OVMediaSniffingResultPtr& result) {
  if (url.isEmpty() || !result || result->candidateMedias().isEmpty() || !isCachingOn())
    return false;
  // Archived before the lock is taken, so other threads wait for the file work alone.
  const QByteArray archive = result->archivedData();
  if (archive.isEmpty()) return false;
  std::lock_guard<std::mutex> lock(handleVideoInfos());
  const QString path = cachePath();
  QVariantMap dictionary = loadDictionary(path);
  // The first entry wins: a second save for the same address answers true and leaves the file
  // untouched.
  if (dictionary.contains(url)) return true;
  dictionary.insert(url, archive);
  QString error;
  const bool written = platform::PropertyList::writeFile(
      path, dictionary, platform::PropertyList::Format::Binary, &error);
  IM_Logger::share().debug(QStringLiteral("saveMediaInfo:%1").arg(int(written)));
  if (!written) IM_Logger::share().error(QStringLiteral("saveMediaInfo: %1").arg(error));
  return written;
}
