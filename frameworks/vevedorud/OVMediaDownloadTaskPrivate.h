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
#include "OVMediaDownloadTaskDispatcher.h"
#include "VDAnalysis.h"
#include "VDCookies.h"

class VDAnalyzer;
class VDDownloadJob;

// A piece of a part fetched over its own connection (turbo): the bytes
// [start, end] of the file, in a file of its own until all are there.
struct VDSegment {
  qint64 start = 0;
  qint64 end = 0;
  QString path;
  qint64 length() const { return end - start + 1; }
  // The first segment's file grows past its length while the others are
  // appended to it.
  bool isWhole(bool first) const;
};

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
  QByteArray validator;       // ETag or Last-Modified of the file the part holds
  QList<VDSegment> segments;  // the first one's file is `path`

  QJsonObject toJson() const;
  static VDPart fromJson(const QJsonObject& o);
  // Bytes of the part on disk now.
  qint64 bytesOnDisk() const;
  // Every file the part may have left (partial data of the tool included).
  QStringList files() const;
};

// The name a finished file is being given, written to the library just
// before the rename: a file found under that name at the next start, still
// as it was renamed, is the download finished, not one to fetch again.
struct VDClaim {
  QString path;    // the name tried
  QString source;  // the file renamed to it
  qint64 size = -1;
  qint64 modifiedMs = 0;  // its modification time (a rename keeps it)
  bool isEmpty() const { return path.isEmpty(); }
  // Whether the file at `path` is the one renamed there: the source is gone
  // and the file has its size and time.
  bool isDone() const;
  QJsonObject toJson() const;
  static VDClaim fromJson(const QJsonObject& o);
  // The record of `source` about to be renamed to `path`.
  static VDClaim of(const QString& source, const QString& path);
};

struct OVMediaDownloadTask::Private {
  // Null once the dispatcher is gone (a task may outlive it: the queue's
  // rows and the finished list hold tasks).
  QPointer<OVMediaDownloadTaskDispatcher> dispatcher;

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
  VDClaim claim;  // the finished file's name being claimed (empty otherwise)
  bool progressDirty = false;

  // The work under way.
  QPointer<VDAnalyzer> analyzer;
  QPointer<VDDownloadJob> job;
  enum class AfterStop { None, Pause, Cancel, Remove, Shutdown, Resume };
  AfterStop afterStop = AfterStop::None;

  // The cookies of the task, each for the hosts it belongs to: those handed
  // over with the page, and those yt-dlp gave for the media's addresses.
  VDCookies cookies() const;

  QJsonObject resumeJson() const;
  void applyResumeJson(const QJsonObject& o);
  qint64 bytesOnDisk() const;
};
