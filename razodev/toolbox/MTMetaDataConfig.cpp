#include "MTMetaDataConfig.h"

#include "Bundle.h"

namespace {
QString tr(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }
}  // namespace

const QList<QPair<QString, QString>>& MTMetaDataConfig::languageDictionary() {
  static const QList<QPair<QString, QString>> languages = {
      {tr("English"), QStringLiteral("en")},  {tr("French"), QStringLiteral("fr")},
      {tr("Italian"), QStringLiteral("it")},  {tr("Portuguese"), QStringLiteral("pt")},
      {tr("Spanish"), QStringLiteral("es")},  {tr("German"), QStringLiteral("de")},
      {tr("Japanese"), QStringLiteral("ja")},
  };
  return languages;
}

QString MTMetaDataConfig::getMetadataLangurateWithString(const QString& title) {
  for (const auto& entry : languageDictionary())
    if (entry.first == title) return entry.second;
  return {};
}

QString MTMetaDataConfig::typeForTVShow() { return tr("TV Shows"); }
QString MTMetaDataConfig::typeForMovie() { return tr("Movies"); }
QString MTMetaDataConfig::typeForHomeVideos() { return tr("Home Videos"); }
QString MTMetaDataConfig::typeForMusic() { return tr("Music"); }
