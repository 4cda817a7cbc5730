#include "IM_Player.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>

#include "DVDFunctions.h"
#include "DVDTitleStream.h"
#include "IM_Logger.h"
#include "IM_PlayerDelegate.h"
#include "IM_PlayerPrivate.h"
#include "SpoolDVDSource.h"
#include "SpoolRenderView.h"
#include "SpoolSwRenderer.h"

namespace {

// Progress reports while playing: a few a second.
constexpr int kProgressIntervalMs = 200;
// Turns of a running VR filter while playing: at most this often.
constexpr qint64 kFilterCommandIntervalMs = 80;

// Keeps the picture view placed inside its host as the host resizes.
class HostWatcher : public QObject {
 public:
  HostWatcher(QObject* parent, std::function<void()> onResize)
      : QObject(parent), onResize_(std::move(onResize)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) onResize_();
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onResize_;
};

QString seconds(double s) { return QString::number(std::max(0.0, s), 'f', 6); }

}  // namespace

// ---------------------------------------------------------------------------
// The core

bool IM_Player::Private::ensureSession() {
  if (session && session->isValid()) return true;
  session = std::make_unique<SpoolMpvSession>();
  SpoolMpvOptions options;
  options.keepOpen = true;
  options.startPaused = true;
  options.volume = volume;
  // At the end the core rests on the last picture without pausing itself:
  // whether the player plays is ours to say.
  options.extraOptions.append({QStringLiteral("keep-open-pause"), QStringLiteral("no")});
  QString error;
  if (!session->initialize(options, &error)) {
    IM_Logger::share().error("IM_Player: %s", qPrintable(error));
    session.reset();
    return false;
  }
  SpoolMpvSession* s = session.get();
  QObject::connect(s, &SpoolMpvSession::fileStarted, owner, [this] { onFileStarted(); });
  QObject::connect(s, &SpoolMpvSession::fileLoaded, owner, [this] { onFileLoaded(); });
  QObject::connect(s, &SpoolMpvSession::seekStarted, owner, [this] { onSeekStarted(); });
  QObject::connect(s, &SpoolMpvSession::commandReplied, owner,
                   [this](quint64 id, int error) { onCommandReplied(id, error); });
  QObject::connect(s, &SpoolMpvSession::fileEnded, owner,
                   [this](int reason, int error) { onFileEnded(reason, error); });
  QObject::connect(s, &SpoolMpvSession::playbackRestarted, owner,
                   [this] { onPlaybackRestarted(); });
  QObject::connect(
      s, &SpoolMpvSession::propertyChanged, owner,
      [this](const QString& name, const QVariant& value) { onPropertyChanged(name, value); });
  s->observe(QStringLiteral("time-pos"));
  s->observe(QStringLiteral("eof-reached"));
  // Every pause of the core, also one that a frame step begins and ends
  // between two reports.
  s->observeChanges(QStringLiteral("pause"));
  // The renderer must exist before a file with pictures is loaded.
  if (SpoolSwRenderer* renderer = s->renderer(); renderer && view) view->setRenderer(renderer);
  applyFlags();
  return true;
}

void IM_Player::Private::applyFlags() {
  if (!session) return;
  session->setProperty(QStringLiteral("mute"), silent);
  session->setProperty(QStringLiteral("volume"), qint64(volume));
  session->setProperty(QStringLiteral("loop-file"),
                       repeat ? QStringLiteral("inf") : QStringLiteral("no"));
  session->setProperty(QStringLiteral("vid"),
                       decodeVideo ? QStringLiteral("auto") : QStringLiteral("no"));
  session->setProperty(QStringLiteral("aid"),
                       decodeAudio ? QStringLiteral("auto") : QStringLiteral("no"));
}

bool IM_Player::Private::isDVD() const {
  return item && (item->mediaType() != IM_MediaItem::kMediaTypeFile || item->isDVDTitle() ||
                  item->isDVDChapter());
}

double IM_Player::Private::firstTimestamp() {
  if (!item) return 0;
  if (!isDVD()) {
    const ProgramInfoPtr program = item->programInfo();
    return program && std::isfinite(program->startTime()) ? std::max(0.0, program->startTime())
                                                          : 0.0;
  }
  // A title's program stream rarely starts at 0; its information files do
  // not say where, so the stream's first time stamps are read (once).
  const QString path = item->mediaPath();
  if (const auto it = firstTimestamps.constFind(path); it != firstTimestamps.cend())
    return it.value();
  double first = 0;
  QString error;
  if (DVDTitleFormatContextPtr ctx = DVDTitleStream::openFormatContext(path, &error)) {
    if (ctx->start_time != AV_NOPTS_VALUE)
      first = std::max(0.0, double(ctx->start_time) / AV_TIME_BASE);
  } else {
    IM_Logger::share().error("IM_Player: DVD title %s: %s", qPrintable(path), qPrintable(error));
  }
  firstTimestamps.insert(path, first);
  return first;
}

QString IM_Player::Private::mediaUrl() const {
  if (!item) return {};
  const QString path = item->mediaPath();
  if (isDVD()) {
    QString dvdPath;
    int title = 0;
    if (SplitDVDTitlePath(path, &dvdPath, &title)) return SpoolDVDSource::url(dvdPath, title);
  }
  return path;
}

void IM_Player::Private::rebuildTimeLine() {
  timeLine = item ? TrimTimeLine(*item, trims) : TrimTimeLine();
}

void IM_Player::Private::load(double virtualStart) {
  if (!item || !ensureSession()) return;
  showFailure(QString());
  const QString media = mediaUrl();
  if (media.startsWith(QLatin1String(SpoolDVDSource::kProtocol)) && !dvdProtocol)
    dvdProtocol = SpoolDVDSource::install(session.get());
  const double offset = item->isDVDChapter() ? std::max(0.0, item->begin()) : 0.0;
  const bool direct = timeLine.isWhole() && offset < TrimTimeLine::kMinPartLength;
  url = timeLine.playUrl(media, offset, direct ? 0.0 : firstTimestamp());
  const double length = timeLine.virtualLength();
  virtualStart = std::clamp(virtualStart, 0.0, length > 0 ? length : std::max(0.0, virtualStart));
  if (effects) applyFilterOption(false);
  session->setProperty(QStringLiteral("pause"), state != State::Playing);
  // A program stream has no index: exact seeks begin a little earlier so
  // that they do not land after the place asked for.
  session->setProperty(QStringLiteral("hr-seek-demuxer-offset"), isDVD() ? 0.6 : 0.0);
  loaded = true;
  restLoad = false;
  pictureShown = false;
  fileActive = false;
  fileReady = false;
  atEnd = false;
  seekTarget = -1;
  approxTarget = -1;
  stepsAfterSeek = 0;
  stepReportDue = false;
  position = virtualStart;
  loadStart = (!direct || virtualStart > 0) ? virtualStart : -1;
  startSeekAsked = false;
  seekCommand = 0;
  seekEventAwaited = false;
  // The core opens the file at its start place itself (an exact seek, made
  // before any picture shows): a seek sent once the file is loaded would
  // show the address's first picture in between, the start of the clip
  // flashing up at every reload of the time line.
  QStringList perFile;
  if (loadStart >= 0) perFile << QStringLiteral("start=") + seconds(loadStart);
  // libmpv 0.40 opens the sources an EDL names as it opens a playlist's
  // entries, which may not reach a protocol of ours: our own EDL of a DVD
  // title names only the title, so its load may open it.
  if (!direct && media.startsWith(QLatin1String(SpoolDVDSource::kProtocol)))
    perFile << QStringLiteral("load-unsafe-playlists=yes");
  int error = 0;
  if (!session->loadFile(url, perFile.join(QLatin1Char(',')), &error)) {
    const QString reason = SpoolMpvSession::errorText(error);
    IM_Logger::share().error("IM_Player: the core refused to load %s: %s", qPrintable(url),
                             qPrintable(reason));
    loaded = false;
    showFailure(reason);
  }
}

void IM_Player::Private::showFailure(const QString& reason) {
  if (!view) return;
  view->setMessage(reason.isEmpty() ? QString()
                                    : QStringLiteral("This file cannot be played: %1").arg(reason));
}

void IM_Player::Private::loadResting() {
  if (!item || loaded || state != State::Stopped) return;
  load(atEnd ? 0 : startAt);
  restLoad = loaded;
}

void IM_Player::Private::unload() {
  if (session && loaded) session->commandAsync({QStringLiteral("stop")});
  loaded = false;
  restLoad = false;
  pictureShown = false;
  fileActive = false;
  fileReady = false;
  seekTarget = -1;
  approxTarget = -1;
  seekCommand = 0;
  seekEventAwaited = false;
  startSeekAsked = false;
  stepsAfterSeek = 0;
  stepReportDue = false;
}

void IM_Player::Private::setState(State to) {
  if (state == to) return;
  state = to;
  emit owner->playStateChanged();
}

// ---------------------------------------------------------------------------
// Events of the core

void IM_Player::Private::onFileStarted() {
  if (!loaded || fileActive) return;
  // Only the start of what was loaded last makes its end count; an earlier
  // file that was replaced ends with "stop" and is of no interest. A file
  // that failed at once has no path any more by the time this runs.
  const QString path = session->property(QStringLiteral("path")).toString();
  if (path.isEmpty() || path == url) fileActive = true;
}

void IM_Player::Private::onFileLoaded() {
  if (!fileActive) return;
  fileReady = true;
  session->setProperty(QStringLiteral("pause"), state != State::Playing);
  if (fileLoadedHook) fileLoadedHook();
  if (loadStart < 0) return;
  seekTarget = loadStart;
  loadStart = -1;
  startSeekRunning = true;
  // Asked elsewhere while the file opened: the core's start seek still goes
  // to the place of the load, and the restart it ends with is not this one.
  if (startSeekAsked) sendSeek(seekTarget, true);
}

void IM_Player::Private::sendSeek(double to, bool exact) {
  seekCommand = session->commandAsync(
      {QStringLiteral("seek"), seconds(to),
       exact ? QStringLiteral("absolute+exact") : QStringLiteral("absolute+keyframes")});
  seekEventAwaited = seekCommand != 0;
}

void IM_Player::Private::onSeekStarted() {
  // Only once the last seek was answered is a seek that begins that one.
  if (seekCommand == 0) seekEventAwaited = false;
}

void IM_Player::Private::onFileEnded(int reason, int error) {
  if (!fileActive) return;
  fileActive = false;
  if (reason == SpoolMpvSession::kEndError) {
    const QString why = SpoolMpvSession::errorText(error);
    IM_Logger::share().error("IM_Player: %s cannot be played: %s",
                             qPrintable(item ? item->mediaPath() : url), qPrintable(why));
    showFailure(why);
    loaded = false;
    const bool wasRunning = state != State::Stopped;
    setState(State::Stopped);
    startReportDue = false;
    if (wasRunning) queueStopReport();
  } else if (reason == SpoolMpvSession::kEndEof) {
    loaded = false;
    reachEnd();
  }
}

void IM_Player::Private::onPlaybackRestarted() {
  // Before the start seek: the picture the address began with.
  // Nor that of an earlier seek, when the last one has not begun yet.
  if (!loaded || !fileActive || loadStart >= 0 || seekEventAwaited) return;
  if (effects && filterCommandsAhead) {
    // A seek made a new filter chain from the option: turn it again.
    runningValues = optionValues;
    filterCommandsAhead = false;
    if (state == State::Playing) sendFilterCommands();
  }
  // The start seek of a load is no seek of the caller's, unless the caller
  // asked for its place while the file opened.
  const bool seekDone = seekTarget >= 0 && (!startSeekRunning || startSeekAsked);
  seekTarget = -1;
  startSeekRunning = false;
  startSeekAsked = false;
  const double pos = session->propertyDouble(QStringLiteral("time-pos"), position);
  if (std::isfinite(pos)) position = std::max(0.0, pos);
  pictureShown = true;
  // The steps asked during the seek go from the picture it reached.
  for (; stepsAfterSeek > 0; --stepsAfterSeek) sendFrameStep(true);
  for (; stepsAfterSeek < 0; ++stepsAfterSeek) sendFrameStep(false);
  if (startReportDue) {
    reportStart();
    return;
  }
  if (seekDone) reportProgress(true);
}

void IM_Player::Private::onPropertyChanged(const QString& name, const QVariant& value) {
  if (!loaded) return;
  if (name == QLatin1String("time-pos")) {
    // Not the times of a file that was replaced, nor of one resting on its
    // last picture.
    if (!fileActive || (state == State::Stopped && atEnd)) return;
    bool ok = false;
    const double pos = value.toDouble(&ok);
    if (!ok || !std::isfinite(pos)) return;
    const double before = position;
    position = std::max(0.0, pos);
    if (seekTarget >= 0) return;
    if (state == State::Playing) {
      reportProgress(false);
    } else if (stepReportDue) {
      stepReportDue = false;
      reportProgress(true);
    } else if (state == State::Paused && position != before && !seekUnderWay()) {
      // The picture the core had under way when the pause was taken came up
      // after it: it is the place the player rests at.
      reportProgress(true);
    }
  } else if (name == QLatin1String("pause")) {
    // A frame step unpauses the core for one picture and pauses it again
    // once that picture shows. A step still under way when play was asked
    // (or taken by the core after the play: it may take commands in any
    // order) would leave a playing player resting on the stepped picture,
    // so while the player plays, a pause of the core's own is undone.
    if (state == State::Playing && session->property(QStringLiteral("pause")).toBool()) {
      IM_Logger::share().debug(
          "IM_Player: the core paused itself (a frame step ended); playing on");
      session->setProperty(QStringLiteral("pause"), false);
    }
  } else if (name == QLatin1String("eof-reached")) {
    // Only a playing item ends; a paused one rests at its last picture
    // (e.g. after a seek to the end) until it is played on.
    if (value.toBool() && state == State::Playing && !repeat) reachEnd();
  }
}

void IM_Player::Private::reachEnd() {
  if (state == State::Stopped && atEnd) return;
  const bool wasRunning = state != State::Stopped;
  atEnd = true;
  // Resting on the last picture: a seek from here shows a picture and
  // does not play on.
  if (session && loaded) session->setProperty(QStringLiteral("pause"), true);
  startReportDue = false;
  position = timeLine.virtualLength();
  startAt = 0;
  setState(State::Stopped);
  if (!wasRunning) return;
  QPointer<IM_Player> self(owner);
  reportProgress(true);
  if (self) queueStopReport();  // the receiver may have released the player
}

// ---------------------------------------------------------------------------
// Reports

void IM_Player::Private::reportStart() {
  startReportDue = false;
  if (silent || !delegate) return;
  QPointer<IM_Player> self(owner);
  delegate->playerDidStartPlay(owner);
  if (self) reportProgress(true);
}

void IM_Player::Private::reportProgress(bool force) {
  // Nothing before the first picture is reported.
  if (silent || !delegate || startReportDue) return;
  if (!force && lastProgressReport.isValid() && lastProgressReport.elapsed() < kProgressIntervalMs)
    return;
  lastProgressReport.restart();
  delegate->playerDidChangedProgress(owner);
}

void IM_Player::Private::queuePauseReport() {
  if (silent) return;
  const quint64 gen = generation;
  QMetaObject::invokeMethod(
      owner,
      [this, gen] {
        if (gen != generation || state != State::Paused || seekUnderWay()) return;
        reportProgress(true);
      },
      Qt::QueuedConnection);
}

void IM_Player::Private::queueStopReport() {
  if (silent) return;
  // After the caller's own call has returned, and not once the player plays
  // again or is gone.
  const quint64 gen = generation;
  QMetaObject::invokeMethod(
      owner,
      [this, gen] {
        if (gen != generation || state != State::Stopped || silent || !delegate) return;
        delegate->playerDidStop(owner);
      },
      Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// The VR view (IM_EffectPlayer)

QString IM_Player::Private::wantedFilter() const {
  if (!editFilter.isEmpty()) return editFilter;
  return effects ? vr.filterOption() : QString();
}

void IM_Player::Private::applyFilterOption(bool redraw) {
  if (!session) return;
  const QString wanted = wantedFilter();
  if (wanted == appliedFilter) {
    if (!redraw) {
      // A seek or a load follows: it makes a new chain from the option.
      runningValues = optionValues;
      filterCommandsAhead = false;
    } else if (filterCommandsAhead && loaded) {
      // The option is right but the running chain was turned since it was
      // made: a new chain from the option shows the picture again.
      session->commandAsync(
          {QStringLiteral("seek"), QStringLiteral("0"), QStringLiteral("relative+exact")});
      runningValues = optionValues;
      filterCommandsAhead = false;
    }
    return;
  }
  if (!session->setProperty(QStringLiteral("vf"), wanted)) {
    IM_Logger::share().error("IM_Player: the picture filter %s was refused", qPrintable(wanted));
    return;
  }
  appliedFilter = wanted;
  appliedChain = !editFilter.isEmpty() ? editFilter : effects ? vr.chainOption() : QString();
  optionValues.clear();
  if (effects && editFilter.isEmpty())
    for (const auto& [name, value] : vr.commands()) optionValues.insert(name, value);
  runningValues = optionValues;
  filterCommandsAhead = false;
}

void IM_Player::Private::sendFilterCommands() {
  // One change at a time: each command makes the filter work out its whole
  // picture mapping again, so the next waits until the last was taken.
  if (!commandsInFlight.isEmpty()) {
    filterDirty = true;
    return;
  }
  // ...and leaves the core time for the pictures in between.
  if (lastCommandBatch.isValid() && lastCommandBatch.elapsed() < kFilterCommandIntervalMs) {
    filterDirty = true;
    if (filterTimer) filterTimer->start(int(kFilterCommandIntervalMs - lastCommandBatch.elapsed()));
    return;
  }
  filterDirty = false;
  for (const auto& [name, value] : vr.commands()) {
    if (runningValues.value(name) == value) continue;
    lastCommandBatch.restart();
    if (const quint64 id = session->commandAsync(
            {QStringLiteral("vf-command"), VRViewFilter::label(), name, value})) {
      commandsInFlight.insert(id);
      runningValues.insert(name, value);
    }
  }
  filterCommandsAhead = runningValues != optionValues;
}

void IM_Player::Private::onCommandReplied(quint64 id, int error) {
  if (id != 0 && id == seekCommand) {
    seekCommand = 0;
    if (error < 0) {
      // Refused (the core takes no seeks in this file): no picture comes.
      seekEventAwaited = false;
      seekTarget = -1;
      startSeekRunning = false;
      startSeekAsked = false;
    }
    return;
  }
  if (!commandsInFlight.remove(id)) return;
  if (commandsInFlight.isEmpty() && filterDirty) updateFilter();
}

void IM_Player::Private::updateFilter() {
  if (!session || !loaded) return;
  // While pictures flow, the running filter takes the new direction with the
  // next picture; a new chain would stall playback for a moment. Paused, only
  // a new chain shows the change (the core draws the picture again).
  if (state == State::Playing && fileActive && vr.turns() && !appliedFilter.isEmpty() &&
      vr.chainOption() == appliedChain) {
    sendFilterCommands();
    return;
  }
  filterDirty = false;
  applyFilterOption(true);
}

void IM_Player::Private::layoutView() {
  if (!view || !host) return;
  const QRect r = host->rect().marginsRemoved(margins);
  view->setGeometry(r.isValid() ? r : QRect());
}

// ---------------------------------------------------------------------------
// IM_Player

IM_Player::IM_Player(QObject* parent) : QObject(parent), d(new Private) { d->owner = this; }

IM_Player::~IM_Player() {
  d->delegate = nullptr;
  // The core (and its renderer) go before the view that shows its pictures.
  if (d->view) d->view->setRenderer(nullptr);
  d->session.reset();
  delete d->view.data();
}

void IM_Player::createPlayerRect(const QRect& rect, QWidget* view) {
  if (!view) return;
  if (d->view) {
    // A second call moves the picture view.
    if (d->host && d->hostWatcher) d->host->removeEventFilter(d->hostWatcher);
  } else {
    d->view = new SpoolRenderView(view);
  }
  d->host = view;
  d->view->setParent(view);
  const QSize hs = view->size();
  // The rect keeps its distances from the host's edges as the host resizes;
  // a rect over the whole host (or a host not laid out yet) fills it.
  if (hs.isEmpty() || (rect.left() <= 0 && rect.top() <= 0 && rect.right() >= hs.width() - 1 &&
                       rect.bottom() >= hs.height() - 1)) {
    d->margins = QMargins();
    if (hs.isEmpty() && rect.isValid()) d->view->setGeometry(rect);
  } else {
    d->margins = QMargins(std::max(0, rect.left()), std::max(0, rect.top()),
                          std::max(0, hs.width() - rect.right() - 1),
                          std::max(0, hs.height() - rect.bottom() - 1));
  }
  if (!d->hostWatcher)
    d->hostWatcher = new HostWatcher(this, [this] {
      d->layoutView();
      if (d->aspectTimer) d->aspectTimer->start();
    });
  view->installEventFilter(d->hostWatcher);
  if (!hs.isEmpty()) d->layoutView();
  d->view->show();
  if (d->ensureSession())
    if (SpoolSwRenderer* renderer = d->session->renderer()) d->view->setRenderer(renderer);
}

QWidget* IM_Player::playerView() const { return d->view.data(); }

IM_PlayerDelegate* IM_Player::delegate() const { return d->delegate; }
void IM_Player::setDelegate(IM_PlayerDelegate* delegate) { d->delegate = delegate; }

void IM_Player::setSilentMode(bool silent) {
  d->silent = silent;
  if (d->session) d->session->setProperty(QStringLiteral("mute"), silent);
}
bool IM_Player::silentMode() const { return d->silent; }

void IM_Player::setTrimsPlayMode(bool on) {
  if (d->trims == on) return;
  d->trims = on;
  updateTrimsInfo();
}
bool IM_Player::trimsPlayMode() const { return d->trims; }

void IM_Player::setRepeatPlayMode(bool on) {
  d->repeat = on;
  if (d->session)
    d->session->setProperty(QStringLiteral("loop-file"),
                            on ? QStringLiteral("inf") : QStringLiteral("no"));
}

void IM_Player::setDecodeVideo(bool video, bool audio) {
  d->decodeVideo = video;
  d->decodeAudio = audio;
  if (!d->session) {
    mediaItemChanged();
    return;
  }
  d->session->setProperty(QStringLiteral("vid"),
                          video ? QStringLiteral("auto") : QStringLiteral("no"));
  d->session->setProperty(QStringLiteral("aid"),
                          audio ? QStringLiteral("auto") : QStringLiteral("no"));
  mediaItemChanged();
}

void IM_Player::setVolume(int volume) {
  d->volume = std::clamp(volume, 0, 100);
  if (d->session) d->session->setProperty(QStringLiteral("volume"), qint64(d->volume));
}
int IM_Player::volume() const { return d->volume; }

IM_MediaItemPtr IM_Player::mediaItem() const { return d->item; }

void IM_Player::setMediaItem(const IM_MediaItemPtr& item) {
  if (item == d->item) return;
  // The item in hand is let go without a report: the caller chose another.
  ++d->generation;
  d->unload();
  d->startReportDue = false;
  d->atEnd = false;
  d->item = item;
  d->showFailure(QString());
  d->position = d->startAt = 0;
  d->rebuildTimeLine();
  d->setState(Private::State::Stopped);
  if (d->effects) {
    d->vr.resetDirection();
    if (item) {
      d->vr.setShowMode(item->vrModeForPlayer());
      d->vr.setProjectMode(item->vrProjectForPlayer());
      d->vr.setSourceSize(QSize(item->width(), item->height()));
    }
  }
  if (d->session && !item)
    if (SpoolSwRenderer* renderer = d->session->renderer()) renderer->clear();
  mediaItemChanged();
}

void IM_Player::updateTrimsInfo() {
  const double real = realProgressTime();
  d->rebuildTimeLine();
  const double virt = d->timeLine.realToVirtual(real);
  if (d->loaded && d->state != Private::State::Stopped) {
    d->load(virt);  // the same place on the new time line, playing or paused as before
  } else {
    const bool resting = d->restLoad;
    d->unload();
    d->position = d->startAt = d->atEnd ? 0 : virt;
    if (resting) d->loadResting();  // the picture of the new time line's place
  }
}

void IM_Player::restOnPicture() { d->loadResting(); }

bool IM_Player::isPlay() const { return d->state == Private::State::Playing; }
bool IM_Player::isPause() const { return d->state == Private::State::Paused; }
bool IM_Player::isStop() const { return d->state == Private::State::Stopped; }
bool IM_Player::isAtRest() const {
  if (d->state == Private::State::Playing) return false;
  return !d->loaded || (d->pictureShown && !d->seekUnderWay());
}

void IM_Player::play() {
  if (!d->item) return;
  if (d->state == Private::State::Paused) {
    resume();
    return;
  }
  if (d->state == Private::State::Playing) return;
  ++d->generation;
  if (d->restLoad && d->loaded && !d->atEnd && d->session) {
    // Resting on the picture of the place to start from: play on from it.
    d->restLoad = false;
    d->setState(Private::State::Playing);
    d->dropSteps();
    d->startReportDue = !d->silent;
    d->lastProgressReport.invalidate();
    d->startAt = 0;
    if (d->approxTarget >= 0) {
      const double target = d->approxTarget;
      d->approxTarget = -1;
      d->seekTo(target, true);
    }
    d->session->setProperty(QStringLiteral("pause"), false);
    // The picture is there already (no new one comes to report the start
    // with), unless a load or seek is still under way: its picture reports.
    if (d->startReportDue && d->pictureShown && !d->seekUnderWay()) {
      const quint64 gen = d->generation;
      QMetaObject::invokeMethod(
          this,
          [this, gen] {
            if (gen == d->generation && d->state == Private::State::Playing && d->startReportDue)
              d->reportStart();
          },
          Qt::QueuedConnection);
    }
    return;
  }
  d->setState(Private::State::Playing);
  // A silent play (resting on a picture) never reports its start, even
  // when silent mode ends before the picture comes.
  d->startReportDue = !d->silent;
  d->lastProgressReport.invalidate();
  const double start = d->atEnd ? 0 : d->startAt;
  d->startAt = 0;
  d->load(start);
  if (!d->loaded) {
    d->setState(Private::State::Stopped);
    d->startReportDue = false;
    d->queueStopReport();
  }
}

void IM_Player::pause() {
  if (d->state != Private::State::Playing) return;
  d->setState(Private::State::Paused);
  if (d->session) d->session->setProperty(QStringLiteral("pause"), true);
  // Turned by commands only: give the paused picture its filter for good.
  if (d->effects && d->filterCommandsAhead) d->applyFilterOption(true);
  if (d->pausedHook) d->pausedHook();
  // Progress is reported only a few times a second while playing: the place
  // the player rests at is reported now, so that whatever shows the place
  // stops with the picture (after the caller's own call has returned).
  d->queuePauseReport();
}

void IM_Player::resume() {
  if (d->state != Private::State::Paused || !d->session) return;
  ++d->generation;
  if (d->session->property(QStringLiteral("eof-reached")).toBool() && !d->repeat) {
    // Resting on the last picture: playing on is the end (told as the end
    // of a run, without a moment of playing between).
    d->reachEnd();
    return;
  }
  d->setState(Private::State::Playing);
  d->dropSteps();
  if (d->approxTarget >= 0) {
    // Resting on a key picture near the place asked: play from the place.
    const double target = d->approxTarget;
    d->approxTarget = -1;
    d->seekTo(target, true);
  }
  d->session->setProperty(QStringLiteral("pause"), false);
}

void IM_Player::stop() {
  if (d->state == Private::State::Stopped && !d->loaded) return;
  const bool wasRunning = d->state != Private::State::Stopped;
  d->unload();
  d->startReportDue = false;
  d->atEnd = false;
  d->position = d->startAt = 0;
  d->setState(Private::State::Stopped);
  if (wasRunning) d->queueStopReport();
}

void IM_Player::Private::dropSteps() {
  stepsAfterSeek = 0;
  stepReportDue = false;
}

void IM_Player::Private::sendFrameStep(bool forward) {
  approxTarget = -1;
  stepReportDue = true;
  if (forward) {
    session->commandAsync({QStringLiteral("frame-step")});
    return;
  }
  if (effects) applyFilterOption(false);  // the step back makes a new chain
  session->commandAsync({QStringLiteral("frame-back-step")});
}

void IM_Player::forward() {
  if (!d->loaded || !d->session) return;
  if (d->state == Private::State::Playing) pause();
  if (d->seekUnderWay()) {
    ++d->stepsAfterSeek;
    return;
  }
  d->sendFrameStep(true);
}

void IM_Player::backwark() {
  if (!d->loaded || !d->session) return;
  if (d->state == Private::State::Playing) pause();
  if (d->seekUnderWay()) {
    --d->stepsAfterSeek;
    return;
  }
  d->sendFrameStep(false);
}

void IM_Player::setSeeking(bool seeking) {
  d->seekingMode = seeking;
  d->askedPosition = -1;
}

void IM_Player::seekRealPlayTime(double seconds) {
  if (!std::isfinite(seconds)) return;
  seekVirtualPlayTime(d->timeLine.realToVirtual(std::max(0.0, seconds)));
}

void IM_Player::seekVirtualPlayTime(double seconds) { d->seekTo(seconds, true); }

void IM_Player::seekRealPlayTimeFast(double seconds) {
  if (!std::isfinite(seconds)) return;
  seekVirtualPlayTimeFast(d->timeLine.realToVirtual(std::max(0.0, seconds)));
}

void IM_Player::seekVirtualPlayTimeFast(double seconds) { d->seekTo(seconds, false); }

void IM_Player::Private::seekTo(double seconds, bool exact) {
  if (!std::isfinite(seconds) || !item) return;
  const double length = owner->virtualLength();
  seconds = std::clamp(seconds, 0.0, length > 0 ? length : std::max(0.0, seconds));
  position = seconds;
  approxTarget = -1;
  if (state == State::Stopped) {
    // The next play() starts here.
    startAt = seconds;
    atEnd = false;
  }
  if (!loaded || !session) return;
  if (!fileReady) {
    // The file is still opening (a new load, e.g. after the trims changed):
    // the core refuses seeks until then, so the load's own start seek goes
    // to the new place.
    loadStart = seconds;
    position = seconds;
    startSeekAsked = true;
    return;
  }
  if (effects) applyFilterOption(false);  // the seek makes a new chain
  seekTarget = seconds;
  stepsAfterSeek = 0;  // a new place: the steps asked before it are void
  startSeekRunning = false;
  startSeekAsked = false;
  askedPosition = seconds;
  if (!exact) approxTarget = seconds;
  sendSeek(seconds, exact);
}

double IM_Player::realProgressTime() const {
  return d->timeLine.virtualToReal(virtualProgressTime());
}

double IM_Player::virtualProgressTime() const {
  if (d->seekTarget >= 0) return d->seekTarget;
  if (d->approxTarget >= 0) return d->approxTarget;
  if (d->seekingMode && d->askedPosition >= 0) return d->askedPosition;
  if (!d->loaded) return d->atEnd ? d->timeLine.virtualLength() : d->startAt;
  return d->position;
}

double IM_Player::length() const { return d->item ? std::max(0.0, d->item->length()) : 0.0; }

double IM_Player::virtualLength() const {
  if (!d->item) return 0;
  return d->trims ? d->timeLine.virtualLength() : length();
}

bool IM_Player::snapToFile(const QString& path, int format) {
  if (path.isEmpty() || (format != 1 && format != 2)) return false;
  if (!d->loaded || !d->session || !d->decodeVideo || (d->item && !d->item->hasVideo()))
    return false;
  const QFileInfo target(path);
  if (target.exists() || target.isSymLink()) {
    IM_Logger::share().error("IM_Player: snapshot %s exists; not replaced", qPrintable(path));
    return false;
  }
  const QDir folder = target.absoluteDir();
  if (!folder.exists()) return false;
  // Written beside the target under a private name, then linked to its name
  // only when no file took that name meanwhile.
  QTemporaryDir scratch(folder.absoluteFilePath(QStringLiteral(".snapshot-XXXXXX")));
  if (!scratch.isValid()) return false;
  const QString temp =
      scratch.filePath(format == 1 ? QStringLiteral("snap.jpg") : QStringLiteral("snap.png"));
  const int rc =
      d->session->command({QStringLiteral("screenshot-to-file"), temp, QStringLiteral("video")});
  if (rc < 0 || !QFileInfo(temp).isFile() || QFileInfo(temp).size() <= 0) {
    IM_Logger::share().error("IM_Player: no picture for snapshot %s: %s", qPrintable(path),
                             qPrintable(SpoolMpvSession::errorText(rc)));
    return false;
  }
  QString error;
  if (!LinkWithoutReplacing(temp, target.absoluteFilePath(), &error)) {
    IM_Logger::share().error("IM_Player: snapshot %s cannot be written: %s", qPrintable(path),
                             qPrintable(error));
    return false;
  }
  return true;
}

bool LinkWithoutReplacing(const QString& fromPath, const QString& toPath, QString* error) {
  const QByteArray from = QFile::encodeName(fromPath);
  const QByteArray to = QFile::encodeName(toPath);
  int moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
  if (moved != 0 && (errno == EINVAL || errno == ENOSYS))
    moved = ::link(from.constData(), to.constData());
  if (moved != 0) {
    if (error) *error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  return true;
}
