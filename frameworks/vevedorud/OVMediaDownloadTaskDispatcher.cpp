/*
 * Runs the download queue: it takes addresses in, analyses them, starts transfers up to a limit,
 * stores the tasks in the library and hands finished files over. A task normally goes from waiting
 * for analysis through analysing, waiting and downloading to completed and finished; schedule()
 * starts the two working steps in queue order, and callbacks of the analyzer and the download job
 * drive the rest. Reports to observers and the delegate are posted to the event loop, so they
 * arrive after the code that caused them has returned. Stopping a job is asynchronous, and the
 * task's afterStop field says what its end shall mean. Sniffer tasks are analysed outside the
 * queue until their download is started.
 */
#include "OVMediaDownloadTaskDispatcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "IM_Logger.h"
#include "OVMediaDownloadTaskPrivate.h"
#include "Paths.h"
#include "VDAddress.h"
#include "VDAnalyzer.h"
#include "VDDownloadJob.h"
#include "VDFileNames.h"
#include "VDNetwork.h"
#include "VDTaskLog.h"
#include "VDTaskStore.h"
#include "VDTools.h"
#include "VevedorudUpdater.h"

namespace {

// These values apply when a preference is missing, is not a number or lies below its minimum.
constexpr int kDefaultMaxTasks = 4;
constexpr int kDefaultStallMs = 30000;
constexpr int kDefaultAnalysisMs = 180000;
constexpr int kPersistMs = 1000;
// 20 << 20 is 20,971,520 bytes, the limit for a thumbnail and for a site icon alike.
constexpr qint64 kMaxPictureBytes = 20 << 20;
// Links of a page are good for hours, not days: an older analysis is done
// again before a retry.
constexpr qint64 kAnalysisFreshSeconds = 3 * 3600;

using Observer = OVMediaDownloadTaskObserver;
using TaskPtr = OVMediaDownloadTaskPtr;
using Report = std::function<void(Observer*, const TaskPtr&)>;

// Only names the file; nothing is converted. The query is not part of the path, so
// "/a/cover.PNG?x=1" gives "png", while an unknown or missing suffix gives "jpg".
QString pictureExt(const QUrl& url) {
  const QString suffix = QFileInfo(url.path()).suffix().toLower();
  static const QStringList kKnown = {"jpg", "jpeg", "png", "webp", "gif"};
  return kKnown.contains(suffix) ? suffix : QStringLiteral("jpg");
}

}  // namespace

struct OVMediaDownloadTaskDispatcher::Private {
  // Parent of the jobs and analyzers, and the context of posted calls: Qt drops those still queued
  // when this object is destroyed.
  OVMediaDownloadTaskDispatcher* q = nullptr;
  QVariantMap prefs;
  OVMediaDownloadTaskDispatcherDelegate* delegate = nullptr;
  // The order in this list is the order in which tasks are started.
  QList<TaskPtr> queue;
  // Keeps tasks whose analysis was asked for by a window; they are not scheduled and not stored.
  QList<TaskPtr> sniffers;
  // Null until a library is loaded. Until then tasks run without being saved.
  std::unique_ptr<VDTaskStore> store;
  std::unique_ptr<VDNetwork> network;
  QString workspace;
  QTimer persistTimer;
  // True while a schedule() call is posted, so many requests in one turn of the event loop lead to
  // one pass.
  bool scheduleQueued = false;
  bool destroying = false;
  qint64 nextOrder = 1;
  // Hosts whose icon was asked for in this run. They are not taken out again, so a failed fetch is
  // not repeated before the next start.
  QSet<QString> iconHosts;
  QHash<QString, QList<std::weak_ptr<OVMediaDownloadTask>>> iconWaiters;
  VevedorudUpdater* updater = nullptr;

  // ---------------------------------------------------------- self-update

  // At most one look for a newer yt-dlp a day, in the background; a newer
  // copy it keeps is used from the next analysis on, and the delegate hears
  // of it so that it can offer a restart.
  void checkForToolUpdateWhenDue() {
    // The updater also marks that this ran, so loading a library triggers it at most once per
    // dispatcher.
    if (updater) return;
    // What a check killed half-way left goes at every start, due or not.
    VevedorudUpdater::removeLeftoverDownloads();
    // The verdict on a kept copy is found before the first analysis needs it.
    VevedorudUpdater::chooseTool(q, [](const QString&) {});
    updater = new VevedorudUpdater(q);
    // An empty update address switches the check off.
    if (updater->updateURL().trimmed().isEmpty()) return;
    const QString stamp = QFileInfo(VevedorudUpdater::keptToolPath()).absolutePath() +
                          QStringLiteral("/update-checked");
    // The stamp file's modification time counts, not its text: a stamp 23 hours old ends the
    // function here, one 25 hours old lets the check run.
    const QFileInfo last(stamp);
    if (last.exists() && last.lastModified().secsTo(QDateTime::currentDateTime()) < 24 * 3600)
      return;
    QDir().mkpath(last.absolutePath());
    QFile touch(stamp);
    // Stamped before the check starts, so a check that fails also counts for the day.
    if (touch.open(QIODevice::WriteOnly | QIODevice::Truncate))
      touch.write(QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8());
    touch.close();
    QObject::connect(
        updater, &VevedorudUpdater::updateDidComplete, q, [this](const QVariantMap& info) {
          IM_Logger::share().info(QStringLiteral("vevedorud: yt-dlp %1 kept at %2")
                                      .arg(info.value(QStringLiteral("version")).toString(),
                                           info.value(QStringLiteral("path")).toString()));
          tellDelegate([info](OVMediaDownloadTaskDispatcherDelegate* dg) {
            dg->vevedorudUpdateDidComplete2(info);
          });
        });
    QObject::connect(updater, &VevedorudUpdater::finished, q, [](const QString& reason) {
      IM_Logger::share().info(QStringLiteral("vevedorud: no yt-dlp update: %1").arg(reason));
    });
    updater->checkForUpdate();
  }

  // ---------------------------------------------------------- settings

  int intPref(const char* key, int fallback, int min) const {
    // A value below the minimum gives the fallback and is not raised to the minimum: 0 for
    // "download-max-tasks" means 4, not 1.
    bool ok = false;
    const int v = prefs.value(QLatin1String(key)).toInt(&ok);
    return ok && v >= min ? v : fallback;
  }
  int maxTasks() const { return intPref("download-max-tasks", kDefaultMaxTasks, 1); }
  int stallMs() const { return intPref("download-stall-timeout", kDefaultStallMs, 100); }
  int analysisMs() const { return intPref("download-analysis-timeout", kDefaultAnalysisMs, 1000); }
  bool autoResume() const { return prefs.value(QStringLiteral("download-auto-resume")).toBool(); }
  QString downloadFolder() const {
    QString folder = platform::Paths::expandTilde(
        prefs.value(QStringLiteral("download-directory")).toString().trimmed());
    if (folder.isEmpty())
      folder = platform::Paths::movies() + QStringLiteral("/Zadovizo Razodev/Downloaded");
    return QDir::cleanPath(folder);
  }
  unsigned desiredQuality() const {
    // A negative preference becomes 0, which stands for no wish.
    return unsigned(
        std::max(0, prefs.value(QStringLiteral("download-desire-resolution-4-Youtube")).toInt()));
  }

  // ---------------------------------------------------------- reports

  void post(std::function<void()> fn) {
    // Queued even when called on the same thread, so callers can finish changing state before
    // anyone reacts.
    QMetaObject::invokeMethod(q, std::move(fn), Qt::QueuedConnection);
  }

  // Each observer present when the report is delivered hears it (one that
  // left meanwhile does not), then the state change when asked.
  void tell(const TaskPtr& task, Report report, bool stateChanged = false) {
    post([task, report, stateChanged] {
      // The copy lets a report add or remove observers while the loop runs. The live list is asked
      // again before each call, including the second one, because the pointers are not owned and
      // an observer that left may be gone.
      const QList<Observer*> snapshot = task->d->observers;
      for (Observer* o : snapshot) {
        if (!task->d->observers.contains(o)) continue;
        if (report) report(o, task);
        if (stateChanged && task->d->observers.contains(o)) o->taskDidChangeState(task);
      }
    });
  }

  // The state changes at once and the report follows later, so an observer that reads the state
  // may already see a newer one.
  void setState(const TaskPtr& task, int state, Report report = nullptr) {
    task->d->state = state;
    if (state != OVMediaDownloadTask::kStateDownloading) task->d->speed = 0;
    // The failure log gets the task here and now, so callers set its error before calling this.
    if (state == OVMediaDownloadTask::kStateAnalysisFailed ||
        state == OVMediaDownloadTask::kStateFailed)
      VDTaskLog::failure(*task);
    tell(task, std::move(report), true);
  }

  void tellDelegate(std::function<void(OVMediaDownloadTaskDispatcherDelegate*)> fn) {
    post([this, fn] {
      // The delegate is looked up on delivery: a replaced one gets the report, and after it is
      // cleared nobody does.
      if (delegate) fn(delegate);
    });
  }

  // ---------------------------------------------------------- persistence

  VDTaskRow rowOf(const TaskPtr& task) const {
    const auto* t = task->d.get();
    VDTaskRow r;
    r.downloadID = t->downloadID;
    r.pageUrl = t->pageUrl;
    // Only the first part's address has a column; the full list of parts is in the resume data.
    r.downUrl = t->parts.isEmpty() ? QString() : t->parts.first().format.url;
    r.title = t->title;
    r.filePath = t->target;
    r.thumbnailPath = t->thumbnail;
    r.webIconPath = t->icon;
    r.resumeData = QJsonDocument(t->resumeJson()).toJson(QJsonDocument::Compact);
    r.status = t->state;
    r.size = t->size;
    r.downloadSize = t->downloaded;
    r.addDate = t->addDate.toString(Qt::ISODate);
    // Before a quality is chosen the column holds the wanted one, and restore() takes it as the
    // quality when the resume data has none.
    r.resolution = int(t->quality ? t->quality : t->expectQuality);
    r.cookie = t->params.value(QStringLiteral("Cookies")).toString();
    r.urlType = t->contents;
    r.subtitlePath = t->subtitlePath;
    r.onlyAudio = (t->contents & OVMediaDownloadTask::kContentAudioOnly) ? 1 : 0;
    r.guid = t->guid;
    return r;
  }

  void persist(const TaskPtr& task) {
    // A task out of the queue is not written, or a late save would bring back the row of a removed
    // task. Code that takes a task out must therefore save it first if the row is to stay.
    if (!store || !store->isOpen() || !task->d->inQueue) return;
    task->d->progressDirty = false;
    // The answer with the row id comes later and must not keep the task alive.
    std::weak_ptr<OVMediaDownloadTask> weak = task;
    store->save(rowOf(task), false, [weak](qint32 id) {
      if (auto t = weak.lock())
        if (id > 0) t->d->downloadID = id;
    });
  }

  // Returns after the store has answered, so the row id is known to the caller. It does not look
  // at inQueue; callers see to that.
  void persistNow(const TaskPtr& task) {
    if (!store || !store->isOpen()) return;
    task->d->progressDirty = false;
    const qint32 id = store->save(rowOf(task), true);
    if (id > 0) task->d->downloadID = id;
  }

  void persistProgress() {
    if (!store || !store->isOpen()) return;
    // Runs from the timer and writes only state and sizes, for tasks whose job reported progress
    // since the last save. The larger resume data is left to persist().
    for (const TaskPtr& task : queue) {
      auto* t = task->d.get();
      if (!t->progressDirty) continue;
      t->progressDirty = false;
      store->saveProgress(t->guid, t->state, t->size, t->downloaded);
    }
  }

  // ---------------------------------------------------------- tasks

  TaskPtr newTask(const QString& url, const QVariantMap& params) {
    // The constructor is protected and open to this class as a friend, which std::make_shared is
    // not. The new task is in no list yet.
    TaskPtr task(new OVMediaDownloadTask);
    auto* t = task->d.get();
    t->dispatcher = q;
    t->guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    t->pageUrl = url;
    t->params = params;
    t->contents = params.value(QStringLiteral("Contents")).toInt();
    // A missing, unreadable or negative content mask means video.
    if (t->contents <= 0) t->contents = OVMediaDownloadTask::kContentVideo;
    t->title = params.value(QStringLiteral("Title")).toString();
    t->browser = params.value(QStringLiteral("Browser")).toString();
    t->expectQuality = unsigned(std::max(0, params.value(QStringLiteral("Quality")).toInt()));
    t->addDate = QDateTime::currentDateTime();
    t->order = nextOrder++;
    t->state = OVMediaDownloadTask::kStateWaitingForAnalysis;
    return task;
  }

  void enqueue(const TaskPtr& task) {
    // The flag is kept in step with the list; owns(), persist() and finish() go by the flag alone.
    task->d->inQueue = true;
    queue << task;
  }

  bool owns(const TaskPtr& task) const {
    // Commands pass through here, so a task that was removed, is a sniffer's or belongs to another
    // dispatcher is ignored.
    return task && task->d->dispatcher == q && task->d->inQueue;
  }

  void scheduleSoon() {
    if (scheduleQueued || destroying) return;
    scheduleQueued = true;
    post([this] { schedule(); });
  }

  void schedule() {
    // Cleared before any task is started, so that a start which asks for another pass gets one.
    scheduleQueued = false;
    if (destroying) return;
    const int max = maxTasks();
    // Analyses and downloads have separate counts against the same limit: with 4, up to four tasks
    // can be analysing while four others download.
    int analysing = 0, downloading = 0;
    for (const TaskPtr& task : queue) {
      if (task->d->state == OVMediaDownloadTask::kStateAnalysing) ++analysing;
      if (task->d->state == OVMediaDownloadTask::kStateDownloading) ++downloading;
    }
    // A start can report failure and change the queue, so the loop runs over a copy and checks
    // inQueue for each task.
    const QList<TaskPtr> order = queue;
    for (const TaskPtr& task : order) {
      if (!task->d->inQueue) continue;
      if (task->d->state == OVMediaDownloadTask::kStateWaitingForAnalysis && analysing < max) {
        ++analysing;
        startAnalysis(task);
      } else if (task->d->state == OVMediaDownloadTask::kStateWaiting && downloading < max) {
        ++downloading;
        startDownload(task);
      }
    }
  }

  // ---------------------------------------------------------- analysis

  VDAnalyzer::Request analysisRequest(const TaskPtr& task, const QString& ytdlp) const {
    const auto* t = task->d.get();
    VDAnalyzer::Request r;
    r.program = ytdlp;
    r.ffprobe = VDTools::ffprobe(prefs);
    r.url = t->pageUrl;
    r.playlist =
        (t->contents & OVMediaDownloadTask::kContentPlaylist) && t->mayExpand && !t->sniffer;
    r.playlistItem = t->playlistItem;
    r.cookies = t->params.value(QStringLiteral("Cookies")).toString();
    r.timeoutMs = analysisMs();
    r.stallMs = stallMs();
    // An entry of a playlist page is a page; any other address may be a
    // media file, which the server names without a page analysis.
    r.askServer = t->playlistItem == 0;
    // The options window lists a file's qualities and duration, and sound
    // alone needs to know that the file has sound; a plain download needs
    // neither before it starts.
    r.probeMediaFile = t->sniffer || (t->contents & OVMediaDownloadTask::kContentAudioOnly);
    return r;
  }

  void startAnalysis(const TaskPtr& task) {
    auto* t = task->d.get();
    auto* analyzer = new VDAnalyzer(q);
    // Stored at once because it identifies this run: the choice of yt-dlp below compares it to
    // learn whether the analysis is still wanted.
    t->analyzer = analyzer;
    t->error = {};
    analyzer->onProgress = [this, task](double p) {
      tell(task, [p](Observer* o, const TaskPtr& tk) {
        o->mediaDownloadSniffing(tk, p);
        o->taskDidChangeProgress(tk, p);
      });
    };
    // The callbacks hold the task, so it lives as long as its analyzer does.
    analyzer->onFinished = [this, task, analyzer](std::shared_ptr<VDAnalysis> analysis) {
      analyzer->deleteLater();
      // Cleared before the result is handled: analysisDone() may start a second analysis of the
      // same task and store a new analyzer here. The old one is still running this callback, hence
      // deleteLater().
      task->d->analyzer = nullptr;
      analysisDone(task, std::move(analysis));
    };
    analyzer->onFailed = [this, task, analyzer](const OVDownloadError& e) {
      analyzer->deleteLater();
      task->d->analyzer = nullptr;
      IM_Logger::share().error(
          QStringLiteral("vevedorud: analysis of %1 failed: %2").arg(task->d->pageUrl, e.message));
      // Set before the state so that the failure log and the observers find it.
      task->d->error = e;
      setState(task, OVMediaDownloadTask::kStateAnalysisFailed,
               [e](Observer* o, const TaskPtr& tk) { o->mediaDownloadSniffingDidFailed(tk, e); });
      persist(task);
      scheduleSoon();
    };
    // Set before yt-dlp is chosen, so schedule() counts the task as analysing during that wait.
    setState(task, OVMediaDownloadTask::kStateAnalysing,
             [](Observer* o, const TaskPtr& tk) { o->mediaDownloadSniffingDidStarted(tk); });
    persist(task);
    if (t->analysis && !t->analysis->isPlaylist) {
      // Only the probes: no yt-dlp.
      analyzer->startProbes(analysisRequest(task, QString()), t->analysis);
      return;
    }
    VDTools::ytdlp(prefs, analyzer, [this, task, analyzer](const QString& ytdlp) {
      // Cancelled, removed or stopped while the program was being chosen.
      if (task->d->analyzer != analyzer) return;
      analyzer->start(analysisRequest(task, ytdlp));
    });
  }

  void analysisDone(const TaskPtr& task, std::shared_ptr<VDAnalysis> analysis) {
    auto* t = task->d.get();
    if (analysis->isPlaylist) {
      bool expand = t->mayExpand && !t->sniffer && t->playlistItem == 0 && t->inQueue;
      // A task that asked for a playlist had the delegate's consent when it was added. Any other
      // is asked about now, and without a delegate the playlist is expanded.
      if (expand && !(t->contents & OVMediaDownloadTask::kContentPlaylist))
        expand = !delegate || delegate->isPlaylistCouldAnalyst(t->pageUrl, t->params);
      if (expand) {
        expandPlaylist(task, *analysis);
        return;
      }
      // One media is wanted: the asked entry, else the first.
      const VDEntry* entry = &analysis->entries.first();
      for (const VDEntry& e : analysis->entries)
        if (t->playlistItem > 0 && e.index == t->playlistItem) entry = &e;
      // The task now stands for the entry's page. Its place is reset and expansion is forbidden,
      // so a page that again turns out to be a playlist gives one media and not more tasks.
      if (!entry->resolved) {
        // The entry is a page of its own: that page is analysed.
        t->pageUrl = entry->url;
        t->playlistItem = 0;
        t->mayExpand = false;
        startAnalysis(task);
        return;
      }
      // The place is remembered so that a later analysis of the playlist page asks for this entry.
      if (t->playlistItem == 0) t->playlistItem = entry->index;
      analysis = entry->resolved;
      if (analysis->title.isEmpty()) analysis->title = entry->title;
    }
    if (t->contents & OVMediaDownloadTask::kContentPlaylist) {
      // A playlist address that holds one media is that media.
      t->contents &= ~OVMediaDownloadTask::kContentPlaylist;
      // Keeps at least one kind of media in the mask: playlist alone (16) becomes video (2),
      // playlist with sound only (20) becomes 4, and playlist with subtitles (24) becomes 10.
      if (!(t->contents &
            (OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentAudioOnly)))
        t->contents |= OVMediaDownloadTask::kContentVideo;
    }
    // Parts exist here when an earlier run had already chosen formats.
    if (!t->parts.isEmpty()) refreshParts(task, *analysis);
    t->analysis = analysis;
    t->analysedAt = QDateTime::currentSecsSinceEpoch();
    t->result = analysis->sniffingResult();
    if (!analysis->title.isEmpty()) t->title = analysis->title;
    // The last resort is the file name in the address without its last suffix:
    // "/media/clip.final.mp4" gives "clip.final".
    if (t->title.isEmpty()) t->title = QFileInfo(QUrl(t->pageUrl).path()).completeBaseName();
    // An estimate for display, made only while no size is known. A sum below 0 is stored as 0,
    // which means unknown.
    if (t->size == 0) {
      const VDChoice choice =
          analysis->choose(t->contents, wantedQuality(task), wantedFormat(task));
      if (choice.valid)
        t->size =
            std::max<qint64>(0, choice.main.fileSize + (choice.audio ? choice.audio->fileSize : 0));
    }
    // A sniffer task gets this state too but is not started, since schedule() looks only at the
    // queue.
    setState(task, OVMediaDownloadTask::kStateWaiting,
             [](Observer* o, const TaskPtr& tk) { o->mediaDownloadSniffingDidCompleted(tk); });
    fetchPictures(task);
    persist(task);
    scheduleSoon();
  }

  // After a new analysis, the parts keep their files when their formats are
  // still offered (with fresh addresses); otherwise the choice is made anew.
  void refreshParts(const TaskPtr& task, const VDAnalysis& analysis) {
    auto* t = task->d.get();
    bool allFound = true;
    for (VDPart& p : t->parts) {
      bool found = false;
      for (const VDFormat& f : analysis.formats) {
        // The transfer kind must match as well as the id, because the part's path and files were
        // laid out for either a plain transfer or the tool.
        if (f.formatId == p.format.formatId && f.isPlainHttp() == !p.tool) {
          // Only the format is replaced; path, segments and progress stay, so the transfer can go
          // on.
          p.format = f;
          found = true;
          break;
        }
      }
      // One missing format discards all parts, including those that were found.
      allFound = allFound && found;
    }
    if (allFound) return;
    // The file names come from the parts, so the files go before the list is cleared. An empty
    // list makes startDownload() call prepare() again.
    removePartialFiles(task);
    t->parts.clear();
  }

  void expandPlaylist(const TaskPtr& head, const VDAnalysis& analysis) {
    auto* h = head->d.get();
    const QString name = !analysis.playlistTitle.isEmpty() ? analysis.playlistTitle
                         : !h->title.isEmpty()             ? h->title
                                                           : QUrl(h->pageUrl).host();
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The entries inherit the head's parameters, such as cookies and format, but not the title and
    // duration, which describe the head.
    QVariantMap base = h->params;
    base.remove(QStringLiteral("Title"));
    base.remove(QStringLiteral("Duration"));
    QList<TaskPtr> entries;
    for (const VDEntry& e : analysis.entries) {
      const bool ownPage = VDAddress::isAccepted(e.url);
      // Without an address of its own or a finished analysis an entry gives nothing to download,
      // and it is skipped.
      if (!ownPage && !e.resolved) continue;
      QVariantMap params = base;
      if (!e.title.isEmpty()) params.insert(QStringLiteral("Title"), e.title);
      if (e.duration > 0) params.insert(QStringLiteral("Duration"), e.duration);
      TaskPtr task = newTask(ownPage ? e.url : h->pageUrl, params);
      auto* t = task->d.get();
      t->contents = h->contents & ~OVMediaDownloadTask::kContentPlaylist;
      if (!(t->contents &
            (OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentAudioOnly)))
        t->contents |= OVMediaDownloadTask::kContentVideo;
      t->playlistName = name;
      t->playlistUUID = uuid;
      t->indexInPlaylist = e.index;
      t->mayExpand = false;
      t->browser = h->browser;
      // An entry analysed along with the playlist takes that result over; startAnalysis() then
      // only probes it.
      if (e.resolved) {
        t->analysis = e.resolved;
        if (!e.resolved->title.isEmpty()) t->title = e.resolved->title;
        // The entry lives on the playlist's page: later runs of yt-dlp ask
        // for it by its place there.
        if (!ownPage || QUrl(e.url).adjusted(QUrl::StripTrailingSlash) ==
                            QUrl(h->pageUrl).adjusted(QUrl::StripTrailingSlash))
          t->playlistItem = e.index;
      }
      entries << task;
    }
    // The head stays in the queue as failed, so the user can see it and retry.
    if (entries.isEmpty()) {
      h->error = {OVDownloadError::kErrAnalysis,
                  QStringLiteral("The playlist holds no entries that can be downloaded.")};
      const OVDownloadError e = h->error;
      setState(head, OVMediaDownloadTask::kStateAnalysisFailed,
               [e](Observer* o, const TaskPtr& tk) { o->mediaDownloadSniffingDidFailed(tk, e); });
      persist(head);
      return;
    }
    // The entries take the head's place: a queue A, H, B whose head H yields X and Y becomes A, X,
    // Y, B.
    const qsizetype at = queue.indexOf(head);
    queue.removeAll(head);
    h->inQueue = false;
    for (qsizetype i = 0; i < entries.size(); ++i) {
      entries[i]->d->inQueue = true;
      queue.insert(std::min(queue.size(), at + i), entries[i]);
    }
    // The order is part of each row's resume data, so the numbers must be set before the rows are
    // built.
    renumber();
    if (store && store->isOpen()) {
      QList<VDTaskRow> rows;
      for (const TaskPtr& e : entries) rows << rowOf(e);
      const QList<qint32> ids = store->replace(rows, h->guid);
      // Ids are matched to entries by position; an id that is not positive is passed over.
      for (qsizetype i = 0; i < entries.size() && i < ids.size(); ++i)
        if (ids[i] > 0) entries[i]->d->downloadID = ids[i];
    }
    IM_Logger::share().info(QStringLiteral("vevedorud: the playlist %1 gives %2 tasks")
                                .arg(h->pageUrl)
                                .arg(entries.size()));
    tell(head, [](Observer* o, const TaskPtr& tk) { o->mediaDownloadSniffingDidCompleted(tk); });
    // Posted before the removal of the head, so the delegate hears of the new tasks first.
    tellDelegate([entries](OVMediaDownloadTaskDispatcherDelegate* dg) {
      dg->mediaDownloadTasksDidAdd(entries);
    });
    tellDelegate([head](OVMediaDownloadTaskDispatcherDelegate* dg) {
      dg->mediaDownloadTaskWillbeRemoved(head);
    });
    scheduleSoon();
  }

  void renumber() {
    // Numbers only grow: with nextOrder at 8, three tasks get 8, 9 and 10, and the next one added
    // gets 11 and sorts last.
    for (const TaskPtr& task : queue) task->d->order = nextOrder++;
  }

  // ---------------------------------------------------------- pictures

  void fetchPictures(const TaskPtr& task) {
    // Pictures live beside the library, so there is no place for them before one is loaded.
    if (workspace.isEmpty()) return;
    auto* t = task->d.get();
    // A picture does not keep a removed task alive; its file is still put in place, but no task is
    // told.
    std::weak_ptr<OVMediaDownloadTask> weak = task;
    const QUrl thumb(t->analysis ? t->analysis->thumbnail : QString());
    if (VDAddress::isFetchable(thumb) &&
        (t->thumbnail.isEmpty() || !QFileInfo::exists(t->thumbnail))) {
      const QString dir = workspace + QStringLiteral("/Thumbnail");
      QDir().mkpath(dir);
      // Written under a hidden name and renamed when complete, so the final name does not show
      // half a picture.
      const QString tmp = dir + QStringLiteral("/.") + t->guid + QStringLiteral(".part");
      const QString final = dir + QLatin1Char('/') + t->guid + QLatin1Char('.') + pictureExt(thumb);
      QFile::remove(tmp);
      VDTransferPlan plan;
      plan.url = thumb;
      plan.partPath = tmp;
      plan.stallMs = stallMs();
      plan.maxBytes = kMaxPictureBytes;
      // The media's headers; the cookies only of the picture's own host.
      if (t->analysis && !t->analysis->formats.isEmpty())
        plan.headers = t->analysis->formats.first().headers;
      plan.cookies = t->cookies();
      network->start(plan, [this, weak, tmp, final](const VDTransferReport& r) {
        if (r.type == VDTransferReport::Progress) return;
        // An empty picture counts as a failure. std::rename replaces an older file of that name on
        // POSIX systems, which QFile::rename would refuse to do.
        if (r.type != VDTransferReport::Done || r.onDisk == 0 ||
            std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(final).constData()) !=
                0) {
          QFile::remove(tmp);
          return;
        }
        if (auto task = weak.lock()) {
          task->d->thumbnail = final;
          persist(task);
        }
      });
    }
    const QUrl page(t->pageUrl);
    QString host = page.host().toLower();
    // port() is -1 when the address names none. A named port is added to the key, as in "_8080",
    // so two servers on one host keep separate icons.
    if (page.port() > 0) host += QLatin1Char('_') + QString::number(page.port());
    if (host.isEmpty() || !t->icon.isEmpty()) return;
    const QString dir = workspace + QStringLiteral("/Favicon");
    const QString final =
        dir + QLatin1Char('/') + VDFileNames::safeStem(host) + QStringLiteral(".ico");
    // An icon from an earlier run is used again; an empty file does not count.
    if (QFileInfo(final).size() > 0) {
      t->icon = final;
      return;
    }
    // One fetch per site and run; every task of the site that comes while it
    // is under way gets its result.
    if (iconHosts.contains(host)) {
      // No entry here means the fetch is over without an icon, and the task goes without one in
      // this run.
      auto waiting = iconWaiters.find(host);
      if (waiting != iconWaiters.end()) *waiting << std::weak_ptr<OVMediaDownloadTask>(task);
      return;
    }
    iconHosts.insert(host);
    iconWaiters[host] << std::weak_ptr<OVMediaDownloadTask>(task);
    QDir().mkpath(dir);
    // Named after the first task that asked, though the result goes to all tasks waiting for the
    // host.
    const QString tmp = dir + QStringLiteral("/.") + t->guid + QStringLiteral(".part");
    QFile::remove(tmp);
    VDTransferPlan plan;
    plan.url = page.resolved(QUrl(QStringLiteral("/favicon.ico")));
    plan.partPath = tmp;
    plan.stallMs = stallMs();
    plan.maxBytes = kMaxPictureBytes;
    plan.maxRedirects = 5;
    network->start(plan, [this, tmp, final, host](const VDTransferReport& r) {
      if (r.type == VDTransferReport::Progress) return;
      // Taken only at the end of the transfer, as progress reports return above. Removing the list
      // on failure as well keeps later tasks from waiting for an answer that will not come.
      const auto waiters = iconWaiters.take(host);
      if (r.type != VDTransferReport::Done || r.onDisk == 0 ||
          std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(final).constData()) !=
              0) {
        QFile::remove(tmp);
        return;
      }
      for (const auto& weak : waiters) {
        if (const TaskPtr task = weak.lock()) {
          if (!task->d->icon.isEmpty()) continue;
          task->d->icon = final;
          persist(task);
        }
      }
    });
  }

  // ---------------------------------------------------------- download

  unsigned wantedQuality(const TaskPtr& task) const {
    // The task's own wish comes before the general preference; 0 in both means there is none.
    return task->d->expectQuality ? task->d->expectQuality : desiredQuality();
  }
  QString wantedFormat(const TaskPtr& task) const {
    return task->d->params.value(QStringLiteral("Format")).toString();
  }

  // Needs a finished analysis. Fixes formats, paths and target for the whole download; when it
  // answers false the task has already been marked as failed, so the caller just returns.
  bool prepare(const TaskPtr& task) {
    auto* t = task->d.get();
    const VDChoice choice =
        t->analysis->choose(t->contents, wantedQuality(task), wantedFormat(task));
    if (!choice.valid) {
      failDownload(
          task,
          {OVDownloadError::kErrAnalysis,
           QStringLiteral("The page offers nothing of what was asked (%1): choose another kind of "
                          "download, then retry.")
               .arg((t->contents & OVMediaDownloadTask::kContentAudioOnly)
                        ? QStringLiteral("sound")
                        : QStringLiteral("video"))});
      return false;
    }
    // The folder is kept in the task, so changing the preference later does not move a download
    // that has parts.
    t->folder = downloadFolder();
    t->stem = VDFileNames::safeStem(t->title, QUrl(t->pageUrl).host());
    t->post = int(choice.post);
    t->outputExt = choice.outputExt;
    t->quality = choice.quality;
    t->parts.clear();
    const auto addPart = [&](const QString& kind, const VDFormat& f) {
      VDPart p;
      p.kind = kind;
      p.format = f;
      // Formats that are not plain HTTP go to the external tool. Such a part gets a name with its
      // media extension, mp4 when the format names none; a plain one gets a part name.
      p.tool = !f.isPlainHttp();
      const QString ext = f.ext.isEmpty() ? QStringLiteral("mp4") : f.ext;
      p.path = p.tool ? VDFileNames::hiddenPath(t->folder, t->stem, t->guid,
                                                kind + QStringLiteral("-tool"), ext)
                      : VDFileNames::partPath(t->folder, t->stem, t->guid, kind);
      t->parts << p;
    };
    // The main part has kind "v" even when only sound was asked for; "a" is the separate sound
    // that accompanies it.
    addPart(QStringLiteral("v"), choice.main);
    if (choice.audio) addPart(QStringLiteral("a"), *choice.audio);
    // Subtitles come either because the task asks for them or, on YouTube pages, through the
    // preference, which does not apply to sound-only tasks.
    const bool wantSubtitle =
        (t->contents & OVMediaDownloadTask::kContentSubtitles) ||
        (prefs.value(QStringLiteral("download-subtitle-4-Youtube")).toBool() &&
         task->isSiteof(QStringLiteral("youtube")) &&
         !(t->contents & OVMediaDownloadTask::kContentAudioOnly));
    t->subtitle.reset();
    t->matchSubtitle = false;
    if (wantSubtitle) {
      QString code = t->params.value(QStringLiteral("SubtitleCode")).toString();
      if (code.isEmpty()) code = QStringLiteral("en");
      t->subtitle = t->analysis->subtitleFor(code);
      // Stays false when the page has no subtitles in the language; the download goes on without
      // them.
      t->matchSubtitle = t->subtitle.has_value();
    }
    // The expected name. When the job completes, the name it reports replaces this one.
    t->target = t->folder + QLatin1Char('/') + t->stem + QLatin1Char('.') + t->outputExt;
    qint64 estimate = 0;
    // Replaces the analysis estimate; the job's total takes over as soon as it is known.
    for (const VDPart& p : t->parts) estimate += p.format.fileSize;
    t->size = estimate;
    return true;
  }

  void startDownload(const TaskPtr& task) {
    auto* t = task->d.get();
    // Nothing can be chosen without an analysis, so the task goes back one step and another pass
    // is asked for.
    if (!t->analysis) {
      setState(task, OVMediaDownloadTask::kStateWaitingForAnalysis,
               [](Observer* o, const TaskPtr& tk) { o->mediaDownloadDownloadDidReset(tk); });
      scheduleSoon();
      return;
    }
    // Existing parts mean the download is being continued: choosing again would give up the files
    // already begun.
    if (t->parts.isEmpty() && !prepare(task)) return;
    VDTools::ytdlp(prefs, q, [this, task](const QString& ytdlp) {
      // Paused, removed or started meanwhile (the choice may take a moment).
      if (!owns(task) || task->d->state != OVMediaDownloadTask::kStateWaiting || task->d->job)
        return;
      beginDownload(task, ytdlp);
    });
  }

  void beginDownload(const TaskPtr& task, const QString& ytdlp) {
    auto* t = task->d.get();
    t->error = {};
    // Starts from what is on disk, so a continued download does not begin its display at 0.
    t->downloaded = t->bytesOnDisk();
    VDDownloadJob::Settings settings;
    settings.ytdlp = ytdlp;
    settings.ffmpeg = VDTools::ffmpeg(prefs);
    settings.stallMs = stallMs();
    settings.network = network.get();
    settings.turbo = prefs.value(QStringLiteral("download-speedup")).toBool();
    auto* job = new VDDownloadJob(task, settings, q);
    t->job = job;
    // Clears a wish left from an earlier run, or it would decide what this job's next stop means.
    t->afterStop = OVMediaDownloadTask::Private::AfterStop::None;
    job->onProgress = [this, task](qint64 done, qint64 total, qint64 speed) {
      auto* tk = task->d.get();
      tk->downloaded = done;
      // An unknown total leaves the estimate in place.
      if (total > 0) tk->size = total;
      tk->speed = speed;
      tk->progressDirty = true;
      // The estimate may be too low, so the value is capped: 30 of 120 bytes gives 25, 130 of 120
      // gives 100, and an unknown size gives 0.
      const double pct =
          tk->size > 0 ? std::min(100.0, 100.0 * double(done) / double(tk->size)) : 0.0;
      tell(task, [speed, pct](Observer* o, const TaskPtr& x) {
        o->mediaDownloadDownloading(x, speed);
        o->taskDidChangeProgress(x, pct);
      });
    };
    // The parts are what a restart continues from, so each change is saved and does not wait for
    // the timer.
    job->onPartsChanged = [this, task] { persist(task); };
    // Written at once, before the rename: the next start must know the name.
    job->onClaiming = [this, task] {
      // Must wait for the store: if the program ends right after the rename, restore() recognises
      // the finished file by the claim in this row.
      if (task->d->inQueue) persistNow(task);
    };
    job->onCompleted = [this, task, job](const QString& file, const QString& subtitle) {
      job->deleteLater();
      auto* tk = task->d.get();
      tk->job = nullptr;
      tk->target = file;
      tk->subtitlePath = subtitle;
      // The file's real size replaces estimate and progress, so both agree.
      tk->size = tk->downloaded = QFileInfo(file).size();
      IM_Logger::share().info(
          QStringLiteral("vevedorud: %1 is complete: %2").arg(tk->pageUrl, file));
      setState(task, OVMediaDownloadTask::kStateCompleted,
               [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidCompleted(x); });
      // Saved as completed before the task is handed over, so a restart in between hands it over
      // and does not fetch it again.
      persist(task);
      // finish() posts its work after the completion report, so observers hear "completed" before
      // "finished".
      finish(task);
      scheduleSoon();
    };
    job->onFailed = [this, task, job](const OVDownloadError& e) {
      job->deleteLater();
      task->d->job = nullptr;
      failDownload(task, e);
    };
    job->onStopped = [this, task, job] {
      job->deleteLater();
      auto* tk = task->d.get();
      tk->job = nullptr;
      // Recounted from the files, because the last progress report may not match what was written.
      tk->downloaded = tk->bytesOnDisk();
      stopped(task);
    };
    // The state is set before the job starts, so its first callback finds the task downloading.
    setState(task, OVMediaDownloadTask::kStateDownloading,
             [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidStarted(x); });
    persist(task);
    job->start();
  }

  // Serves both a failed job and a failed choice in prepare(), where no job exists. Partial files
  // stay for a retry.
  void failDownload(const TaskPtr& task, const OVDownloadError& e) {
    auto* t = task->d.get();
    t->error = e;
    t->downloaded = t->bytesOnDisk();
    IM_Logger::share().error(
        QStringLiteral("vevedorud: download of %1 failed: %2").arg(t->pageUrl, e.message));
    setState(task, OVMediaDownloadTask::kStateFailed,
             [e](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidFailed(x, e); });
    persist(task);
    scheduleSoon();
  }

  void stopped(const TaskPtr& task) {
    auto* t = task->d.get();
    using AfterStop = OVMediaDownloadTask::Private::AfterStop;
    // Read and cleared together, so the wish applies to this stop only.
    const AfterStop after = t->afterStop;
    t->afterStop = AfterStop::None;
    switch (after) {
      // remove() has already dropped the task and its row; the files had to wait until the job no
      // longer wrote to them.
      case AfterStop::Remove:
        removePartialFiles(task);
        return;
      // The state stays "downloading" in the row, which the next start reads as an interrupted
      // download.
      case AfterStop::Shutdown:
        if (store && store->isOpen())
          store->saveProgress(t->guid, t->state, t->size, t->downloaded);
        return;
      // Resume was asked for while the job was still stopping, so the task queues again without
      // passing through paused.
      case AfterStop::Resume:
        setState(task, OVMediaDownloadTask::kStateWaiting,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidReset(x); });
        break;
      case AfterStop::Cancel:
        setState(task, OVMediaDownloadTask::kStatePaused,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidCanceled(x); });
        break;
      // A stop nobody asked for by name ends as paused too, so the task can still be resumed.
      default:
        setState(task, OVMediaDownloadTask::kStatePaused,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidPaused(x); });
        break;
    }
    persist(task);
    scheduleSoon();
  }

  // The task leaves the queue for good: observers, then the delegate, then
  // its row goes.
  void finish(const TaskPtr& task) {
    post([this, task] {
      auto* t = task->d.get();
      // Time has passed since the call was posted: the task may have been removed, or an earlier
      // call may have finished it already.
      if (!t->inQueue || t->state != OVMediaDownloadTask::kStateCompleted) return;
      t->state = OVMediaDownloadTask::kStateFinished;
      const QList<Observer*> snapshot = t->observers;
      for (Observer* o : snapshot) {
        if (t->observers.contains(o)) o->mediaDownloadDownloadDidFinished(task);
        if (t->observers.contains(o)) o->taskDidChangeState(task);
      }
      if (delegate) delegate->mediaDownloadTaskDidFinished(task);
      t->inQueue = false;
      queue.removeAll(task);
      // The row goes last. If the program ends before this, the next start finds the completed
      // task and hands it over again.
      if (store && store->isOpen()) store->remove(t->guid);
      scheduleSoon();
    });
  }

  // A task restored with its file finished: what its run left undone once
  // the file had its name (the subtitle's name, the parts' files) is done
  // now, then the task is handed over.
  void finishRestored(const TaskPtr& task) {
    auto* t = task->d.get();
    if (t->subtitle && t->subtitlePath.isEmpty() && !t->folder.isEmpty() && !t->stem.isEmpty()) {
      const QString sub = VDFileNames::partPath(t->folder, t->stem, t->guid, QStringLiteral("sub"));
      if (QFileInfo(sub).isFile())
        t->subtitlePath = VDDownloadJob::placeSubtitle(sub, t->target, t->outputExt, *t->subtitle);
    }
    // Must follow the subtitle step, because this also deletes the subtitle's working file.
    removePartialFiles(task);
    persist(task);
    finish(task);
  }

  // Call only when no job is writing to these files. The finished file is spared when a part has
  // the same path and the task is completed.
  void removePartialFiles(const TaskPtr& task) {
    auto* t = task->d.get();
    for (const VDPart& p : t->parts)
      for (const QString& f : p.files())
        if (f != t->target || t->state != OVMediaDownloadTask::kStateCompleted) QFile::remove(f);
    // The subtitle and join files are not in the parts list; their names are worked out again from
    // the same folder, stem and guid. Without these values prepare() has not run.
    if (!t->folder.isEmpty() && !t->stem.isEmpty()) {
      QFile::remove(VDFileNames::partPath(t->folder, t->stem, t->guid, QStringLiteral("sub")));
      if (!t->outputExt.isEmpty())
        QFile::remove(VDFileNames::hiddenPath(t->folder, t->stem, t->guid, QStringLiteral("join"),
                                              t->outputExt));
    }
  }

  // ---------------------------------------------------------- commands

  void pause(const TaskPtr& task) {
    auto* t = task->d.get();
    switch (t->state) {
      // An analysis cannot be halted and continued, so pausing one cancels it.
      case OVMediaDownloadTask::kStateAnalysing:
      case OVMediaDownloadTask::kStateWaitingForAnalysis:
        cancelAnalysis(task);
        break;
      case OVMediaDownloadTask::kStateWaiting:
        setState(task, OVMediaDownloadTask::kStatePaused,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidPaused(x); });
        persist(task);
        break;
      case OVMediaDownloadTask::kStateDownloading:
        if (t->job) {
          // A cancel, removal or shutdown under way is not turned into a pause, and asking twice
          // does not repeat the report.
          if (t->afterStop == OVMediaDownloadTask::Private::AfterStop::None ||
              t->afterStop == OVMediaDownloadTask::Private::AfterStop::Resume) {
            t->afterStop = OVMediaDownloadTask::Private::AfterStop::Pause;
            tell(task, [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadWillPause(x); });
          }
          t->job->stop();
        }
        break;
      default:
        break;
    }
  }

  // Files and parts are kept: a cancelled download ends in the paused state and can be resumed.
  // Only the report differs from pause().
  void cancel(const TaskPtr& task) {
    auto* t = task->d.get();
    switch (t->state) {
      case OVMediaDownloadTask::kStateAnalysing:
      case OVMediaDownloadTask::kStateWaitingForAnalysis:
        cancelAnalysis(task);
        break;
      case OVMediaDownloadTask::kStateWaiting:
        setState(task, OVMediaDownloadTask::kStatePaused,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidCanceled(x); });
        persist(task);
        break;
      case OVMediaDownloadTask::kStateDownloading:
        if (t->job) {
          // Replaces a pause or resume that is still pending.
          t->afterStop = OVMediaDownloadTask::Private::AfterStop::Cancel;
          t->job->stop();
        }
        break;
      default:
        break;
    }
  }

  void cancelAnalysis(const TaskPtr& task) {
    auto* t = task->d.get();
    // A task that only waits for its analysis has no analyzer yet.
    if (t->analyzer) {
      t->analyzer->cancel();
      t->analyzer->deleteLater();
      t->analyzer = nullptr;
    }
    setState(task, OVMediaDownloadTask::kStateAnalysisCancelled,
             [](Observer* o, const TaskPtr& x) { o->mediaDownloadSniffingDidCanceled(x); });
    persist(task);
    scheduleSoon();
  }

  void resume(const TaskPtr& task) {
    auto* t = task->d.get();
    using AfterStop = OVMediaDownloadTask::Private::AfterStop;
    // The limit is 10,800 seconds: an analysis of exactly that age is still fresh. A time of 0
    // means none was noted and does not count as stale.
    const bool stale = t->analysedAt > 0 &&
                       QDateTime::currentSecsSinceEpoch() - t->analysedAt > kAnalysisFreshSeconds;
    switch (t->state) {
      case OVMediaDownloadTask::kStateAnalysisCancelled:
      case OVMediaDownloadTask::kStateAnalysisFailed:
        // With no parts nothing depends on the old analysis, so dropping it makes the next attempt
        // a full one.
        if (t->state == OVMediaDownloadTask::kStateAnalysisFailed && t->parts.isEmpty())
          t->analysis.reset();
        t->error = {};
        setState(task,
                 t->analysis && !stale ? OVMediaDownloadTask::kStateWaiting
                                       : OVMediaDownloadTask::kStateWaitingForAnalysis,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidReset(x); });
        break;
      case OVMediaDownloadTask::kStatePaused:
      case OVMediaDownloadTask::kStateFailed: {
        // An address the server refused, or an old analysis, is looked up
        // again; the parts stay when their formats are still there.
        const bool again = !t->analysis || stale ||
                           (t->state == OVMediaDownloadTask::kStateFailed &&
                            (t->error.code == OVDownloadError::kErrHttp ||
                             t->error.code == OVDownloadError::kErrAnalysis));
        t->error = {};
        setState(task,
                 again ? OVMediaDownloadTask::kStateWaitingForAnalysis
                       : OVMediaDownloadTask::kStateWaiting,
                 [](Observer* o, const TaskPtr& x) { o->mediaDownloadDownloadDidReset(x); });
        break;
      }
      case OVMediaDownloadTask::kStateDownloading:
        // The job is still stopping, so the wish is changed and stopped() queues the task again. A
        // pending removal or shutdown is left as it is.
        if (t->afterStop == AfterStop::Pause || t->afterStop == AfterStop::Cancel)
          t->afterStop = AfterStop::Resume;
        return;
      default:
        return;
    }
    persist(task);
    scheduleSoon();
  }

  void remove(const TaskPtr& task) {
    auto* t = task->d.get();
    // Cleared first, since persist() and finish() go by it: a report still on its way can then
    // neither write the row back nor hand the task over.
    t->inQueue = false;
    queue.removeAll(task);
    if (t->analyzer) {
      t->analyzer->cancel();
      t->analyzer->deleteLater();
      t->analyzer = nullptr;
    }
    if (store && store->isOpen()) store->remove(t->guid);
    tellDelegate([task](OVMediaDownloadTaskDispatcherDelegate* dg) {
      dg->mediaDownloadTaskWillbeRemoved(task);
    });
    // A running job still writes to its files, so they are deleted in stopped(). Without a job
    // that happens now, except for a completed or finished task, whose files are left alone.
    if (t->job) {
      t->afterStop = OVMediaDownloadTask::Private::AfterStop::Remove;
      t->job->stop();
    } else if (t->state != OVMediaDownloadTask::kStateCompleted &&
               t->state != OVMediaDownloadTask::kStateFinished) {
      removePartialFiles(task);
    }
    IM_Logger::share().info(QStringLiteral("vevedorud: removed %1").arg(t->pageUrl));
  }

  // ---------------------------------------------------------- restore

  TaskPtr restore(const VDTaskRow& row) {
    TaskPtr task(new OVMediaDownloadTask);
    auto* t = task->d.get();
    t->dispatcher = q;
    // Rows without a guid get a new one here, and the loading code writes it back.
    t->guid = row.guid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : row.guid;
    t->downloadID = row.downloadID;
    t->pageUrl = row.pageUrl;
    t->title = row.title;
    // The path of a vanished picture is dropped, so that it can be fetched again.
    t->thumbnail = QFileInfo::exists(row.thumbnailPath) ? row.thumbnailPath : QString();
    t->icon = QFileInfo::exists(row.webIconPath) ? row.webIconPath : QString();
    t->target = row.filePath;
    t->subtitlePath = row.subtitlePath;
    // A row without a content mask falls back on its sound-only flag.
    t->contents = row.urlType > 0 ? row.urlType
                                  : (row.onlyAudio ? OVMediaDownloadTask::kContentAudioOnly
                                                   : OVMediaDownloadTask::kContentVideo);
    t->addDate = QDateTime::fromString(row.addDate, Qt::ISODate);
    if (!t->addDate.isValid()) t->addDate = QDateTime::currentDateTime();
    // Serves only when the resume data is missing; otherwise its stored order replaces this.
    t->order = row.downloadID;
    const QJsonObject json = QJsonDocument::fromJson(row.resumeData).object();
    if (json.value(QStringLiteral("v")).toInt() == 1) t->applyResumeJson(json);
    // Applied after the resume data, so the cookie column wins over the stored parameters.
    if (!row.cookie.isEmpty()) t->params.insert(QStringLiteral("Cookies"), row.cookie);
    if (t->quality == 0 && row.resolution > 0) t->quality = unsigned(row.resolution);
    t->size = row.size;
    // The row's progress figure is not used: the files decide, and without parts it is 0. The size
    // is then raised where needed, so 130 bytes on disk against a stored 100 gives 130.
    t->downloaded = t->parts.isEmpty() ? 0 : t->bytesOnDisk();
    t->size = std::max(t->size, t->downloaded);

    const bool analysed = t->analysis != nullptr;
    const int waiting = analysed ? OVMediaDownloadTask::kStateWaiting
                                 : OVMediaDownloadTask::kStateWaitingForAnalysis;
    const int paused =
        analysed ? OVMediaDownloadTask::kStatePaused : OVMediaDownloadTask::kStateAnalysisCancelled;
    // Work that was running or queued goes on by itself only when the preference asks for it;
    // otherwise it waits for the user.
    const int interrupted = autoResume() ? waiting : paused;
    switch (row.status) {
      case OVMediaDownloadTask::kStateWaiting:
      case OVMediaDownloadTask::kStateAnalysing:
      case OVMediaDownloadTask::kStateWaitingForAnalysis:
      case OVMediaDownloadTask::kStateDownloading:
        t->state = interrupted;
        break;
      case OVMediaDownloadTask::kStateAnalysisCancelled:
      case OVMediaDownloadTask::kStatePaused:
        t->state = paused;
        break;
      case OVMediaDownloadTask::kStateAnalysisFailed:
        t->state = OVMediaDownloadTask::kStateAnalysisFailed;
        break;
      case OVMediaDownloadTask::kStateFailed:
        // Without an analysis there is no download to repeat, so the failure is shown as one of
        // the analysis.
        t->state = analysed ? OVMediaDownloadTask::kStateFailed
                            : OVMediaDownloadTask::kStateAnalysisFailed;
        break;
      case OVMediaDownloadTask::kStateCompleted:
      case OVMediaDownloadTask::kStateFinished:
        // The file was finished; only its handing over was cut short.
        t->state =
            QFileInfo(t->target).isFile() ? OVMediaDownloadTask::kStateCompleted : interrupted;
        break;
      default:
        t->state = OVMediaDownloadTask::kStateWaitingForAnalysis;
        break;
    }
    if (t->claim.isDone()) {
      // The finished file took its name just before the program ended, before
      // its state was written: the download is finished, not to be fetched again.
      t->target = t->claim.path;
      t->state = OVMediaDownloadTask::kStateCompleted;
    } else {
      // The rename did not happen, or the file has changed since. The claim is dropped and the
      // state chosen above stands.
      t->claim = {};
    }
    if (t->state == OVMediaDownloadTask::kStateCompleted)
      t->size = t->downloaded = QFileInfo(t->target).size();
    // Set here because the loading code builds the queue itself and does not call enqueue().
    t->inQueue = true;
    return task;
  }
};

// ================================================================ dispatcher

OVMediaDownloadTaskDispatcher::OVMediaDownloadTaskDispatcher(const QVariantMap& preferences)
    : d(std::make_unique<Private>()) {
  d->q = this;
  d->prefs = preferences;
  d->network = std::make_unique<VDNetwork>();
  d->persistTimer.setInterval(kPersistMs);
  connect(&d->persistTimer, &QTimer::timeout, this, [this] { d->persistProgress(); });
  d->persistTimer.start();
}

OVMediaDownloadTaskDispatcher::~OVMediaDownloadTaskDispatcher() {
  // Blocks further scheduling while jobs and analyzers are taken down.
  d->destroying = true;
  d->persistTimer.stop();
  QList<TaskPtr> all = d->queue;
  all += d->sniffers;
  for (const TaskPtr& task : all) {
    auto* t = task->d.get();
    // Others may hold the task longer than this object lives; its commands then do nothing.
    t->dispatcher = nullptr;
    // Deleted at once and not through deleteLater(), because the network and the store are
    // destroyed further down.
    delete t->analyzer.data();
    t->analyzer = nullptr;
    if (t->job) {
      t->afterStop = OVMediaDownloadTask::Private::AfterStop::Shutdown;
      delete t->job.data();
      t->job = nullptr;
    }
  }
  // Work of tasks that already left the queue (cancelAllTasks) goes too,
  // before the transfers it uses.
  const QObjectList children = this->children();
  // The list is a copy, since deleting a child takes it out of children().
  for (QObject* child : children)
    if (dynamic_cast<VDDownloadJob*>(child) || dynamic_cast<VDAnalyzer*>(child)) delete child;
  // Every transfer ends and closes its file; what is on disk is the progress.
  d->network.reset();
  if (d->store && d->store->isOpen()) {
    for (const TaskPtr& task : d->queue) {
      // The sizes are read after the transfers have ended, so the rows match what is on disk.
      task->d->downloaded = task->d->parts.isEmpty() ? task->d->downloaded : task->d->bytesOnDisk();
      d->store->save(d->rowOf(task), false);
    }
  }
  d->store.reset();
}

void OVMediaDownloadTaskDispatcher::setDelegate(OVMediaDownloadTaskDispatcherDelegate* delegate) {
  d->delegate = delegate;
}

OVMediaDownloadTaskDispatcherDelegate* OVMediaDownloadTaskDispatcher::delegate() const {
  return d->delegate;
}

void OVMediaDownloadTaskDispatcher::setObject(const QVariant& value, const QString& preferenceKey) {
  // An invalid value removes the preference, and its default applies again.
  if (value.isValid())
    d->prefs.insert(preferenceKey, value);
  else
    d->prefs.remove(preferenceKey);
  // Only this setting acts at once, as a higher limit may let waiting tasks start. The others are
  // read when they are next needed.
  if (preferenceKey == QLatin1String("download-max-tasks")) d->scheduleSoon();
}

QVariant OVMediaDownloadTaskDispatcher::objectForPreferenceKey(const QString& preferenceKey) const {
  return d->prefs.value(preferenceKey);
}

bool OVMediaDownloadTaskDispatcher::loadMediaDownloadTasksCompatibleDatabase(
    const QString& libraryPath) {
  IM_LogScope scope("loadMediaDownloadTasksCompatibleDatabase");
  // Opening the same library twice succeeds without loading it again; a second, different one is
  // refused.
  if (d->store && d->store->isOpen()) {
    if (d->store->path() == libraryPath) return true;
    IM_Logger::share().error(
        QStringLiteral("vevedorud: a library is already open (%1)").arg(d->store->path()));
    return false;
  }
  if (libraryPath.isEmpty()) return false;
  // Kept local until opening and reading have both succeeded, so after a failure the dispatcher is
  // still without a library and can be given one.
  auto store = std::make_unique<VDTaskStore>();
  if (!store->open(libraryPath)) return false;
  const std::optional<QList<VDTaskRow>> rows = store->load();
  if (!rows) return false;
  d->store = std::move(store);
  d->workspace = QFileInfo(libraryPath).absolutePath();
  QDir().mkpath(d->workspace + QStringLiteral("/Thumbnail"));
  QDir().mkpath(d->workspace + QStringLiteral("/Favicon"));

  QList<TaskPtr> restored;
  for (const VDTaskRow& row : *rows) {
    // Such a row is also deleted from the library, so it does not come back at the next start.
    if (!VDAddress::isAccepted(row.pageUrl)) {
      IM_Logger::share().error(
          QStringLiteral("vevedorud: a stored task with the address \"%1\" is dropped")
              .arg(row.pageUrl));
      d->store->removeById(row.downloadID);
      continue;
    }
    TaskPtr task = d->restore(row);
    if (row.guid.isEmpty()) d->store->assignGuid(row.downloadID, task->guid());
    restored << task;
  }
  // Rows with the same order number keep the sequence in which they were read.
  std::stable_sort(restored.begin(), restored.end(),
                   [](const TaskPtr& a, const TaskPtr& b) { return a->d->order < b->d->order; });
  // Tasks added before the library was there come after the restored ones.
  const QList<TaskPtr> earlier = d->queue;
  d->queue = restored + earlier;
  // Restored and earlier tasks may share order numbers, so all are numbered anew and saved.
  d->renumber();
  for (const TaskPtr& task : d->queue) d->persist(task);
  for (const TaskPtr& task : restored) {
    IM_Logger::share().info(QStringLiteral("vevedorud: restored %1 (state %2, %3 bytes)")
                                .arg(task->d->pageUrl)
                                .arg(task->d->state)
                                .arg(task->d->downloaded));
    d->tellDelegate(
        [task](OVMediaDownloadTaskDispatcherDelegate* dg) { dg->mediaDownloadTaskDidLoad(task); });
  }
  // Runs after the load reports were posted, so the delegate hears of a task before it hears that
  // it is finished.
  for (const TaskPtr& task : restored)
    if (task->d->state == OVMediaDownloadTask::kStateCompleted) d->finishRestored(task);
  d->scheduleSoon();
  d->checkForToolUpdateWhenDue();
  return true;
}

bool OVMediaDownloadTaskDispatcher::libraryHoldsTasks(const QString& libraryPath) {
  return VDTaskStore::holdsRows(libraryPath);
}

int OVMediaDownloadTaskDispatcher::userSelectedContentOfURL(const QString& url) const {
  const QUrl u = VDAddress::acceptedUrl(url);
  // 0 means the address cannot be downloaded.
  if (!u.isValid()) return 0;
  return VDAddress::looksLikePlaylist(u) ? OVMediaDownloadTask::kContentPlaylist
                                         : OVMediaDownloadTask::kContentVideo;
}

OVMediaDownloadTaskPtr OVMediaDownloadTaskDispatcher::addMediaDownloadTask(
    const QString& url, const QVariantMap& params) {
  const QUrl u = VDAddress::acceptedUrl(url);
  if (!u.isValid()) {
    // The address is cut to 200 characters and its line breaks become spaces, so it stays one
    // short log line.
    IM_Logger::share().error(
        QStringLiteral("vevedorud: refused the address \"%1\"").arg(url.left(200).simplified()));
    return nullptr;
  }
  TaskPtr task = d->newTask(url.trimmed(), params);
  auto* t = task->d.get();
  if (t->contents & OVMediaDownloadTask::kContentPlaylist) {
    // Asked only when the task wants a playlist. A refusal means a single media, and expansion is
    // ruled out for good.
    if (d->delegate && !d->delegate->isPlaylistCouldAnalyst(t->pageUrl, params)) {
      t->contents &= ~OVMediaDownloadTask::kContentPlaylist;
      t->mayExpand = false;
    }
    // Each task names a kind of media: a mask of 16 becomes 18 when the playlist is allowed and 2
    // when it is refused.
    if (!(t->contents &
          (OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentAudioOnly)))
      t->contents |= OVMediaDownloadTask::kContentVideo;
    if (!t->mayExpand)
      t->contents &= ~OVMediaDownloadTask::kContentPlaylist;
    else
      t->contents |= OVMediaDownloadTask::kContentPlaylist;
  }
  d->enqueue(task);
  // Waits for the store, so with a library open the caller gets a task that is stored. It must
  // follow enqueue(), which marks the task as queued.
  d->persistNow(task);
  IM_Logger::share().info(QStringLiteral("vevedorud: added %1").arg(t->pageUrl));
  d->tellDelegate(
      [task](OVMediaDownloadTaskDispatcherDelegate* dg) { dg->mediaDownloadTaskDidAdded(task); });
  d->scheduleSoon();
  return task;
}

QList<OVMediaDownloadTaskPtr> OVMediaDownloadTaskDispatcher::addMediaDownloadTasks(
    const QVariantList& items, const QString& from, const QVariantMap& params) {
  QList<TaskPtr> tasks;
  const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  QString name = params.value(QStringLiteral("PlaylistTitle")).toString();
  if (name.isEmpty()) name = params.value(QStringLiteral("PlaylistName")).toString();
  if (name.isEmpty()) name = from;
  int index = 0;
  for (const QVariant& item : items) {
    // Refused entries count too, so the others keep their place: if the second of three is
    // refused, the third still has index 3.
    ++index;
    const QVariantMap map = item.toMap();
    QString url = map.value(QStringLiteral("PageUrl")).toString();
    // An item may be a map or just an address.
    if (url.isEmpty() && item.typeId() == QMetaType::QString) url = item.toString();
    if (!VDAddress::isAccepted(url)) {
      IM_Logger::share().error(
          QStringLiteral("vevedorud: refused the playlist entry \"%1\"").arg(url.left(200)));
      continue;
    }
    QVariantMap p = params;
    // Values of the entry replace the common ones of the same name.
    for (auto it = map.cbegin(); it != map.cend(); ++it) p.insert(it.key(), it.value());
    TaskPtr task = d->newTask(url.trimmed(), p);
    auto* t = task->d.get();
    t->contents &= ~OVMediaDownloadTask::kContentPlaylist;
    if (!(t->contents &
          (OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentAudioOnly)))
      t->contents |= OVMediaDownloadTask::kContentVideo;
    t->mayExpand = false;
    t->playlistName = name;
    t->playlistUUID = uuid;
    t->indexInPlaylist = map.value(QStringLiteral("Index"), index).toInt();
    d->enqueue(task);
    d->persistNow(task);
    tasks << task;
  }
  // One report covers all accepted entries; if none was accepted the delegate hears nothing.
  if (!tasks.isEmpty()) {
    d->tellDelegate([tasks](OVMediaDownloadTaskDispatcherDelegate* dg) {
      dg->mediaDownloadTasksDidAdd(tasks);
    });
    d->scheduleSoon();
  }
  return tasks;
}

OVMediaDownloadTaskPtr OVMediaDownloadTaskDispatcher::addMediaSnifferTask(
    const QString& url, const QString& browser,
    const QList<OVMediaDownloadTaskObserver*>& observers) {
  TaskPtr task = d->newTask(url.trimmed(), {});
  auto* t = task->d.get();
  t->browser = browser;
  t->sniffer = true;
  t->mayExpand = false;
  // Added before any report is posted, so the observers hear the first one, even a refusal.
  for (Observer* o : observers) task->addObserver(o);
  if (!VDAddress::isAccepted(url)) {
    // Not a task of the queue; the window that asked hears why.
    t->dispatcher = nullptr;
    t->error = {OVDownloadError::kErrUnsupportedAddress,
                QStringLiteral("Only http and https addresses of web pages can be downloaded.")};
    const OVDownloadError e = t->error;
    d->setState(task, OVMediaDownloadTask::kStateAnalysisFailed,
                [e](Observer* o, const TaskPtr& x) { o->mediaDownloadSniffingDidFailed(x, e); });
    // The caller gets a failed task here and not null, unlike with addMediaDownloadTask().
    return task;
  }
  // Analyses whose window is gone (nobody else holds the task) are let go.
  d->sniffers.erase(
      std::remove_if(d->sniffers.begin(), d->sniffers.end(),
                     [](const TaskPtr& t) { return t.use_count() == 1 && !t->d->analyzer; }),
      d->sniffers.end());
  d->sniffers << task;
  // Started at once: sniffer tasks do not wait for the limit and are not counted against it.
  d->startAnalysis(task);
  return task;
}

void OVMediaDownloadTaskDispatcher::snifferTaskStartDownload(const OVMediaDownloadTaskPtr& task,
                                                             const QVariantMap& params) {
  if (!task || task->d->dispatcher != this || task->d->inQueue || !d->sniffers.contains(task))
    return;
  auto* t = task->d.get();
  d->sniffers.removeAll(task);
  // The choices made now replace parameters of the same name.
  for (auto it = params.cbegin(); it != params.cend(); ++it) t->params.insert(it.key(), it.value());
  const int contents = params.value(QStringLiteral("Contents")).toInt();
  t->contents = contents > 0 ? contents & ~OVMediaDownloadTask::kContentPlaylist
                             : OVMediaDownloadTask::kContentVideo;
  if (!(t->contents &
        (OVMediaDownloadTask::kContentVideo | OVMediaDownloadTask::kContentAudioOnly)))
    t->contents |= OVMediaDownloadTask::kContentVideo;
  t->expectQuality = unsigned(std::max(0, params.value(QStringLiteral("Quality")).toInt()));
  if (params.contains(QStringLiteral("Browser")))
    t->browser = params.value(QStringLiteral("Browser")).toString();
  t->sniffer = false;
  t->order = d->nextOrder++;
  // A task still analysing needs nothing here: its analysis goes on and ends in the queue like any
  // other. One whose analysis failed enters the queue in that state.
  if (t->state == OVMediaDownloadTask::kStateWaiting && t->analysis) {
    // Sizes follow the chosen quality.
    const VDChoice choice =
        t->analysis->choose(t->contents, d->wantedQuality(task), d->wantedFormat(task));
    if (choice.valid)
      t->size =
          std::max<qint64>(0, choice.main.fileSize + (choice.audio ? choice.audio->fileSize : 0));
  } else if (t->state == OVMediaDownloadTask::kStateAnalysisCancelled) {
    t->state = OVMediaDownloadTask::kStateWaitingForAnalysis;
  }
  d->enqueue(task);
  d->persistNow(task);
  if (t->analysis) d->fetchPictures(task);
  d->tellDelegate(
      [task](OVMediaDownloadTaskDispatcherDelegate* dg) { dg->mediaDownloadTaskDidAdded(task); });
  d->scheduleSoon();
}

void OVMediaDownloadTaskDispatcher::pauseTasks(const QList<OVMediaDownloadTaskPtr>& tasks) {
  // An empty list stands for the whole queue. The copy keeps the loop steady while tasks change.
  const QList<TaskPtr> list = tasks.isEmpty() ? d->queue : tasks;
  for (const TaskPtr& task : list)
    if (d->owns(task)) d->pause(task);
}

void OVMediaDownloadTaskDispatcher::restartTasks(const QList<OVMediaDownloadTaskPtr>& tasks) {
  const QList<TaskPtr> list = tasks.isEmpty() ? d->queue : tasks;
  for (const TaskPtr& task : list)
    if (d->owns(task)) d->resume(task);
}

void OVMediaDownloadTaskDispatcher::removeTasks(const QList<OVMediaDownloadTaskPtr>& tasks) {
  // An empty list removes every task of the queue, so a caller must not pass on an empty
  // selection.
  const QList<TaskPtr> list = tasks.isEmpty() ? d->queue : tasks;
  for (const TaskPtr& task : list)
    if (d->owns(task)) d->remove(task);
  d->scheduleSoon();
}

void OVMediaDownloadTaskDispatcher::cancelAllTasks() {
  IM_LogScope scope("cancelAllTasks");
  const QList<TaskPtr> list = d->queue;
  // Emptied first, so a scheduling pass that is still posted finds nothing to start.
  d->queue.clear();
  for (const TaskPtr& task : list) {
    auto* t = task->d.get();
    // The row keeps the state the task was in, so the next start takes it up.
    d->persist(task);
    // Only after the save above, which skips tasks that are not in the queue.
    t->inQueue = false;
    if (t->analyzer) {
      t->analyzer->cancel();
      t->analyzer->deleteLater();
      t->analyzer = nullptr;
    }
    if (t->job) {
      // Tells stopped() to store the final sizes and leave the state as it is.
      t->afterStop = OVMediaDownloadTask::Private::AfterStop::Shutdown;
      t->job->stop();
    }
    d->tellDelegate([task](OVMediaDownloadTaskDispatcherDelegate* dg) {
      dg->mediaDownloadTaskWillbeRemoved(task);
    });
  }
  for (const TaskPtr& task : d->sniffers) {
    if (task->d->analyzer) {
      task->d->analyzer->cancel();
      task->d->analyzer->deleteLater();
      task->d->analyzer = nullptr;
    }
  }
  // The stops above are only asked of the transfers' threads, which may
  // still write what they hold. The application is quitting: wait until
  // every file is closed, so that what is on disk is what the rows keep.
  if (d->network) d->network->stopAllAndWait();
}

void OVMediaDownloadTaskDispatcher::rearrange(const QList<OVMediaDownloadTaskPtr>& tasks) {
  // Listed tasks come first in the given order, without duplicates, and the rest follow in their
  // old order: A, B, C, D with C and A listed gives C, A, B, D.
  QList<TaskPtr> order;
  for (const TaskPtr& task : tasks)
    if (d->owns(task) && !order.contains(task)) order << task;
  for (const TaskPtr& task : d->queue)
    if (!order.contains(task)) order << task;
  d->queue = order;
  d->renumber();
  for (const TaskPtr& task : d->queue) d->persist(task);
  // Running tasks are not stopped; the new order decides only what starts next.
  d->scheduleSoon();
}

void OVMediaDownloadTaskDispatcher::synchronize() {
  if (!d->store || !d->store->isOpen()) return;
  for (const TaskPtr& task : d->queue) d->persist(task);
  // persist() only hands the rows to the store, so the flush has to come after all of them.
  d->store->flush();
}

QList<OVMediaDownloadTaskPtr> OVMediaDownloadTaskDispatcher::tasks() const { return d->queue; }

void OVMediaDownloadTaskDispatcher::pauseTask(const OVMediaDownloadTaskPtr& task) {
  if (d->owns(task)) d->pause(task);
}

void OVMediaDownloadTaskDispatcher::resumeTask(const OVMediaDownloadTaskPtr& task) {
  if (d->owns(task)) d->resume(task);
}

void OVMediaDownloadTaskDispatcher::cancelTask(const OVMediaDownloadTaskPtr& task) {
  if (d->owns(task)) {
    d->cancel(task);
  } else if (task && task->d->dispatcher == this && task->d->sniffer &&
             task->d->state == OVMediaDownloadTask::kStateAnalysing) {
    // A sniffer task is not in the queue, so owns() turns it down; what can be cancelled is its
    // running analysis.
    d->cancelAnalysis(task);
  }
}

// Compiled here rather than with the library's other generated code.
#include "moc_OVMediaDownloadTaskDispatcher.cpp"
