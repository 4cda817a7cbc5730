#pragma once
// The metadata editor's fixed lists: the search languages (localised title
// to language code) and the titles of the media kinds.

#include <QList>
#include <QPair>
#include <QString>

class MTMetaDataConfig {
 public:
  // Title -> code, 7 entries, built once for the process: "English" "en",
  // "French" "fr", "Italian" "it", "Portuguese" "pt", "Spanish" "es",
  // "German" "de", "Japanese" "ja" (titles localised).
  static const QList<QPair<QString, QString>>& languageDictionary();
  // The code for a title; a null string for a title not in the list.
  static QString getMetadataLangurateWithString(const QString& title);

  static QString typeForTVShow();
  static QString typeForMovie();
  static QString typeForHomeVideos();
  static QString typeForMusic();
};
