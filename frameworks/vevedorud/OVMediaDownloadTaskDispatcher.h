#pragma once
// The engine's queue of downloads. One per application, made by
// Vevedorud::createMediaDownloadTaskDispatcherWithPreference().
//
// It asks the server what an address is (a HEAD request): a media file is
// downloaded as it is, any other address is analysed as a page with yt-dlp
// (a child process, `yt-dlp -J`). It transfers the chosen media over HTTP itself (ranges, so that a paused,
// failed or interrupted download goes on where it stopped, also after a
// crash), joins separate video and audio streams with ffmpeg, writes
// subtitles beside the media, runs at most "download-max-tasks" transfers at
// once, and keeps every unfinished task in the "Downloading" table of the
// library file so that the next start restores it. A finished file is
// written under a temporary name in the download folder and renamed to its
// own name only when it is complete, never over an existing file (a taken
// name becomes "name (2).ext", ...). The name is written to the library
// before the rename: a task whose file took its name just before a kill is
// finished at the next start, not fetched again.
//
// Addresses other than http/https, and addresses that name this machine's
// files, are refused: no task is made.
//
// Main thread only. Reports reach the delegate and the tasks' observers on
// the main thread.
//
// Preference keys (setObject):
//   "download-max-tasks"         number of transfers at once (default 4)
//   "download-directory"         folder of finished files
//   "download-desire-resolution-4-Youtube"  preferred vertical resolution
//   "download-subtitle-4-Youtube"           also fetch subtitles (bool)
//   "download-auto-resume"       resume interrupted tasks at load (bool): tasks
//                                that were analysing, waiting or downloading
//                                come back waiting; without it, paused
//   "download-speedup"           turbo: several connections per transfer (bool;
//                                for files of known size, in pieces of 1 MB or more)
//   "download-ffmpeg"            path of the ffmpeg program (default: the one
//                                beside the executable, else ffmpeg on PATH)
//   "download-tallowmux"         kept for compatibility; unused
//   "download-ytdlp"             path of the yt-dlp program (default: the
//                                updated copy in the data folder when it is
//                                newer than the system's and answers, else
//                                yt-dlp on PATH)
//   "download-stall-timeout"     milliseconds without data before a transfer
//                                fails (default 30000)
//   "download-analysis-timeout"  milliseconds an analysis may take (default 180000)
//
// Parameters of an add request (QVariantMap):
//   "Contents"      content mask (OVMediaDownloadTask::kContent*)
//   "Quality"       wanted vertical resolution (closest available wins)
//   "Format"        wanted container ("mp4", "webm", "mp3", ...)
//   "SubtitleCode"  subtitle language code (with kContentSubtitles)
//   "Cookies"       cookie text sent with the page's requests
//   "Title", "Duration", "PageUrl"  given by playlist entries; kept
//   "Browser"       the browser the address came from

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

#include "OVMediaDownloadTask.h"
#include "OVMediaDownloadTaskDispatcherDelegate.h"

class OVMediaDownloadTaskDispatcher : public QObject {
  Q_OBJECT

 public:
  ~OVMediaDownloadTaskDispatcher() override;

  void setDelegate(OVMediaDownloadTaskDispatcherDelegate* delegate);
  OVMediaDownloadTaskDispatcherDelegate* delegate() const;

  void setObject(const QVariant& value, const QString& preferenceKey);
  QVariant objectForPreferenceKey(const QString& preferenceKey) const;

  // Opens (or creates) the library file, restores its unfinished tasks and
  // reports each through mediaDownloadTaskDidLoad(), in queue order. With
  // "download-auto-resume" on, tasks that were downloading are resumed.
  bool loadMediaDownloadTasksCompatibleDatabase(const QString& libraryPath);
  // Whether the library file holds unfinished tasks for the call above to
  // restore. Reads the file only; any thread (a start asks it before it
  // makes the queue). Also true when the file cannot be read, so that the
  // load reports why.
  static bool libraryHoldsTasks(const QString& libraryPath);

  // What the address is: kContentPlaylist (16) for a playlist page,
  // kContentVideo (2) for a single media page or a direct media address,
  // 0 for an address the engine refuses.
  int userSelectedContentOfURL(const QString& url) const;

  // A new task for the address, queued (reported by mediaDownloadTaskDidAdded;
  // for a playlist the entries come through mediaDownloadTasksDidAdd once
  // the playlist is analysed). Null for a refused address.
  OVMediaDownloadTaskPtr addMediaDownloadTask(const QString& url, const QVariantMap& params);
  // The entries of a playlist, given by the caller (maps with "PageUrl",
  // "Title", "Duration"), as tasks of the playlist at `from`.
  QList<OVMediaDownloadTaskPtr> addMediaDownloadTasks(const QVariantList& items,
                                                      const QString& from,
                                                      const QVariantMap& params);
  // An analysis only (for the options window): the task analyses the
  // address, reports to the given observers, and is not in the queue until
  // snifferTaskStartDownload() puts it there with the chosen parameters.
  // For a refused address the task reports mediaDownloadSniffingDidFailed()
  // (kErrUnsupportedAddress) at once and never joins the queue.
  OVMediaDownloadTaskPtr addMediaSnifferTask(const QString& url, const QString& browser,
                                             const QList<OVMediaDownloadTaskObserver*>& observers);
  void snifferTaskStartDownload(const OVMediaDownloadTaskPtr& task, const QVariantMap& params);

  // An empty list means every task of the queue.
  void pauseTasks(const QList<OVMediaDownloadTaskPtr>& tasks);
  void restartTasks(const QList<OVMediaDownloadTaskPtr>& tasks);
  // Removes the tasks and their partial files (never a finished file).
  void removeTasks(const QList<OVMediaDownloadTaskPtr>& tasks);
  // Stops every transfer; the tasks stay in the library for the next start.
  void cancelAllTasks();
  // The queue's order from now on: these tasks first, in this order.
  void rearrange(const QList<OVMediaDownloadTaskPtr>& tasks);
  // Writes every task's state to the library now.
  void synchronize();

  // The tasks of the queue, in queue order.
  QList<OVMediaDownloadTaskPtr> tasks() const;

 private:
  friend class Vevedorud;
  friend class OVMediaDownloadTask;
  explicit OVMediaDownloadTaskDispatcher(const QVariantMap& preferences);
  // The commands of a task.
  void pauseTask(const OVMediaDownloadTaskPtr& task);
  void resumeTask(const OVMediaDownloadTaskPtr& task);
  void cancelTask(const OVMediaDownloadTaskPtr& task);
  struct Private;
  std::unique_ptr<Private> d;
};

using OVMediaDownloadTaskDispatcherPtr = std::shared_ptr<OVMediaDownloadTaskDispatcher>;
