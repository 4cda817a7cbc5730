/*
 * Plays one file or DVD title at a time through an mpv session and tells a delegate how it goes.
 * open() probes the source, builds a session that starts paused and asks for the load; the
 * session's signals then drive a status that play(), pause(), seek() and stop() test before
 * acting. Reports go into a queue emptied from the event loop, so the delegate is not called from
 * inside the call that caused them. A generation number raised by close() makes callbacks of an
 * earlier file fall away. stop() keeps the session for a replay, while close() deletes it.
 */
#include "OVUltraPlayer.h"

#include "IM_Logger.h"
#include "MediaProbe.h"
#include "OVIFOFileInfo.h"
#include "OVUltraPlayerDelegate.h"
#include "SpoolDVDSource.h"
#include "SpoolMpvSession.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <utility>

namespace {

// How often the position is reported while playing.
constexpr int kProgressIntervalMs = 250;

// What a marker sent through the renderer stands for: the first picture after play(), or the
// picture a seek landed on.
enum class MarkerKind { Started, SeekDone };

// Writes the bytes of `from` to a new file `to` (never replacing one) where
// the file system offers no hard links.
bool copyToNewFile(const QString& from, const QString& to) {
  QFile src(from);
  if (!src.open(QIODevice::ReadOnly)) return false;
  const QByteArray target = QFile::encodeName(to);
  // O_EXCL makes the creation fail if the name exists, even as a dangling link, so nothing is
  // replaced if another process takes the name in the meantime.
  const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  QFile dst;
  // With AutoCloseHandle dst closes the descriptor once this open succeeds; if it fails, the
  // descriptor still belongs to this function, which closes it and removes the empty file.
  if (!dst.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    ::unlink(target.constData());
    return false;
  }
  const QByteArray bytes = src.readAll();
  const bool ok = dst.write(bytes) == bytes.size() && dst.flush();
  dst.close();
  // This call created the file itself, so removing a half-written one cannot delete somebody
  // else's.
  if (!ok) ::unlink(target.constData());
  return ok;
}

// Gives the finished file `from` the name `to` unless `to` exists.
bool publishWithoutReplacing(const QString& from, const QString& to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  // link() checks and claims the name in one step. On success the file has both names, and the
  // caller's QTemporaryFile later removes the temporary one.
  if (::link(src.constData(), dst.constData()) == 0) return true;
  if (errno == EEXIST) return false;
  // Where linking fails for another reason, a rename with RENAME_NOREPLACE keeps the same rule.
  // Only a taken name ends the attempt; other errors lead on to the copy.
  if (::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EEXIST) return false;
  return copyToNewFile(from, to);
}

// Takes the first of title, language description and language code that is not empty. index counts
// from 0, so a nameless first stream becomes "Subtitle 1".
QString subtitleNameFor(const IM_SubPicStreamInfo& s, int index) {
  if (!s.streamName().isEmpty()) return s.streamName();
  if (!s.languageDesc().isEmpty()) return s.languageDesc();
  if (!s.languageCode().isEmpty()) return s.languageCode();
  return QStringLiteral("Subtitle %1").arg(index + 1);
}

}  // namespace

// The player's state and the handlers of the session's signals. close() resets what belongs to one
// file; the delegate, the view and the volume stay for the next.
struct OVUltraPlayer::Private {
  OVUltraPlayer* q = nullptr;
  OVUltraPlayerDelegate* delegate = nullptr;
  int status = kStatusIdle;
  // Raised by close(): reports and callbacks of an older generation are dropped.
  quint64 generation = 0;

  QPointer<SpoolRenderView> view;
  SpoolMpvSession* session = nullptr;  // child of the player

  // The opened source, as probed.
  QString path;
  QString url;             // what the core loads
  QString perFileOptions;
  int sourceType = kSourceTypeFile;
  double duration = 0;
  bool video = false;
  bool seekable = false;
  QList<OVInnerSubtitle> subtitles;
  std::function<void()> handler;

  // Settings.
  int volume = 100;
  // Counted from 0 among the file's audio streams; -1 leaves the choice to the core.
  int audioStream = -1;
  quint64 hostWnd = 0;
  QString bufferPath;

  // Progress of the open file.
  bool loaded = false;
  bool restarted = false;      // the first picture of the file is ready
  // Set by play() even while the file is still opening, so that onFileLoaded() goes straight to
  // playing.
  bool playRequested = false;
  bool startedReported = false;
  bool errorReported = false;
  bool infoReported = false;
  bool eofReached = false;  // the core rests at the end of the file
  bool seekPending = false;
  bool seekStarted = false;  // the core began a seek after our last request
  double seekTarget = 0;
  // Seek commands sent and not answered yet. While this is above 0, a seek event may belong to an
  // older request and is not counted.
  int seeksOutstanding = 0;
  QHash<quint64, MarkerKind> markers;
  quint64 nextMarker = 1;
  QHash<quint64, QString> subtitleAdds;  // reply id → file
  QHash<QString, qint64> externalTracks;  // file → the core's track id
  // Ids of the seek commands awaiting a reply; only the keys matter.
  QHash<quint64, bool> seekReplies;
  // Id of the time-pos request under way, 0 when there is none.
  quint64 positionRequest = 0;
  double lastPosition = 0;
  QTimer progressTimer;

  // A delegate call waiting in the queue, stamped with the generation it was made in.
  struct Report {
    quint64 generation;
    std::function<void(OVUltraPlayerDelegate*)> call;
  };
  QList<Report> reports;
  bool flushQueued = false;

  // Queues a call for the delegate. The first one schedules a single flush(), and later ones join
  // it, so reports keep their order. Since q is the context, a flush still waiting when the player
  // is destroyed never runs.
  void report(std::function<void(OVUltraPlayerDelegate*)> call) {
    reports.append({generation, std::move(call)});
    if (flushQueued) return;
    flushQueued = true;
    QMetaObject::invokeMethod(q, [this] { flush(); }, Qt::QueuedConnection);
  }

  // Delivers the queue. Each report is taken out before its call, because the delegate may call
  // close(), which clears the list, or cause new reports, which this same loop then delivers.
  void flush() {
    flushQueued = false;
    QPointer<OVUltraPlayer> alive(q);
    while (!reports.isEmpty()) {
      Report r = reports.takeFirst();
      if (r.generation != generation) continue;
      if (delegate) r.call(delegate);
      if (!alive) return;  // the delegate destroyed the player
    }
  }

  // Ends the file with an error, told once per open(). The status becomes ended rather than idle,
  // so the next open() cleans up through close() first, and errorReported keeps play() from
  // restarting the file.
  void reportError(const QString& text) {
    if (errorReported) return;
    errorReported = true;
    IM_Logger::share().error("OVUltraPlayer: %s: %s", qPrintable(path), qPrintable(text));
    status = kStatusEnded;
    progressTimer.stop();
    report([text](OVUltraPlayerDelegate* d) { d->mediaPlayDidError(text); });
  }

  // Reports `kind` once the picture the core holds now is drawn (at once
  // for sound-only files).
  void whenPictureShown(MarkerKind kind) {
    SpoolSwRenderer* renderer = video && session ? session->renderer() : nullptr;
    if (!renderer) {
      markerReached(kind);
      return;
    }
    // The renderer gives the id back through its markerReached signal, which open() connects to a
    // lookup in markers.
    const quint64 id = nextMarker++;
    markers.insert(id, kind);
    renderer->requestMarker(id);
  }

  void markerReached(MarkerKind kind) {
    switch (kind) {
      case MarkerKind::Started:
        // Several markers can be under way for one start, for instance from play() and from
        // onRestart(); the first to arrive reports and the rest are ignored.
        if (startedReported || !playRequested) return;
        startedReported = true;
        report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidStarted(); });
        // If pause() came before the first picture, the timer stays off here and resume() starts
        // it.
        if (status == kStatusPlaying) progressTimer.start();
        break;
      case MarkerKind::SeekDone: {
        // The place really reached is asked from the core; the target serves only when the core
        // has no answer.
        const double at = session ? session->propertyDouble(QStringLiteral("time-pos"), seekTarget) : seekTarget;
        lastPosition = at;
        report([at](OVUltraPlayerDelegate* d) { d->mediaPlayDidFinishSeek(at); });
        break;
      }
    }
  }

  // Track changes wait for the file's first picture: the core can stall
  // for good when a track is switched while it is still starting the file.
  QList<std::function<void()>> trackChanges;
  // Runs the change now if the first picture has come, else keeps it for onRestart(). Changes may
  // run much later, so they check the generation themselves.
  void whenStarted(std::function<void()> change) {
    if (restarted) change();
    else trackChanges.append(std::move(change));
  }

  void onFileLoaded();
  void onRestart();
  void onEnded(int reason, int error);
  void onProperty(const QString& name, const QVariant& value);
  void onReply(quint64 id, int error);
  void onPropertyReply(quint64 id, int error, const QVariant& value);
  void requestProgress();
  void applySubtitle(int streamId, const QString& file);
};

// The timer only asks for the position; the delegate hears of it when the reply arrives in
// onPropertyReply().
OVUltraPlayer::OVUltraPlayer(QObject* parent) : QObject(parent), d(new Private) {
  d->q = this;
  d->progressTimer.setInterval(kProgressIntervalMs);
  connect(&d->progressTimer, &QTimer::timeout, this, [this] { d->requestProgress(); });
}

// close() detaches the view from the renderer before the view goes. The QPointer is null if
// something else has already deleted the view, and deleting null does nothing.
OVUltraPlayer::~OVUltraPlayer() {
  close();
  delete d->view.data();
}

OVUltraPlayerDelegate* OVUltraPlayer::delegate() const { return d->delegate; }
void OVUltraPlayer::setDelegate(OVUltraPlayerDelegate* delegate) { d->delegate = delegate; }

// Returns false when the source is refused at once; the error still reaches the delegate, later,
// through the queue. True only means that the load was accepted: its outcome arrives in
// onFileLoaded() or onEnded(). handler runs once, when the file is loaded.
bool OVUltraPlayer::open(const QString& path, int programID, int playType, int sourceType,
                         std::function<void()> handler) {
  if (d->status != kStatusIdle) close();
  d->status = kStatusOpening;
  d->path = path;
  d->sourceType = sourceType;
  IM_Logger::share().info("OVUltraPlayer open %s (program %d, source %d)", qPrintable(path), programID, sourceType);

  if (playType == kPlayTypeCast) {
    d->reportError(QStringLiteral("There is no device to play on."));
    return false;
  }
  if (path.isEmpty()) {
    d->reportError(QStringLiteral("No file was given."));
    return false;
  }

  // Read the source first, so that its facts answer at once.
  OVMediaFileInfoPtr info;
  ProgramInfoPtr program;
  QString url;
  if (sourceType == kSourceTypeDVD) {
    OVIFOFileInfoPtr dvd = OVIFOFileInfo::initWithDVDPath(path);
    info = dvd;
    if (dvd->isValid()) {
      // A negative id picks the longest title, the first one on a tie: lengths 10, 90, 90 give the
      // second. An id the disc does not have is an error.
      if (programID >= 0) program = dvd->programInfos().itemWithID(programID);
      else
        for (const ProgramInfoPtr& p : dvd->programInfos().items())
          if (!program || p->mediaLength() > program->mediaLength()) program = p;
      if (!program) {
        d->reportError(QStringLiteral("The DVD has no title %1.").arg(programID));
        return false;
      }
      url = SpoolDVDSource::url(dvd->dvdPath(), program->ID());
    }
  } else {
    info = ProbeMediaFile(path);
    if (info->isValid()) {
      // Unlike a DVD title, an unknown program id in a plain file falls back to the first program.
      program = programID >= 0 ? info->programInfos().itemWithID(programID) : nullptr;
      if (!program) program = info->programInfos().itemAtIndex(0);
    }
    url = QFileInfo(path).absoluteFilePath();
  }
  if (!info->isValid() || !program) {
    d->reportError(info->errorString().isEmpty() ? QStringLiteral("The file cannot be read.") : info->errorString());
    return false;
  }
  if (program->videoStreamInfos().count() == 0 && program->audioStreamInfos().count() == 0) {
    d->reportError(QStringLiteral("The file holds neither pictures nor sound."));
    return false;
  }
  // A program without a length of its own takes that of the whole file. If neither is known the
  // duration is 0 and the source counts as not seekable.
  d->duration = program->mediaLength() > 0 ? program->mediaLength() : info->duration();
  d->video = program->videoStreamInfos().count() > 0;
  d->seekable = d->duration > 0;
  d->subtitles.clear();
  const auto& subs = program->subPicStreamInfos();
  // A subtitle's id is its place in this list, which applySubtitle() later turns into the core's
  // track number.
  for (int i = 0; i < subs.count(); ++i) d->subtitles.append(OVInnerSubtitle(i, subtitleNameFor(*subs.itemAtIndex(i), i)));
  d->handler = std::move(handler);

  // The core for this file.
  SpoolMpvOptions options;
  options.video = d->video;
  options.volume = d->volume;
  // The core rests on the last picture instead of unloading, so the end normally shows as the
  // eof-reached property and a seek back stays possible.
  options.keepOpen = true;
  // Nothing plays until play() lifts the pause, however quickly the file loads.
  options.startPaused = true;
  d->session = new SpoolMpvSession(this);
  d->session->setObjectName(QStringLiteral("spoolview-session"));
  QString error;
  if (!d->session->initialize(options, &error)) {
    d->reportError(error);
    return false;
  }
  if (d->video) {
    SpoolSwRenderer* renderer = d->session->renderer();
    if (!renderer) {
      d->reportError(QStringLiteral("The pictures cannot be shown."));
      return false;
    }
    // A view made before open() gets its renderer here; one made afterwards gets it in playView().
    if (d->view) d->view->setRenderer(renderer);
    // The captured generation keeps a marker of a closed file from being taken for one of the
    // next.
    connect(renderer, &SpoolSwRenderer::markerReached, this, [this, gen = d->generation](quint64 id) {
      if (gen != d->generation) return;
      auto it = d->markers.find(id);
      if (it == d->markers.end()) return;
      const MarkerKind kind = it.value();
      // Erased before it is handled, so a marker counts once.
      d->markers.erase(it);
      d->markerReached(kind);
    });
  }
  SpoolMpvSession* s = d->session;
  connect(s, &SpoolMpvSession::fileLoaded, this, [this] { d->onFileLoaded(); });
  connect(s, &SpoolMpvSession::playbackRestarted, this, [this] { d->onRestart(); });
  connect(s, &SpoolMpvSession::seekStarted, this, [this] {
    // A seek event counts only once all seek commands are answered. With two quick seeks the count
    // goes 2, 1, 0, and an event seen at 1 belongs to the first, whose picture is not the one
    // wanted.
    if (d->seekPending && d->seeksOutstanding == 0) d->seekStarted = true;
  });
  connect(s, &SpoolMpvSession::fileEnded, this, [this](int reason, int err) { d->onEnded(reason, err); });
  connect(s, &SpoolMpvSession::propertyChanged, this,
          [this](const QString& name, const QVariant& value) { d->onProperty(name, value); });
  connect(s, &SpoolMpvSession::commandReplied, this, [this](quint64 id, int err) { d->onReply(id, err); });
  connect(s, &SpoolMpvSession::propertyReplied, this,
          [this](quint64 id, int err, const QVariant& value) { d->onPropertyReply(id, err, value); });
  s->observe(QStringLiteral("eof-reached"));

  QString perFile;
  if (sourceType == kSourceTypeDVD) {
    // Has to come before loadFile(), which is given an address made by SpoolDVDSource.
    if (!SpoolDVDSource::install(s)) {
      d->reportError(QStringLiteral("The DVD cannot be read."));
      return false;
    }
    // A title is an MPEG program stream: no need to guess the format.
    perFile = QStringLiteral("demuxer-lavf-format=mpeg");
  }
  // Address and options are kept because play() after stop() loads the same source again.
  d->url = url;
  d->perFileOptions = perFile;
  int refused = 0;
  // An id of 0 means the request was refused, with the reason in refused.
  if (s->loadFile(url, perFile, &refused) == 0) {
    d->reportError(QStringLiteral("The file cannot be opened: %1").arg(SpoolMpvSession::errorText(refused)));
    return false;
  }
  return true;
}

void OVUltraPlayer::Private::onFileLoaded() {
  // Lets through the first load and the reload that play() starts after stop(), where the status
  // is already playing but loaded is false. A load event arriving after stop() is ignored.
  if (status != kStatusOpening && !(status == kStatusPlaying && !loaded)) return;
  loaded = true;
  if (status == kStatusOpening) status = playRequested ? kStatusPlaying : kStatusOpened;
  // The caller's set-up runs first; it may close or destroy the player.
  if (handler) {
    // Moved to a local first: the handler runs once, and a close() from inside it cannot destroy
    // the function being executed.
    std::function<void()> h = std::move(handler);
    handler = nullptr;
    QPointer<OVUltraPlayer> alive(q);
    const quint64 gen = generation;
    h();
    // alive is tested first because generation is a member of this object, which may be gone
    // together with the player.
    if (!alive || gen != generation) return;
  }
  // Loading the file again after stop() tells nothing new.
  if (infoReported) return;
  infoReported = true;
  report([](OVUltraPlayerDelegate* d) { d->mediaInfoDidLoaded(); });
}

// The core calls this when pictures or sound run again, after a load as well as after a seek.
// Waiting track changes go first, then the end of a seek, then the start report.
void OVUltraPlayer::Private::onRestart() {
  restarted = true;
  // restarted is already true and the list is emptied before the loop, so a change requested
  // meanwhile runs at once and the loop's own list stays untouched.
  const QList<std::function<void()>> changes = std::exchange(trackChanges, {});
  for (const auto& change : changes) change();
  // Only the restart that ends our latest seek counts (not, say, the first
  // picture of the file arriving after a seek was asked for).
  if (seekPending && seekStarted && seeksOutstanding == 0) {
    seekPending = false;
    seekStarted = false;
    whenPictureShown(MarkerKind::SeekDone);
  }
  if (playRequested && !startedReported) whenPictureShown(MarkerKind::Started);
}

void OVUltraPlayer::Private::onEnded(int reason, int error) {
  // Only errors and a natural end matter here; the end that follows stop() has another reason and
  // falls through.
  if (reason == SpoolMpvSession::kEndError) {
    reportError(SpoolMpvSession::errorText(error));
    return;
  }
  if (reason == SpoolMpvSession::kEndEof && (status == kStatusPlaying || status == kStatusPaused || status == kStatusOpened)) {
    // The file ended without resting on its last picture (nothing to rest on).
    status = kStatusEnded;
    progressTimer.stop();
    report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidEnd(); });
  }
}

void OVUltraPlayer::Private::onProperty(const QString& name, const QVariant& value) {
  // Recorded whatever the status, because the end can be reached while paused; resume() looks at
  // it then.
  if (name == QLatin1String("eof-reached")) eofReached = value.toBool();
  if (name == QLatin1String("eof-reached") && value.toBool()) {
    if (status != kStatusPlaying) return;
    status = kStatusEnded;
    progressTimer.stop();
    // position() answers lastPosition once the status is ended, so it shows the full duration.
    lastPosition = duration;
    report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidEnd(); });
  }
}

void OVUltraPlayer::Private::onReply(quint64 id, int error) {
  // Ids are looked up among the seeks first, then among the added subtitles; replies to other
  // commands match neither and are dropped.
  if (seekReplies.remove(id)) {
    seeksOutstanding = qMax(0, seeksOutstanding - 1);
    if (error < 0) {
      IM_Logger::share().error("OVUltraPlayer: seek refused: %s", qPrintable(SpoolMpvSession::errorText(error)));
      // Nothing moves: the seek is over where the picture already is, so
      // the caller does not wait for it.
      if (seekPending && !seekStarted && seeksOutstanding == 0) {
        seekPending = false;
        whenPictureShown(MarkerKind::SeekDone);
      }
    }
    return;
  }
  auto sub = subtitleAdds.find(id);
  if (sub != subtitleAdds.end()) {
    const QString file = sub.value();
    subtitleAdds.erase(sub);
    if (error < 0) {
      IM_Logger::share().error("OVUltraPlayer: subtitle %s cannot be loaded: %s", qPrintable(file),
                               qPrintable(SpoolMpvSession::errorText(error)));
      return;
    }
    // The add command also selected the new track, so sid now names it. The id is remembered only
    // if it is a number, as sid can also hold a word such as "no".
    const QVariant sid = session ? session->property(QStringLiteral("sid")) : QVariant();
    if (sid.typeId() == QMetaType::LongLong) externalTracks.insert(file, sid.toLongLong());
    report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidLoadSubtitle(); });
  }
}

void OVUltraPlayer::Private::onPropertyReply(quint64 id, int error, const QVariant& value) {
  // A reply to a request made before close() no longer matches and is dropped.
  if (id != positionRequest) return;
  // Cleared before the error check; otherwise one failed reply would stop all later progress
  // requests.
  positionRequest = 0;
  if (error < 0 || !value.isValid()) return;
  lastPosition = value.toDouble();
  // While a seek is pending the position may still be the old one, so no progress is told until
  // the seek is done.
  if (status != kStatusPlaying || !startedReported || seekPending) return;
  const double at = lastPosition;
  report([at](OVUltraPlayerDelegate* d) { d->mediaPlayDidProgress(at); });
}

void OVUltraPlayer::Private::requestProgress() {
  // At most one request is under way: if the core is slow to answer, timer ticks are skipped
  // instead of piling up.
  if (!session || status != kStatusPlaying || positionRequest) return;
  positionRequest = session->propertyAsync(QStringLiteral("time-pos"));
}

void OVUltraPlayer::setHostWnd(quintptr handle) { d->hostWnd = handle; }

void OVUltraPlayer::setAudioStreamID(int streamId) {
  // Every negative value becomes -1, which is sent to the core as "auto".
  d->audioStream = streamId < 0 ? -1 : streamId;
  if (!d->session) return;
  d->whenStarted([this, gen = d->generation] {
    if (gen != d->generation || !d->session) return;
    if (d->audioStream < 0) d->session->setPropertyAsync(QStringLiteral("aid"), QStringLiteral("auto"));
    else d->session->setPropertyAsync(QStringLiteral("aid"), qint64(d->audioStream + 1));
  });
}

int OVUltraPlayer::audioStreamID() const { return d->audioStream; }

void OVUltraPlayer::setSubtitleStream(int streamId, const QString& file) {
  if (!d->session) return;
  d->whenStarted([this, gen = d->generation, streamId, file] {
    if (gen == d->generation && d->session) d->applySubtitle(streamId, file);
  });
}

// A file with a negative streamId selects an external subtitle, a streamId from 0 up selects one
// inside the source, and a negative one without a file turns subtitles off.
void OVUltraPlayer::Private::applySubtitle(int streamId, const QString& file) {
  if (streamId < 0 && !file.isEmpty()) {
    const QString absolute = QFileInfo(file).absoluteFilePath();
    // A file added before is selected by its track id instead of being added as a second track.
    // Absolute paths make different spellings of a relative path match.
    auto known = externalTracks.find(absolute);
    if (known != externalTracks.end()) {
      session->setPropertyAsync(QStringLiteral("sid"), known.value());
      report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidLoadSubtitle(); });
      return;
    }
    const quint64 id = session->commandAsync({QStringLiteral("sub-add"), absolute, QStringLiteral("select")});
    // The delegate hears of the subtitle only when the reply to this id succeeds, in onReply().
    if (id) subtitleAdds.insert(id, absolute);
    return;
  }
  if (streamId >= 0) {
    // Stream 0 is the core's track 1, as with sound.
    session->setPropertyAsync(QStringLiteral("sid"), qint64(streamId + 1));
    report([](OVUltraPlayerDelegate* d) { d->mediaPlayDidLoadSubtitle(); });
    return;
  }
  session->setPropertyAsync(QStringLiteral("sid"), QStringLiteral("no"));
}

void OVUltraPlayer::setBufferFilePath(const QString& path) { d->bufferPath = path; }

void OVUltraPlayer::setVolume(int volume) {
  // Clamped to 0..100, so 150 becomes 100. The value outlives close() and is passed to the next
  // session in open().
  d->volume = qBound(0, volume, 100);
  if (d->session) d->session->setPropertyAsync(QStringLiteral("volume"), double(d->volume));
}

int OVUltraPlayer::volume() const { return d->volume; }

// What happens depends on the status: start, resume, replay from the beginning, or load again
// after stop(). After an error it does nothing.
void OVUltraPlayer::play() {
  if (!d->session) return;
  switch (d->status) {
    case kStatusOpening:
    case kStatusOpened:
      d->playRequested = true;
      d->session->setPropertyAsync(QStringLiteral("pause"), false);
      if (d->status == kStatusOpened) d->status = kStatusPlaying;
      // The first picture may have come before play(), and then no further restart would trigger
      // the start report.
      if (d->restarted && !d->startedReported) d->whenPictureShown(MarkerKind::Started);
      break;
    case kStatusPaused:
      resume();
      break;
    case kStatusEnded:
      if (d->errorReported || !d->loaded) return;
      // From the start again.
      d->startedReported = false;
      d->playRequested = true;
      d->status = kStatusPlaying;
      // This seek is not entered in seekReplies and seekPending stays unset, so the delegate hears
      // of a new start, not of a finished seek.
      d->session->commandAsync({QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("absolute+exact")});
      d->session->setPropertyAsync(QStringLiteral("pause"), false);
      break;
    case kStatusStopped:
      // The file was unloaded by stop(): load it again and play.
      d->loaded = false;
      // Track changes asked from now on wait for the reloaded file's first picture.
      d->restarted = false;
      d->startedReported = false;
      d->playRequested = true;
      d->status = kStatusPlaying;
      d->session->setPropertyAsync(QStringLiteral("pause"), false);
      if (int refused = 0; d->session->loadFile(d->url, d->perFileOptions, &refused) == 0)
        d->reportError(QStringLiteral("The file cannot be opened: %1").arg(SpoolMpvSession::errorText(refused)));
      break;
    default:
      break;
  }
}

void OVUltraPlayer::pause() {
  if (!d->session || d->status != kStatusPlaying) return;
  d->status = kStatusPaused;
  d->progressTimer.stop();
  d->session->setPropertyAsync(QStringLiteral("pause"), true);
  d->report([](OVUltraPlayerDelegate* dg) { dg->mediaPlayDidPause(); });
}

void OVUltraPlayer::resume() {
  if (!d->session || d->status != kStatusPaused) return;
  d->status = kStatusPlaying;
  d->session->setPropertyAsync(QStringLiteral("pause"), false);
  // Before the start report the timer stays off; markerReached() turns it on.
  if (d->startedReported) d->progressTimer.start();
  d->report([](OVUltraPlayerDelegate* dg) { dg->mediaPlayDidResume(); });
  // The stored flag may be out of date after a seek, so the core is asked again before the file is
  // declared ended.
  if (d->eofReached && !d->seekPending && d->session->property(QStringLiteral("eof-reached")).toBool()) {
    // The end came while paused: playing on from there ends the file.
    d->status = kStatusEnded;
    d->progressTimer.stop();
    d->lastPosition = d->duration;
    d->report([](OVUltraPlayerDelegate* dg) { dg->mediaPlayDidEnd(); });
  }
}

void OVUltraPlayer::seek(double seconds) {
  if (!d->session || !d->loaded || d->status == kStatusStopped) return;
  // NaN and infinity are refused before the clamping below, which expects ordinary numbers.
  if (!std::isfinite(seconds)) return;
  double target = qMax(0.0, seconds);
  // With a duration of 90, a seek to 120 goes to 90 and one to -5 goes to 0. An unknown duration
  // leaves the upper side open.
  if (d->duration > 0) target = qMin(target, d->duration);
  d->seekTarget = target;
  d->seekPending = true;
  // An event of an earlier seek must not count for this one; the flag is set again after all
  // replies are in.
  d->seekStarted = false;
  const quint64 id = d->session->commandAsync(
      {QStringLiteral("seek"), QString::number(target, 'f', 3), QStringLiteral("absolute+exact")});
  if (id) {
    d->seekReplies.insert(id, true);
    ++d->seeksOutstanding;
  }
  // A seek from the end rests paused on the picture there.
  if (d->status == kStatusEnded && !d->errorReported) d->status = kStatusPaused;
}

// Unloads the file but keeps the session, address and options, so that play() can load it again.
void OVUltraPlayer::stop() {
  if (!d->session) return;
  if (d->status == kStatusIdle || d->status == kStatusStopped) return;
  d->status = kStatusStopped;
  d->progressTimer.stop();
  // The seek's picture will not come any more, so the seek is forgotten without a report.
  d->seekPending = false;
  d->session->commandAsync({QStringLiteral("stop")});
  if (SpoolSwRenderer* r = d->video ? d->session->renderer() : nullptr) r->clear();
  if (d->view) d->view->update();
  d->report([](OVUltraPlayerDelegate* dg) { dg->mediaPlayDidStoped(); });
}

// Returns the player to idle without telling the delegate: queued reports are thrown away. It can
// be called in any state, and open() and the destructor rely on it.
void OVUltraPlayer::close() {
  // Raised first, so that callbacks still holding the old number find themselves out of date.
  ++d->generation;
  d->reports.clear();
  d->handler = nullptr;
  d->progressTimer.stop();
  // The renderer comes from the session, so the view has to let go of it before the session is
  // deleted.
  if (d->view) d->view->setRenderer(nullptr);
  delete d->session;
  d->session = nullptr;
  d->status = kStatusIdle;
  d->audioStream = -1;
  d->path.clear();
  d->url.clear();
  d->perFileOptions.clear();
  d->duration = 0;
  d->video = false;
  d->seekable = false;
  d->subtitles.clear();
  d->loaded = false;
  d->restarted = false;
  d->playRequested = false;
  d->startedReported = false;
  d->errorReported = false;
  d->infoReported = false;
  d->eofReached = false;
  d->seekPending = false;
  d->seekStarted = false;
  d->seeksOutstanding = 0;
  d->markers.clear();
  d->trackChanges.clear();
  d->subtitleAdds.clear();
  d->externalTracks.clear();
  d->seekReplies.clear();
  d->positionRequest = 0;
  d->lastPosition = 0;
}

int OVUltraPlayer::playStatus() const { return d->status; }
double OVUltraPlayer::duration() const { return d->duration; }

// Asks the core while a file is loaded and remembers the answer, which is given again after stop()
// or when the core has none.
double OVUltraPlayer::position() const {
  if (d->session && d->loaded && d->status != kStatusStopped) {
    if (d->status == kStatusEnded) return d->lastPosition;
    d->lastPosition = d->session->propertyDouble(QStringLiteral("time-pos"), d->lastPosition);
  }
  return d->lastPosition;
}

bool OVUltraPlayer::seekabled() const { return d->seekable; }
bool OVUltraPlayer::videoEnabled() const { return d->video; }
QList<OVInnerSubtitle> OVUltraPlayer::innerSubtitles() const { return d->subtitles; }

bool OVUltraPlayer::captureImage2File(const QString& path) {
  if (!d->session || !d->loaded || !d->video || d->status == kStatusStopped) return false;
  const QFileInfo target(path);
  // The core picks the picture format from the file name's ending, so only known endings pass, and
  // the temporary file carries the same one.
  const QString suffix = target.suffix().toLower();
  if (suffix != QLatin1String("jpg") && suffix != QLatin1String("jpeg") && suffix != QLatin1String("png")) {
    IM_Logger::share().error("OVUltraPlayer: snapshot %s: unknown picture type", qPrintable(path));
    return false;
  }
  // exists() follows links and is false for a dangling one, hence the separate test. This is only
  // an early exit; the name is really claimed when publishing.
  if (target.exists() || target.isSymLink()) return false;
  const QString folder = target.absolutePath();
  if (!QFileInfo(folder).isDir()) return false;
  // Written under a private name in the same folder, then given its name
  // only when that name is still free.
  QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".snapshot-XXXXXX.") + suffix));
  if (!temp.open()) return false;
  // The name is taken and the file closed so that the core can write to it by path. temp still
  // owns the file and removes that name when the function returns.
  const QString tempPath = temp.fileName();
  temp.close();
  const int rc = d->session->command({QStringLiteral("screenshot-to-file"), tempPath, QStringLiteral("video")});
  if (rc < 0) {
    IM_Logger::share().error("OVUltraPlayer: snapshot failed: %s", qPrintable(SpoolMpvSession::errorText(rc)));
    return false;
  }
  // The temporary file existed, empty, before the core wrote to it, so its size and not its
  // presence shows that a picture arrived.
  if (QFileInfo(tempPath).size() <= 0) return false;
  return publishWithoutReplacing(tempPath, target.absoluteFilePath());
}

QWidget* OVUltraPlayer::playView() {
  // Made on first use, and again if the earlier view was destroyed elsewhere, for example with its
  // parent widget.
  if (!d->view) {
    d->view = new SpoolRenderView;
    if (d->session && d->video) d->view->setRenderer(d->session->renderer());
  }
  return d->view;
}
