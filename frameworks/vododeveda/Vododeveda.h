#pragma once
// Factory class of the conversion engine. The application tells it the
// names of the three user-defaults keys whose values the engine reads itself.

#include <QString>

class Vododeveda {
 public:
  static void setUserDefaultsConvertedAddFilesToiTunesKey(const QString& key);
  static void setUserDefaultsConvertedOpenChapterOfDvdKey(const QString& key);
  static void setUserDefaultsConvertedKeepMediaMetadataKey(const QString& key);

  static QString userDefaultsConvertedAddFilesToiTunesKey();
  static QString userDefaultsConvertedOpenChapterOfDvdKey();
  static QString userDefaultsConvertedKeepMediaMetadataKey();
};
