#pragma once
// One download of the engine: a page address (or a direct media address),
// its analysis, the chosen quality, the transfer and the finished file.
// Tasks are made by the dispatcher and shared (OVMediaDownloadTaskPtr); the
// dispatcher keeps every task of its queue until it is removed or finished.
//
// States (downloadStatus):
//   0 waiting to download      5 downloading
//   1 analysing                6 paused
//   2 analysis cancelled       7 download failed
//   3 analysis failed          8 completed (the file is there)
//   4 waiting for analysis     9 finished (handed over, leaving the queue)
//
// Every accessor and command is for the main thread. The commands only ask
// the dispatcher; what happens is reported to the observers.

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"
#include "OVMediaSniffingResult.h"

class OVMediaDownloadTaskDispatcher;

class OVMediaDownloadTask : public std::enable_shared_from_this<OVMediaDownloadTask> {
 public:
  enum State : int {
    kStateWaiting = 0,
    kStateAnalysing = 1,
    kStateAnalysisCancelled = 2,
    kStateAnalysisFailed = 3,
    kStateWaitingForAnalysis = 4,
    kStateDownloading = 5,
    kStatePaused = 6,
    kStateFailed = 7,
    kStateCompleted = 8,
    kStateFinished = 9,
  };
  // Content mask bits (downloadContent()).
  static constexpr int kContentVideo = 2;
  static constexpr int kContentAudioOnly = 4;
  static constexpr int kContentSubtitles = 8;
  static constexpr int kContentPlaylist = 16;

  virtual ~OVMediaDownloadTask();

  // ---- what it is ----
  // The engine's own id of the task (stable across restarts; the GUID column).
  QString guid() const;
  // The library id of the task's row in the Downloading table.
  qint32 downloadID() const;
  QString pageUrl() const;
  int downloadContent() const;
  // Title of the media (empty until analysed).
  QString mediaTitle() const;
  // Local files: the thumbnail picture and the site's icon ("" until known).
  QString mediaThumbnail() const;
  QString mediaIcon() const;
  // Vertical resolution of what is being downloaded (0 for sound only or
  // unknown), and the one asked for ("Quality"; 0 when none was).
  unsigned mediaQuality() const;
  unsigned expectMediaQuality() const;
  // The subtitle file written beside the media ("" when none), and whether
  // the page had subtitles in the asked language.
  QString mediaSubtitle() const;
  bool matchSubtitle() const;
  // Where the finished file is (or will be once complete).
  QString targetFileName() const;
  QString playlistName() const;
  QString playlistUUID() const;
  int indexInPlaylist() const;
  // The name of the task's log (for the failed-download log).
  QString logFileID() const;
  // The analysis result, or null before the analysis ended.
  OVMediaSniffingResultPtr sniffingResult() const;
  // Whether the page belongs to a site ("youtube", "vimeo", ...): the site
  // name is compared with the labels of the page's host.
  bool isSiteof(const QString& site) const;
  QString browser() const;
  void setBrowser(const QString& browser);

  // ---- where it is ----
  int downloadStatus() const;
  qint64 mediaSize() const;       // bytes; 0 while unknown
  qint64 downloadedSize() const;  // bytes on disk so far
  qint64 downloadSpeed() const;   // bytes per second now; 0 when not downloading
  // The last failure (code 0 and an empty message when none).
  OVDownloadError lastError() const;

  // ---- observers (not owned) ----
  void addObserver(OVMediaDownloadTaskObserver* observer);
  void removeObserver(OVMediaDownloadTaskObserver* observer);
  QList<OVMediaDownloadTaskObserver*> observers() const;

  // ---- commands ----
  void pause();
  void resume();
  void retry();
  void cancel();

 protected:
  OVMediaDownloadTask();

 private:
  friend class OVMediaDownloadTaskDispatcher;
  friend class VDDownloadJob;
  struct Private;
  std::unique_ptr<Private> d;
};
