#pragma once
// The inside of a download task, shared by the task, the dispatcher and the
// download job. Main thread only.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "OVMediaDownloadTask.h"
#include "VDAnalysis.h"

class VDAnalyzer;
class VDDownloadJob;

// One file that the download is made of: the video (or the only file) and,
// for separate streams, the sound.
struct VDPart {
  QString kind;  // "v" or "a"
  VDFormat format;
  QString path;       // the hidden part file (or the file yt-dlp writes)
  bool tool = false;  // fetched by yt-dlp
  qint64 total = -1;  // its whole size, once a server said
  qint64 done = 0;
  bool complete = false;

  QJsonObject toJson() const;
  static VDPart fromJson(const QJsonObject& o);
  // Bytes of the part on disk now.
  qint64 bytesOnDisk() const;
  // Every file the part may have left (partial data of the tool included).
  QStringList files() const;
};

struct OVMediaDownloadTask::Private {
  OVMediaDownloadTaskDispatcher* dispatcher = nullptr;  // null once the dispatcher is gone

  // What the task is.
  QString guid;
  qint32 downloadID = 0;
  QString pageUrl;
  int contents = kContentVideo;
  QString title;
  QString thumbnail;
  QString icon;
  unsigned quality = 0;
  unsigned expectQuality = 0;
  QString subtitlePath;
  bool matchSubtitle = false;
  QString target;
  QString playlistName;
  QString playlistUUID;
  int indexInPlaylist = 0;
  OVMediaSniffingResultPtr result;
  QString browser;
  QDateTime addDate;

  // Where it is.
  int state = kStateWaitingForAnalysis;
  qint64 size = 0;
  qint64 downloaded = 0;
  qint64 speed = 0;
  OVDownloadError error;
  QList<OVMediaDownloadTaskObserver*> observers;

  // The engine's own.
  QVariantMap params;
  std::shared_ptr<VDAnalysis> analysis;
  qint64 analysedAt = 0;  // seconds since the epoch
  int playlistItem = 0;   // analyse only this entry of the page
  bool mayExpand = true;  // a page of several media becomes a playlist's tasks
  qint64 order = 0;       // place in the queue
  bool inQueue = false;
  bool sniffer = false;  // made for an analysis only
  QString folder;
  QString stem;
  QList<VDPart> parts;
  int post = 0;  // VDChoice::Post
  QString outputExt;
  std::optional<VDSubtitle> subtitle;
  bool progressDirty = false;

  // The work under way.
  QPointer<VDAnalyzer> analyzer;
  QPointer<VDDownloadJob> job;
  enum class AfterStop { None, Pause, Cancel, Remove, Shutdown, Resume };
  AfterStop afterStop = AfterStop::None;

  QJsonObject resumeJson() const;
  void applyResumeJson(const QJsonObject& o);
  qint64 bytesOnDisk() const;
};
