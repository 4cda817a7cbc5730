#include "DefaultValueConfiger.h"

#include "Bundle.h"
#include "CommonFunUI.h"
#include "IM_Logger.h"
#include "Paths.h"
#include "SystemInfo.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

QString resolvedFolder(const QString& path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

bool folderExists(const QString& path) { return QFileInfo(path).isDir(); }

}  // namespace

QString DefaultValueConfiger::defaultOutputFolder(const QString& leaf) {
  // "%@/%@ %@/<leaf>" from "~/Movies", "Zadovizo" and "Razodev", tilde expanded.
  return platform::Paths::movies() + QStringLiteral("/Zadovizo Razodev/") + leaf;
}

void DefaultValueConfiger::initDefaultValues() {
  auto* defaults = &platform::UserDefaults::standard();

  // One-time reset of the preferences of older versions.
  const QVariant marker = defaults->objectForKey(KUDKeyReplaceOldPreferenceMarker);
  const int type = marker.typeId();
  const bool isNumber = type == QMetaType::Bool || type == QMetaType::Int || type == QMetaType::UInt ||
                        type == QMetaType::LongLong || type == QMetaType::ULongLong ||
                        type == QMetaType::Double;
  if (!marker.isValid() || (isNumber && !marker.toBool())) {
    const QString path = defaults->filePath();
    platform::UserDefaults::resetStandardUserDefaults();
    IM_Logger::share().info(QStringLiteral("reset preferences: %1").arg(path));
    QFile::remove(path);
    defaults = &platform::UserDefaults::standard();
    defaults->setBool(true, KUDKeyReplaceOldPreferenceMarker);
  }

  defaults->registerDefaults(buildDefaultValues());

  // Scroll bars are always shown (the application's own setting).
  defaults->setString(QStringLiteral("Always"), KUDKeyAppleShowScrollBars);
}

QVariantMap DefaultValueConfiger::buildDefaultValues() {
  auto& defaults = platform::UserDefaults::standard();
  int cores = platform::SystemInfo::physicalCoreCount();
  if (cores <= 0) cores = 1;

  QVariantMap table;
  table.insert(KUDKeyGeneralAlertSound, 1);
  table.insert(KUDKeyGeneralCheckForUpdata, 3);
  table.insert(KUDKeyGeneralSilentPlayMode, 0);
  table.insert(KUDKeyConvertSameAsSource, 0);
  table.insert(KUDKeyConvertEditedSameAsSource, 0);
  table.insert(KUDKeyConvertAddFilesToiTunes, 0);
  table.insert(KUDKeyConvertOpenChapterOfDvd, 1);
  table.insert(KUDKeyConvertKeepMediaMetadata, 0);
  table.insert(KUDKeyConvertRemoveSrcFileItem, 0);
  table.insert(KUDKeyConvertExportContent, 1);
  table.insert(KUDKeyConvertTaskNumber, cores);
  table.insert(KUDKeyMegerConvertOneMode, qint64(0));
  table.insert(KUDKeySpeedUpConvert, qint64(0));
  table.insert(KUDKeyShowLoadDVDPreferencesWindow, true);
  table.insert(KUDKeyTrimMergeCheckBtnState, qint64(1));

  if (defaults.stringForKey(KUDKeyFirstOpenFlag) == QLatin1String("true")) {
    if (!defaults.hasPersistentValue(KUDKeySubtitleDefaultLanguage))
      table.insert(KUDKeySubtitleDefaultLanguage, platform::LocalizedString(QStringLiteral("en")));
  } else {
    const QVariantList languages = defaults.arrayForKey(KUDKeyAppleLanguages);
    if (!languages.isEmpty()) table.insert(KUDKeySubtitleDefaultLanguage, languages.first().toString());
  }
  // The download queue asks for captions in this language: never without one.
  if (!table.contains(KUDKeySubtitleDefaultLanguage) &&
      !defaults.hasPersistentValue(KUDKeySubtitleDefaultLanguage))
    table.insert(KUDKeySubtitleDefaultLanguage, QStringLiteral("en"));

  table.insert(KUDKeySubtitleDefaultEncoding, -1);
  table.insert(KUDKeyBurnTVBtnNTSC, 1);
  table.insert(KUDKeyBurnSpeed, 0);
  table.insert(KUDKeyBurnDvdMenu, 1);
  table.insert(KUDKeyBurnVideoExporterCustomizePath, defaultOutputFolder(QStringLiteral("Burned")));

  adaptToDownloadDefaultValue(table);
  // "DataCollectOfSystemFlag" is named in the table without a value: absent.
  return table;
}

void DefaultValueConfiger::adaptToDownloadDefaultValue(QVariantMap& table) {
  // "FirstUsedDownloadModule" is named without a value: absent.
  table.insert(KUDKeyAlertWhenDeleteDownloadingItem, true);
  table.insert(kUDKeyAlertWhenDeleteAllDownlodingItem, true);
  // The keys the download pages' delete confirmations actually read (and the
  // warning reset of the preferences stores): without a registered YES they
  // read NO and the confirmations never show.
  table.insert(KUDKeyAlertWhenDeleteDownloading, true);
  table.insert(KUDKeyAlertWhenDeleteAllDownloading, true);
  table.insert(KUDKeyDesiredVideoResolution, platform::LocalizedString(QStringLiteral("720P")));
  const QString language = CommonFunUI::localLanguage();
  if (!language.isEmpty()) table.insert(kDefaultSubtitleLanguageCode, language);
  table.insert(KUDKeyYouTubeAutoDownloadMode, false);
  table.insert(kUDKeyAutoDownloadYouTubeCaptions, true);
  table.insert(kUDKeyAutoDownloadHuluCaptions, true);
  table.insert(kUDKeyAutoDownloadMergeSubtitle, true);
  table.insert(KUDKeyFirstLaunch, true);
  table.insert(KUDKeyIsAutoResumeTask, true);
  table.insert(KUDKeyAutoDownloadSpeedup, false);
  table.insert(kUDKeyDownloadPath, defaultOutputFolder(QStringLiteral("Downloaded")));
  table.insert(kUDKeyMaxDownlingTaskCount, 4);
  table.insert(KUDKeyDesiredDownloadFormat, platform::LocalizedString(QStringLiteral("Video")));
  table.insert(KUDKeyDownAndConvertOneMode, false);
}

void DefaultValueConfiger::initDefaultProductFolder() {
  const QString displayName = CommonFunUI::bundleDisplayName();
  try {
    auto& defaults = platform::UserDefaults::standard();

    // No folder named after the product is made in the videos folder: the
    // outputs go to the folders below, and an empty folder beside them is
    // only clutter in the user's home.

    // Output folder of an older version.
    bool migrated = false;
    const QString selected = defaults.stringForKey(Selected_Path_Key);
    if (!selected.isEmpty() && selected != QLatin1String("SameAsSourceID")) {
      defaults.setString(selected, KUDKeyConvertedPath);
      defaults.removeObjectForKey(Selected_Path_Key);
      migrated = true;
    } else if (selected == QLatin1String("SameAsSourceID")) {
      defaults.setInteger(1, KUDKeyConvertSameAsSource);
    }
    if (!migrated && defaults.stringForKey(KUDKeyConvertedPath).isEmpty())
      defaults.setString(defaultOutputFolder(QStringLiteral("Converted")), KUDKeyConvertedPath);

    const QString converted = defaults.stringForKey(KUDKeyConvertedPath);
    if (!folderExists(converted)) CommonFunUI::createDir(converted);

    if (defaults.stringForKey(KUDKeyEditedPath).isEmpty())
      defaults.setString(defaultOutputFolder(QStringLiteral("Edited")), KUDKeyEditedPath);
    const QString edited = defaults.stringForKey(KUDKeyEditedPath);
    if (!folderExists(edited)) CommonFunUI::createDir(edited);

    // Snapshot folder: the default is stored (a folder chosen by the user is
    // left alone) but not made: the first snapshot makes it.
    const QString snapDefault =
        resolvedFolder(platform::Paths::pictures()) + QLatin1Char('/') + displayName;
    if (defaults.stringForKey(SNAPFOLDERPATH).isEmpty())
      defaults.setString(snapDefault, SNAPFOLDERPATH);
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("初始化创建产品目录失败:%1 , %2")
                                 .arg(displayName, QString::fromUtf8(e.what())));
  }
}
