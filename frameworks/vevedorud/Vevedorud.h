#pragma once
// The download engine's entry: makes the dispatcher, estimates sizes, and
// keeps its page-analysis tool (yt-dlp) current.

#include <QString>
#include <QVariantMap>

#include "OVMediaDownloadTaskDispatcher.h"

class Vevedorud {
 public:
  // The preference keys are those of OVMediaDownloadTaskDispatcher.
  static OVMediaDownloadTaskDispatcherPtr createMediaDownloadTaskDispatcherWithPreference(
      const QVariantMap& preferences);
  // An estimated size in bytes of a quality (vertical lines) over a
  // duration in seconds.
  static qint64 filesizeofResolution(unsigned quality, qint64 durationSeconds);
};
