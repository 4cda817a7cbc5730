/*
 * Builds folder paths from platform::Paths, with a folder stored in the user defaults taking
 * precedence for GIF export and import. The defaults are read on each call, and a stored folder is
 * returned without a check that it exists.
 */
#include "AppPathConfiger.h"

#include "CommonUtilities.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "UserDefaults.h"

namespace {
const char kAppName[] = "Razodev";

// A missing value or one of another type counts as not stored, so callers fall back to their
// default.
QString storedFolder(const QString& key) {
  const QVariant v = platform::UserDefaults::standard().objectForKey(key);
  if (v.typeId() != QMetaType::QString) return {};
  return v.toString();
}
}  // namespace

QString AppPathConfiger::defaultDAZSupportPath() {
  return platform::Paths::applicationSupport() + QLatin1Char('/') + QLatin1String(kAppName);
}

QString AppPathConfiger::defaultArtworkDirectory() {
  return platform::Paths::temporary() + QStringLiteral("/Album Artwork");
}

QString AppPathConfiger::defaultPhotoSavePath() {
  return platform::Paths::pictures() + QLatin1Char('/') + QLatin1String(kAppName);
}

QString AppPathConfiger::gifPhotoExportPath() {
  const QString stored = storedFolder(KGifPhotoExportDirectoryURL);
  if (!stored.isEmpty()) return stored;
  const QString path =
      QStringLiteral("%1/%2 Photos/GIFS").arg(platform::Paths::pictures(), QLatin1String(kAppName));
  // A failure is only logged: the caller still gets the path and must cope with a missing folder.
  if (!MakeSureFolderExist(path))
    IM_Logger::share().error(QStringLiteral("Cannot create the folder %1").arg(path));
  return path;
}

// Storing an empty path brings the default folder back, since the getter skips empty strings.
void AppPathConfiger::setGifPhotoExportPath(const QString& path) {
  platform::UserDefaults::standard().setObject(path, KGifPhotoExportDirectoryURL);
}

QString AppPathConfiger::gifPhotoImportPath() {
  const QString stored = storedFolder(KGifPhotoImportDirectoryURL);
  if (!stored.isEmpty()) return stored;
  return platform::Paths::pictures();
}

void AppPathConfiger::setGifPhotoImportPath(const QString& path) {
  platform::UserDefaults::standard().setObject(path, KGifPhotoImportDirectoryURL);
}
