#pragma once
// The cache of page analyses, "VideoInfos.plist" in the application's data
// folder: a property-list dictionary from the page address (exactly as
// given) to the keyed archive of its analysis result. A page analysed once
// opens its choices at once the next time. Entries are only ever added.
//
// Every read and write of the file holds one process-wide lock, so windows
// on several threads never lose each other's entries; the file is written
// atomically (a temporary file beside it, then a rename). A file that cannot
// be read, or an entry that is not an archive, counts as missing.
//
// Caching is on unless the bundle's Info.plist sets "IsCacheSnifferVideoInfo"
// to false. Any thread.

#include <QString>

#include "OVMediaSniffingResult.h"

class VideoInfosCache {
 public:
  VideoInfosCache() = delete;

  static QString cachePath();
  static bool isCachingOn();

  // The cached analysis of the address; null when there is none.
  static OVMediaSniffingResultPtr cachedResult(const QString& url);
  // Adds the result for the address unless it has an entry already (or the
  // address is empty, or the result has no media). Answers whether the file
  // holds an entry for the address afterwards.
  static bool saveMediaInfo(const QString& url, const OVMediaSniffingResultPtr& result);
};
