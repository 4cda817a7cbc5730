/*
 * Controls one row of the media list: it turns the media item's data, converter status, list kind
 * and clicks into the record state_, and sync() hands that record to the bound view and emits
 * stateChanged. Data comes in through the item setters, engine reports through the mediaConvert
 * methods, and user actions through the click handlers, which mostly pass the request on to the
 * delegate. The row lives on without a view, since state_ holds what is to be drawn and bindView
 * shows it again later. A method that changes state_ has to end in sync(), or the screen keeps the
 * old values. The VR menu must be built before an item's mode is applied, and a failure reason
 * must be stored before the failed status is set.
 */
#include "MediaItemViewCtr.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <cmath>
#include <limits>

#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "GolobFun.h"
#include "IM_Logger.h"
#include "LoadSubtitleManager.h"
#include "MGHoverButton.h"
#include "MGPullDownButton.h"
#include "MediaItemExtended.h"
#include "MediaItemView.h"
#include "MediaItemViewCtrDelegate.h"
#include "OTDataColleciton.h"
#include "TWEditTitle.h"
#include "UIManager.h"
#include "VuvavadorFunctions.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QString kVideoModePlaceholder = QStringLiteral("Video Mode...");
const QString kVideoModeSetting = QStringLiteral("Setting...");
// Shown when an item has no picture of its own. The metadata handler also compares incoming
// pictures with these two, so that a placeholder is not taken for a cover.
const QString kPlaceholderVideo = QStringLiteral("illustration-65_");
const QString kPlaceholderAudio = QStringLiteral("illustration-63_");

// A picture file as an image; null when it is missing or not a picture.
QImage loadPicture(const QString& path) {
  // An empty path gives a null image at once; callers treat null as "keep what is there" or "no
  // picture".
  if (path.isEmpty()) return QImage();
  QImageReader reader(path);
  // Applies the orientation stored in the file, so a photo taken sideways comes out upright.
  reader.setAutoTransform(true);
  return reader.read();
}

// The placeholder pictures, shared by every row (a row shows the same
// picture, not a copy of it).
QImage placeholderPicture(const QString& name) {
  // Lives as long as the process and has no lock, so calls must come from one thread. It grows by
  // one entry for each pair of name and pixel ratio.
  static QHash<QString, QImage> cache;
  // The pixel ratio is part of the key because a slice cut for one ratio would not suit another:
  // at ratio 2 the video placeholder is stored as "illustration-65_@2".
  const QString key =
      name + QLatin1Char('@') + QString::number(qApp ? qApp->devicePixelRatio() : 1.0);
  auto it = cache.find(key);
  // The slice is fetched on a miss only; later rows get a QImage that shares the same pixels.
  if (it == cache.end()) it = cache.insert(key, UIManager::sliceNamedInIllustration(name));
  return *it;
}

// An item without tag data gives an empty path, just as one without a cover does. A non-empty
// result therefore also proves that there was an item, which some callers rely on.
QString coverPicturePath(const IM_MediaItem& item) {
  const IM_ID3InfoPtr id3 = item.ID3Info();
  return id3 ? id3->picturePath : QString();
}

}  // namespace

// ---------------------------------------------------------------- creation

MediaItemViewCtr::MediaItemViewCtr(QObject* parent) : QObject(parent) { init(); }

// The order matters. mediaItem_ is set before the VR menu is built, because the menu is hidden for
// an item without video. The menu comes before updateWithMediaItem, because updateVideoMode does
// nothing until a menu exists. A null item is accepted and leaves a row with a lone "None" audio
// entry.
MediaItemViewCtr::MediaItemViewCtr(const IM_MediaItemPtr& item, QObject* parent) : QObject(parent) {
  init();
  mediaItem_ = item;
  initVRModeSettingMenu();
  updateWithMediaItem(item);
  initAudioStreams();
  const bool video = hasVideo();
  // Cropping and effects work on the picture, so both start disabled for an audio item.
  state_.cropButton.enabled = video;
  state_.effectButton.enabled = video;
  sync();
}

// The new row has no QObject parent; the returned pointer is its sole owner.
std::unique_ptr<MediaItemViewCtr> MediaItemViewCtr::initWithMediaItem(const IM_MediaItemPtr& item) {
  return std::make_unique<MediaItemViewCtr>(item);
}

// unbindView comes first, while the item, the delegate and the subtitle button still exist: it may
// have to take over a title being typed, and it lifts the button out of the view. The subtitle
// manager then loses its delegate before it is let go, so it cannot report to a row that is gone.
// The row's own view goes last.
MediaItemViewCtr::~MediaItemViewCtr() {
  unbindView();
  if (subtitleManager_) subtitleManager_->setDelegate(nullptr);
  subtitleManager_.reset();
  delete ownView_.data();
}

void MediaItemViewCtr::init() {
  // The record starts as the interface is laid out: "Convert" disabled (the
  // list enables it with setMergerAll right after creation), "Cancel"
  // hidden, no result icon, "0%", the badge hidden.
  converterstatus_ = kStatusReady;
  // Everything returns to the defaults of the record; the lines below set just the values that
  // have to hold before an item is known.
  state_ = MediaItemViewState();
  state_.statusColor = MediaItemView::darkColor();
  state_.smartBadgeSlice = QStringLiteral("Slice-picture-197_");
  state_.smartBadgeHidden = true;
  state_.progressText = QStringLiteral("%1%").arg(0);
  state_.convertButton = {false, false};
  state_.convertTitle = QStringLiteral("Convert");
  state_.cancelButton = {true, true};
  state_.resultIconHidden = true;
}

// ---------------------------------------------------------------- the item

bool MediaItemViewCtr::hasVideo() const { return mediaItem_ && mediaItem_->hasVideo(); }

// A missing item or missing encode parameters count as "not disabled", so video stays on until a
// parameter set switches it off.
bool MediaItemViewCtr::encodeDisablesVideo() const {
  return mediaItem_ && mediaItem_->encodeParam() && mediaItem_->encodeParam()->bVideoDisable != 0;
}

// A null item is ignored and the row keeps the one it has.
void MediaItemViewCtr::setMediaItem(const IM_MediaItemPtr& item) {
  if (!item) return;
  mediaItem_ = item;
  updateWithMediaItem(item);
  sync();
}

// The plain title, without the VR marking that dstVRTitle may add for display. Title edits are
// compared with this text, not with the one on the row.
QString MediaItemViewCtr::displayName() const {
  return mediaItem_ ? mediaItem_->dstTitle() : QString();
}

// Stores the title in the item and redraws it. It does not ask the delegate whether the name may
// be used; callers such as controlTextDidEndEditing do that first.
void MediaItemViewCtr::setDisplayName(const QString& name) {
  if (!mediaItem_) return;
  mediaItem_->setDstTitle(name);
  // Keep the output file name in step with its title.
  const QString ext = QFileInfo(mediaItem_->dstName()).suffix();
  // Only the part after the last dot is kept: with an output name of "a.b.mp4" and the new title
  // "Trip" the file becomes "Trip.mp4". An empty title or a name without an extension leaves the
  // file name alone.
  if (!ext.isEmpty() && !name.isEmpty()) mediaItem_->setDstName(name + QLatin1Char('.') + ext);
  refreshTitleField();
  sync();
}

// Gives the format caption from the extension, so "clip.mkv" becomes "MKV". A path without an
// extension gives an empty text, which the caller handles for DVD items.
QString MediaItemViewCtr::formatTextOfPath(const QString& path) {
  QString ext = QFileInfo(path).suffix().toUpper();
  // Cuts off a title number that follows the extension: "IFO:3" becomes "IFO", which the next step
  // can then recognise.
  const int colon = ext.indexOf(QLatin1Char(':'));
  if (colon >= 0) ext = ext.left(colon);
  // An IFO file just describes a disc title; the video itself is in VOB files, so that is the
  // format shown.
  if (ext == QLatin1String("IFO")) ext = QStringLiteral("VOB");
  return ext;
}

// Refills the item's captions, sizes, times and thumbnail. It does not finish with sync(), so
// callers have to do that once they have made their own changes.
void MediaItemViewCtr::updateWithMediaItem(const IM_MediaItemPtr& item) {
  if (!item) return;
  IM_MediaItem& it = *item;
  // Runs before the title is read, because it may write the mode to the item and the displayed
  // title can depend on the mode.
  updateVideoMode(getVRMode(it));
  state_.title = dstVRTitle(it);

  QString format = formatTextOfPath(it.mediaPath());
  // A title of a DVD folder is named "<folder>:<title>", which has no
  // extension: its video comes from the disc's VOB files.
  if (format.isEmpty() && (it.mediaType() == IM_MediaItem::kMediaTypeDVD ||
                           it.mediaType() == IM_MediaItem::kMediaTypeDVDImage))
    format = QStringLiteral("VOB");
  state_.originalFormat = {format, false};
  QString resolution = srcResolution(it);
  // A smart conversion takes the frame size straight from the media info instead of srcResolution.
  if (isSmartConvert_)
    resolution = QStringLiteral("%1*%2").arg(it.mediaInfo()->nWidth).arg(it.mediaInfo()->nHeight);
  // An unknown size, empty or "0*0" as for an audio file, shows as dashes.
  if (resolution.isEmpty() || resolution == QLatin1String("0*0"))
    state_.originalResolution = {QStringLiteral("--"), true};
  else
    state_.originalResolution = {resolution, false};
  const qint64 mediaSize = getMediaSize(it);
  state_.originalSize = {GolobFun::convertSizeToString(mediaSize), false};
  state_.originalTime = {GetTimeString(it.srcLength()), false};

  const QString target = dstResolution(it);
  // Without encode parameters the video counts as on, the same rule as in encodeDisablesVideo.
  const bool videoOn = !(it.encodeParam() && it.encodeParam()->bVideoDisable);
  // A target size is shown only if there is one and a picture will be written; an audio item or
  // disabled video gets dashes.
  if (!target.isEmpty() && videoOn && target != QLatin1String("0*0") && it.hasVideo())
    state_.targetResolution = {target, false};
  else
    state_.targetResolution = {QStringLiteral("--"), true};

  if (isSmartConvert_) {
    // The copied streams keep their rate: the kept share of the source's size.
    qint64 bytes = mediaSize;
    // With a 600 MB source of length 100 trimmed to 25 this gives 600 * 25 / 100 = 150 MB.
    // Multiplying as double keeps large files from overflowing and the fraction from being cut to
    // 0. A length of 0 skips the division and keeps the full size.
    if (it.length() > 0) bytes = qint64(double(mediaSize) * it.trimLength() / it.length());
    state_.targetSize = {GolobFun::convertSizeToString(bytes), false};
  } else {
    state_.targetSize = {dstSize(it), false};
  }
  const QString ext = formatExt(it);
  state_.targetFormat = {ext.isEmpty() ? QStringLiteral("--") : ext, false};
  state_.targetTime = {GetTimeString(it.dstLength()), false};
  // The assignments above replace whole cells, so a burn row has to hide its target values again
  // on every refresh; setIsBurn alone would not last.
  if (mediaViewType_ == kViewBurn) {
    state_.targetTime.hidden = state_.targetResolution.hidden = true;
    state_.targetSize.hidden = state_.targetFormat.hidden = true;
  }

  state_.metaDataButton.enabled = it.supportMetadata();
  updateThumbnailFromItem();
}

// Picks the picture in order of preference: the cover from the tags, then the item's own image,
// then a placeholder. The cover is looked up only once the item has an image.
void MediaItemViewCtr::updateThumbnailFromItem() {
  if (!mediaItem_) return;
  IM_MediaItem& it = *mediaItem_;
  if (!it.image().isNull()) {
    const QString cover = coverPicturePath(it);
    if (!cover.isEmpty()) {
      const QImage picture = loadPicture(cover);
      if (!picture.isNull()) {
        state_.thumbnail = picture;
        // The path is changed only after the cover has been read, so the item is not pointed at a
        // file that cannot be shown.
        it.setThumbnailPath(cover);
      }
      return;
    }
    state_.thumbnail = it.image();
    return;
  }
  if (it.hasVideo()) {
    // An item that already has a thumbnail path but no image keeps the picture now in the record;
    // the placeholder is for items with neither.
    if (it.thumbnailPath().isEmpty()) state_.thumbnail = placeholderPicture(kPlaceholderVideo);
  } else {
    state_.thumbnail = placeholderPicture(kPlaceholderAudio);
  }
}

// Does nothing while the item has no image, so a call that comes too early does not bring the
// placeholder back.
void MediaItemViewCtr::updateImage() {
  if (!mediaItem_ || mediaItem_->image().isNull()) return;
  updateThumbnailFromItem();
  sync();
}

// Call this after the item was changed from outside. The subtitle menu is rebuilt only if it had
// been set up before, so rows that never needed one do not get it here. A null item changes no
// values.
void MediaItemViewCtr::updateMediaItem() {
  updateWithMediaItem(mediaItem_);
  if (isInitSubtitle_) initSubtitleStreams();
  sync();
}

void MediaItemViewCtr::setEncodeParam(const tagEncodeParamEx& param) {
  // The delegate hears of the change before the new parameters are stored, because an earlier
  // result no longer matches them.
  if (delegate_) delegate_->mediaItemWillResetWhenFinish(this);
  if (!mediaItem_) return;
  mediaItem_->setEncodeParam(&param);
  updateWithMediaItem(mediaItem_);
  const bool on = mediaItem_->hasVideo() && !param.bVideoDisable;
  state_.cropButton.enabled = on;
  state_.effectButton.enabled = on;
  sync();
}

// Returns 0 without an item. 0 is also the number of "2D 180", so the result alone does not tell
// whether a mode was chosen.
int MediaItemViewCtr::videoMode() const { return mediaItem_ ? getVRMode(*mediaItem_) : 0; }

// ---------------------------------------------------------------- status

bool MediaItemViewCtr::isFinished() const {
  // A row that is ready has not run yet and does not count as finished; a failed or canceled one
  // does.
  switch (converterstatus_) {
    case kStatusFailed:
    case kStatusSucceeded:
    case kStatusAddToiTunesFailed:
    case kStatusFinished:
    case kStatusCanceled:
      return true;
    default:
      return false;
  }
}

bool MediaItemViewCtr::isRunning() const {
  // Paused, canceling and deleting rows do not count as running.
  return converterstatus_ == kStatusWaiting || converterstatus_ == kStatusConverting ||
         converterstatus_ == kStatusAddingToiTunes;
}

bool MediaItemViewCtr::isPaused() const { return converterstatus_ == kStatusPaused; }

bool MediaItemViewCtr::isWaiting() const { return converterstatus_ == kStatusWaiting; }

bool MediaItemViewCtr::isCanShowActionBtn() const {
  // Lists the states that block the play and delete buttons; any status not named here lets them
  // show.
  switch (converterstatus_) {
    case kStatusWaiting:
    case kStatusConverting:
    case kStatusPaused:
    case kStatusAddingToiTunes:
    case kStatusCanceling:
    case kStatusDeleting:
      return false;
    default:
      return true;
  }
}

// Stores the code and redraws the row in its running or finished look. For a code that belongs to
// neither look it returns early: the row keeps its appearance and stateChanged is not emitted.
void MediaItemViewCtr::setConverterStatus(int status) {
  converterstatus_ = status;
  // The reason has to survive the failed status, since showFinishedDisplay copies it into the
  // record. Other states, such as a new start, drop it so that an old message cannot turn up on a
  // later failure.
  if (status != kStatusFailed && status != kStatusExportingChapters && status != kStatusFinished)
    failureReason_.clear();
  switch (status) {
    case kStatusWaiting:
    case kStatusConverting:
    case kStatusPaused:
    case kStatusAddingToiTunes:
    case kStatusCanceling:
    case kStatusDeleting:
      showRunningDisplay();
      break;
    case kStatusReady:
    case kStatusFailed:
    case kStatusSucceeded:
    case kStatusAddToiTunesFailed:
    case kStatusCanceled:
      showFinishedDisplay();
      break;
    default:
      return;  // 256, 512 and anything else change only the code
  }
  sync();
}

// Fills the record for a row at work; setConverterStatus does the sync afterwards.
void MediaItemViewCtr::showRunningDisplay() {
  state_.statusColor = MediaItemView::darkColor();
  state_.statusDetail.clear();
  state_.resultIconHidden = true;
  // With the result icon hidden, the status text takes over its place.
  state_.statusTextOverIcon = true;
  // Cancel takes the place of Convert here. A merged row has no conversion of its own to cancel,
  // and a row about to be removed keeps its buttons as they are.
  if (!isMerge_ && !isWillDelete_) {
    state_.convertButton.hidden = true;
    state_.cancelButton.hidden = false;
  }
  state_.showsProgress = true;
  switch (converterstatus_) {
    case kStatusWaiting:
      // Canceling and deleting switch the button off, so a row that is queued again must switch it
      // back on.
      if (!isMerge_) state_.cancelButton.enabled = true;
      state_.statusText = localized("Waiting...");
      break;
    case kStatusConverting:
      state_.statusText = localized("Converting...");
      break;
    case kStatusPaused:
      state_.statusText = localized("Paused");
      break;
    case kStatusAddingToiTunes:
      state_.statusText = localized("Add to iTunes...");
      break;
    case kStatusCanceling:
      // The request is already on its way; disabling the button prevents a second one.
      if (!isMerge_) state_.cancelButton.enabled = false;
      state_.statusText = localized("Canceling...");
      break;
    case kStatusDeleting:
      if (!isMerge_) state_.cancelButton.enabled = false;
      state_.statusText = localized("Deleting...");
      break;
    default:
      break;
  }
}

// The counterpart of showRunningDisplay: progress goes back to 0 and Convert replaces Cancel.
// Merged rows keep their buttons, because the list converts them as one.
void MediaItemViewCtr::showFinishedDisplay() {
  state_.progressText = QStringLiteral("%1%").arg(0);
  state_.progressValue = 0;
  state_.showsProgress = false;
  if (!isMerge_) {
    // A burn row never converts on its own: its convert button stays away.
    state_.convertButton.hidden = isBurn_;
    state_.cancelButton.hidden = true;
  }
  state_.statusTextOverIcon = false;
  state_.statusDetail.clear();
  switch (converterstatus_) {
    case kStatusReady:
    case kStatusCanceled:
      state_.resultIconHidden = true;
      // Ready and canceled rows can be started, so Convert is offered and no result is shown.
      if (!isMerge_) state_.convertButton.enabled = true;
      state_.statusText.clear();
      state_.statusColor = MediaItemView::darkColor();
      break;
    case kStatusFailed:
      state_.resultIconSlice = QStringLiteral("Slice-picture-521_");
      state_.resultIconHidden = false;
      // A failed row may be tried again.
      if (!isMerge_) state_.convertButton.enabled = true;
      state_.statusText = localized("Failed");
      // Has to be set before this runs; setViewStatusFromConvertTask therefore stores the reason
      // ahead of the status.
      state_.statusDetail = failureReason_;
      state_.statusColor = MediaItemView::failureColor();
      break;
    case kStatusSucceeded:
      state_.resultIconSlice = QStringLiteral("Slice-picture-519_");
      state_.resultIconHidden = false;
      // The output exists, so Convert stays off until the row is set to another state.
      if (!isMerge_) state_.convertButton.enabled = false;
      state_.statusText = localized("Successful");
      state_.statusColor = MediaItemView::blueColor();
      break;
    case kStatusAddToiTunesFailed:
      state_.resultIconSlice = QStringLiteral("Slice-picture-521_");
      state_.resultIconHidden = false;
      // The conversion itself worked and only the hand-over failed, so converting again is not
      // offered.
      if (!isMerge_) state_.convertButton.enabled = false;
      state_.statusText = localized("Failed to add to iTunes");
      state_.statusColor = MediaItemView::failureColor();
      break;
    default:
      break;
  }
}

// Turns seconds into the status text: 59 gives "59 s left", 60 to 62 give "1 min left", 90 gives
// "1.5 min left". Zero counts as unknown too and gives an empty text.
QString MediaItemViewCtr::getConvertingRemainedTime(int seconds) {
  // A negative time means the engine does not know it yet: nothing is shown.
  if (seconds <= 0) return QString();
  if (seconds == 1) return localized("1 s left");
  // The translated text is used as the format, so each translation must keep exactly one %d; the
  // minute text below likewise needs its one floating-point placeholder.
  if (seconds < 60) return QString::asprintf(localized("%d s left").toUtf8().constData(), seconds);
  // Below 63 seconds one decimal would still print as 1.0 (62 / 60 = 1.03). 63 / 60 = 1.05 is the
  // first value that prints as 1.1.
  if (seconds < 63) return localized("1 min left");
  return QString::asprintf(localized("%0.1f min left").toUtf8().constData(),
                           double(seconds) / 60.0);
}

void MediaItemViewCtr::updateConvertProgress(int percent, int remainSeconds) {
  state_.progressText = QStringLiteral("%1%").arg(percent);
  state_.progressValue = float(percent);
  // The remaining time replaces "Converting..."; while it is unknown the status text is empty.
  state_.statusText = getConvertingRemainedTime(remainSeconds);
  sync();
}

// ---------------------------------------------------------------- engine task

int MediaItemViewCtr::statusFromTaskState(unsigned state, int exportToiTunesState) {
  // Maps the engine's state number to the row's status. Several numbers share one status (2 and 3
  // convert, 1 and 4 are paused), and an unknown number falls back to ready.
  switch (state) {
    case 0:
      return kStatusReady;
    case 1:
      return kStatusPaused;
    case 2:
      return kStatusConverting;
    case 3:
      return kStatusConverting;
    case 4:
      return kStatusPaused;
    case 5:
      return kStatusReady;
    case 6:
      return kStatusFailed;
    case 7:
      // State 7 means that the conversion is done; the result of the iTunes export decides whether
      // the row shows success or the separate failure.
      return exportToiTunesState == kExportToiTunesFailed ? kStatusAddToiTunesFailed
                                                          : kStatusSucceeded;
    default:
      return kStatusReady;
  }
}

void MediaItemViewCtr::setViewStatusFromConvertTask(IM_ConvertTask* task) {
  if (!task) return;
  const int status = statusFromTaskState(task->state(), task->exportToiTunesState());
  // A failure carries the engine's sentence for it.
  if (status == kStatusFailed) failureReason_ = task->lastErrorString();
  // Comes after the reason is stored, because this call copies it into the record.
  setConverterStatus(status);
}

// The reason is remembered in any state, so it can be given just before the failed status. If the
// row already shows a failure, the text on screen changes at once.
void MediaItemViewCtr::setFailureReason(const QString& reason) {
  failureReason_ = reason;
  if (converterstatus_ != kStatusFailed) return;
  state_.statusDetail = reason;
  sync();
}

void MediaItemViewCtr::setConverterItem(const IM_ConvertTaskPtr& task) { converterItem_ = task; }

// Prefers the row's own task and uses the reporting one if none is set or it has ended. The row
// holds its task weakly, and the returned pointer does not keep it alive either, so use it right
// away and do not store it.
IM_ConvertTask* MediaItemViewCtr::progressSource(IM_ConvertTask* reporting) const {
  const IM_ConvertTaskPtr own = converterItem_.lock();
  return own ? own.get() : reporting;
}

// The task is needed for the log line only; the row turns to converting even if it is null.
void MediaItemViewCtr::mediaConvertStartTask(IM_ConvertTask* task) {
  IM_Logger::share().debug("%s Enter outputFile:%s", __func__,
                           task ? qPrintable(task->outputFile()) : "");
  setConverterStatus(kStatusConverting);
}

void MediaItemViewCtr::mediaConvertProgressTask(IM_ConvertTask* task) {
  // A row marked for removal ignores late reports, so they cannot overwrite what it shows.
  if (isWillDelete_) return;
  IM_ConvertTask* source = progressSource(task);
  if (!source) return;
  // The engine's count of seconds is unsigned; a value past the signed range
  // stands for a negative (unknown) time.
  const int remain = int(std::int32_t(source->tmRemain()));
  updateConvertProgress(source->progressPercent(), remain);
  // Smart mode is switched on at the first report that says the task is accelerated. The test of
  // isSmartConvert_ avoids a further redraw on each later report, and nothing here switches the
  // mode off again.
  if (!isSmartConvert_ && source->isAccelerate()) setIsSmartCovert(true);
}

void MediaItemViewCtr::mediaConvertWillExportChapters(IM_ConvertTask* task) {
  (void)task;
  // This status has no look of its own: the code changes but the row keeps the converting display.
  setConverterStatus(kStatusExportingChapters);
}

void MediaItemViewCtr::mediaConvertWillExportToiTunes(IM_ConvertTask* task) {
  (void)task;
  setConverterStatus(kStatusAddingToiTunes);
}

void MediaItemViewCtr::mediaConvertEndTask(IM_ConvertTask* task) {
  // The final state is not applied to a row marked for removal.
  if (isWillDelete_) {
    IM_Logger::share().info("%s Task has Will Delete", __func__);
    return;
  }
  IM_Logger::share().info("%s Enter outputFile:%s", __func__,
                          task ? qPrintable(task->outputFile()) : "");
  if (!task) return;
  const QString cover = mediaItem_ ? coverPicturePath(*mediaItem_) : QString();
  if (!cover.isEmpty())
    countUsage(QStringLiteral("Converttype"), QStringLiteral("ConverterMetadata"));
  // A non-empty cover path means that mediaItem_ is set, which is why the item is used below
  // without another test.
  if (task->exportToiTunesState() == kExportToiTunesDone && !cover.isEmpty()) {
    const int kind = mediaItem_->ID3Info() ? mediaItem_->ID3Info()->videoKind : 0;
    if (kind == 0)
      countUsage(QStringLiteral("Type"), QStringLiteral("OutputToHomeVideos"));
    else if (kind == 9)
      countUsage(QStringLiteral("Type"), QStringLiteral("OutputToMovies"));
    else if (kind == 10)
      countUsage(QStringLiteral("Type"), QStringLiteral("OutputToTVShows"));
  }
  // Comes last and reads the outcome from the task itself: success, failure or a failed iTunes
  // export.
  setViewStatusFromConvertTask(task);
}

// ---------------------------------------------------------------- list kinds and locks

void MediaItemViewCtr::setIsEdit(bool edit) {
  (void)edit;
  // Any call makes this an edit row, whatever the argument. The kind is kept twice: mediaViewType_
  // guides this class, and the copy in the record tells the view how to draw the row.
  mediaViewType_ = kViewEdit;
  state_.viewType = kViewEdit;
  state_.originalBoxHidden = true;
  state_.convertTitle = QStringLiteral("Save");
  // "Save" is visible but disabled until setHasEdited reports a change.
  state_.convertButton = {false, false};
  state_.arrowHidden = true;
  state_.vrPopUp.hidden = true;
  state_.changeFormatButton.hidden = true;
  state_.blackBoxHidden = true;
  state_.audioPullDown.hidden = true;
  state_.subtitlePullDown.hidden = true;
  state_.metaDataButton.hidden = true;
  state_.smartBadgeHidden = true;
  sync();
}

void MediaItemViewCtr::setHasEdited() {
  hasEdited_ = true;
  // The flag is kept for every kind of row, but just an edit row has a Save button to enable and
  // an edit mark to show.
  if (mediaViewType_ == kViewEdit) {
    state_.convertButton.enabled = true;
    state_.editFlagHidden = false;
  }
  sync();
}

void MediaItemViewCtr::setIsBurn(bool burn) {
  isBurn_ = burn;
  // Only true changes the look. False clears the flag but does not bring hidden parts back.
  if (burn) {
    mediaViewType_ = kViewBurn;
    state_.viewType = kViewBurn;
    state_.targetBoxHidden = true;
    state_.convertButton.hidden = true;
    state_.targetTime.hidden = state_.targetResolution.hidden = true;
    state_.targetSize.hidden = state_.targetFormat.hidden = true;
    state_.converterCaptionHidden = true;
    state_.arrowHidden = true;
    state_.vrPopUp.hidden = true;
    state_.changeFormatButton.hidden = true;
    state_.metaDataButton.hidden = true;
  }
  if (subTitleMGPopBtn_ && subTitleMGPopBtn_->cmmenu()) {
    const CMMenuItemPtr first = subTitleMGPopBtn_->cmmenu()->itemAtIndex(0);
    // The row counts as having an external subtitle if the first menu entry carries this action;
    // it is counted under separate keys for burning and converting.
    if (first && first->action() == QLatin1String("clickChangeExternalSubtitleEx:")) {
      if (isBurn_)
        countUsage(QStringLiteral("burn_InputFileCount"),
                   QStringLiteral("burn_ExternalSubtitleCount"));
      else
        countUsage(QStringLiteral("InputFileCount"), QStringLiteral("ExternalSubtitleCount"));
    }
  }
  sync();
}

void MediaItemViewCtr::setIsConvertOrBurn(bool locked) {
  // Kept because initSubtitleStreams and isCanRename also need to know that the list is busy.
  locked_ = locked;
  const bool on = !locked;
  state_.trimButton.enabled = on;
  state_.changeFormatButton.enabled = on;
  state_.audioPopUp.enabled = on;
  state_.audioPullDown.enabled = on;
  state_.vrPopUp.enabled = on;
  // Unlocking must not enable what the item cannot do: an audio item keeps crop, effects and
  // subtitles disabled even when the list is free.
  if (locked || !hasVideo()) {
    state_.cropButton.enabled = false;
    state_.effectButton.enabled = false;
    state_.subtitlePullDown.enabled = false;
  } else {
    // Worked out afresh on unlocking, so a target format without video keeps crop and effects off.
    const bool videoOn = !encodeDisablesVideo();
    state_.cropButton.enabled = videoOn;
    state_.effectButton.enabled = videoOn;
    state_.subtitlePullDown.enabled = true;
  }
  sync();
}

void MediaItemViewCtr::setMergerAll(bool merge) {
  // On an edit row this button is "Save", and the code below would enable it without a change
  // having been made.
  if (mediaViewType_ == kViewEdit) return;
  isMerge_ = merge;
  // Reads isMerge_, so it must follow the assignment.
  updateLockImage();
  if (merge) {
    if (delegate_) delegate_->mediaItemWillResetWhenFinish(this);
    // Merged rows are converted together, so a single one cannot be started.
    state_.convertButton.enabled = false;
  } else if (converterstatus_ != kStatusSucceeded) {
    // A row that already succeeded keeps its button off when merging ends.
    state_.convertButton.enabled = true;
  }
  // A burn row hides this button for good, so merging must not bring it back.
  if (!isBurn_) state_.changeFormatButton.hidden = merge;
  sync();
}

// The position is stored even while the list is not merged; the lock pictures appear once
// setMergerAll switches merging on.
void MediaItemViewCtr::setMediaItemType(int type) {
  mediaItemType_ = type;
  updateLockImage();
  sync();
}

// Draws merged rows as one chain. With three rows, the first shows the lower lock, the middle one
// both and the last the upper; a row without a position shows none.
void MediaItemViewCtr::updateLockImage() {
  if (!isMerge_) {
    state_.lockUpHidden = state_.lockBelowHidden = true;
    return;
  }
  switch (mediaItemType_) {
    case kItemFirst:
      state_.lockBelowHidden = false;
      state_.lockUpHidden = true;
      break;
    case kItemMiddle:
      state_.lockBelowHidden = false;
      state_.lockUpHidden = false;
      break;
    case kItemLast:
      state_.lockBelowHidden = true;
      state_.lockUpHidden = false;
      break;
    default:
      state_.lockUpHidden = state_.lockBelowHidden = true;
      break;
  }
}

void MediaItemViewCtr::setIsSmartCovert(bool smart) {
  // Changes the badge now; the size and resolution texts follow at the next updateWithMediaItem,
  // which reads this flag.
  isSmartConvert_ = smart;
  state_.smartBadgeSlice =
      smart ? QStringLiteral("Slice-picture-197_") : QStringLiteral("Slice-picture-193_");
  sync();
}

void MediaItemViewCtr::setSmartConvertHidden(bool hidden) {
  // An edit row has no badge, whatever the caller asks for.
  state_.smartBadgeHidden = mediaViewType_ == kViewEdit ? true : hidden;
  sync();
}

void MediaItemViewCtr::setIsSelected(bool selected) {
  isSelected_ = selected;
  state_.selected = selected;
  // Both buttons are hidden on selecting and on deselecting alike; setWillDelete shows the delete
  // button again.
  state_.playButtonHidden = true;
  state_.deleteButtonHidden = true;
  sync();
}

void MediaItemViewCtr::setWillDelete() {
  // From here on progress and end reports are ignored, and showRunningDisplay leaves the buttons
  // alone.
  isWillDelete_ = true;
  state_.deleteButtonHidden = false;
  sync();
}

void MediaItemViewCtr::setThunmbnailPath(const QString& path) {
  // A null path, unlike one that is merely empty, is a request for the placeholder.
  if (path.isNull()) {
    state_.thumbnail = placeholderPicture(kPlaceholderVideo);
    sync();
    return;
  }
  // The same path is not read from disk again.
  if (path == strThunmbnailPath_) return;
  strThunmbnailPath_ = path;
  if (!QFileInfo::exists(path)) return;
  const QString cover = mediaItem_ ? coverPicturePath(*mediaItem_) : QString();
  // A cover from the tags takes precedence over the frame picture at the given path, even if the
  // cover cannot be read; the thumbnail then stays as it was.
  if (!cover.isEmpty()) {
    const QImage picture = loadPicture(cover);
    if (!picture.isNull()) {
      state_.thumbnail = picture;
      mediaItem_->setThumbnailPath(cover);
      sync();
    }
    return;
  }
  const QImage picture = loadPicture(path);
  state_.thumbnail = picture;
  if (mediaItem_) {
    // The item keeps the picture too, so updateThumbnailFromItem and the metadata handler can
    // return to it.
    mediaItem_->setImage(picture);
    mediaItem_->setThumbnailPath(path);
  }
  sync();
}

void MediaItemViewCtr::setSeleteFormatTitle(const QString& title) { (void)title; }

void MediaItemViewCtr::renameDisplayName() {
  if (!isCanRename()) return;
  if (!view_) {
    // A row out of sight has no field to edit. The wish is remembered, and bindView calls this
    // method again, which checks once more whether renaming is allowed.
    pendingRename_ = true;
    return;
  }
  TWEditTitle* field = view_->lblDisplayName();
  // An edit is already open; going on would replace what the user has typed.
  if (field->isEditable()) return;
  // The editor gets the plain title, since the VR marking is added for display and is not part of
  // the name.
  if (mediaItem_ && shouldHandleVRSuffix(*mediaItem_)) field->setText(mediaItem_->dstTitle());
  field->setIsEditable(true);
}

// Moves a button supplied by the caller onto this row, over the place of the row's own play
// button. Nothing happens without a view, while the row is busy, or if the button is already here.
void MediaItemViewCtr::addPlayBtn(QWidget* button) {
  if (!button || !view_ || !isCanShowActionBtn() || button->parentWidget() == view_) return;
  // The view becomes the button's parent and would delete it along with itself. Qt also hides a
  // widget when its parent changes, hence the show() below.
  button->setParent(view_);
  button->setGeometry(view_->playButton()->geometry());
  button->show();
  button->raise();
}

// Works as addPlayBtn does, at the place of the delete button.
void MediaItemViewCtr::addDeleteBtn(QWidget* button) {
  if (!button || !view_ || !isCanShowActionBtn() || button->parentWidget() == view_) return;
  button->setParent(view_);
  button->setGeometry(view_->deleteBtn()->geometry());
  button->show();
  button->raise();
}

// Builds one new row for each chapter of the item. The caller owns the rows, which have no QObject
// parent; they are not added to a list here.
std::vector<std::unique_ptr<MediaItemViewCtr>> MediaItemViewCtr::showChapters() {
  std::vector<std::unique_ptr<MediaItemViewCtr>> rows;
  if (!mediaItem_) return rows;
  IM_MediaItem& parent = *mediaItem_;
  const QString ext = QFileInfo(parent.dstName()).suffix();
  int i = 0;
  for (const IM_MediaItemPtr& child : parent.children()) {
    if (!child) {
      // An empty slot still uses up its number, so a name matches the chapter's position: if the
      // second of three is null, the names end in _Chapter_00 and _Chapter_02.
      ++i;
      continue;
    }
    // The parent's settings are copied before the row is made, because the row's constructor reads
    // them from the item to fill its record.
    child->applyEncSettingOfMediaItem(parent);
    child->setDecMode(parent.decMode());
    child->setVideoInfo(parent.videoInfo());
    child->setAudioInfo(parent.audioInfo());
    child->setVideoDecodeParam(parent.videoDecodeParam());
    child->setAudioDecodeParam(parent.audioDecodeParam());
    QString name = parent.dstTitle() + QString::asprintf("_Chapter_%02d", i);
    if (delegate_) {
      // The delegate may supply a name that is not taken yet; without an answer the numbered one
      // stays.
      if (const std::optional<QString> unused = delegate_->getUnUsedName(name)) name = *unused;
    }
    child->setDstName(ext.isEmpty() ? name : name + QLatin1Char('.') + ext);
    auto row = std::make_unique<MediaItemViewCtr>(child);
    row->setDelegate(delegate_);
    rows.push_back(std::move(row));
    ++i;
  }
  return rows;
}

bool MediaItemViewCtr::isCanShowChapter() const {
  // A single chapter would be the title itself, so at least two are needed.
  return mediaItem_ && mediaItem_->numberOfChildren() >= 2 && mediaItem_->isDVDTitle();
}

// ---------------------------------------------------------------- menus

void MediaItemViewCtr::initAudioStreams() {
  // A new menu is built each time, so calling this again does not pile up entries.
  audioMenu_ = std::make_shared<CMMenu>();
  const QStringList descriptions =
      mediaItem_ ? mediaItem_->audioTrackDescriptions() : QStringList();
  if (descriptions.isEmpty()) {
    // This entry has no action or target, so choosing it does nothing.
    audioMenu_->addItemWithTitle(localized("None"), QString(), QString());
  } else {
    for (int i = 0; i < descriptions.size(); ++i) {
      CMMenuItemPtr item = audioMenu_->addItemWithTitle(
          descriptions.at(i), QStringLiteral("clickChangeAudio:"), QString());
      item->setTarget(this);
      // The tag is the track's index in the item; clickChangeAudio hands it back to the item.
      item->setTag(i);
    }
  }
  audioMenu_->setDelegate(this);
  state_.audioSelectedIndex = 0;
  if (mediaItem_ && !descriptions.isEmpty()) {
    const int selected = mediaItem_->indexOfSelectedAudioStream();
    // An index out of range, for example when no track is selected, leaves the first entry chosen.
    if (selected >= 0 && selected < descriptions.size()) state_.audioSelectedIndex = selected;
  }
  sync();
}

void MediaItemViewCtr::clickChangeAudio(CMMenuItem* item) {
  if (isBurn_)
    countUsage(QStringLiteral("burn_ImportFunctionCount"), QStringLiteral("burn_AudioTrackCount"));
  else
    countUsage(QStringLiteral("ImportFunctionCount"), QStringLiteral("AudioTrackCount"));
  if (!item || !mediaItem_) return;
  const int tag = item->tag();
  if (audioMenu_) state_.audioSelectedIndex = audioMenu_->indexOfItem(item);
  // Picking the track that is already in use changes nothing, so the delegate is told only of a
  // real change.
  if (mediaItem_->indexOfSelectedAudioStream() != tag) {
    mediaItem_->setIndexOfSelectedAudioStream(tag);
    if (delegate_) delegate_->mediaItemWillResetWhenFinish(this);
  }
  sync();
}

// The order in which the modes appear in the pop-up. The texts must equal those in getVideoModeDic
// letter for letter, because entry and mode number are matched by title; for the same reason they
// are not translated.
QStringList MediaItemViewCtr::getVideoModeStrs() {
  return {QStringLiteral("2D 180"),    QStringLiteral("2D 360"),    QStringLiteral("3D 180 LR"),
          QStringLiteral("3D 180 TB"), QStringLiteral("3D 360 LR"), QStringLiteral("3D 360 TB")};
}

// The numbers stored in the item do not follow the order on screen: "3D 180 TB" is fourth in the
// list but has number 4, while number 3 is "3D 360 LR". Do not use a list position as a mode.
std::map<int, QString> MediaItemViewCtr::getVideoModeDic() {
  return {{0, QStringLiteral("2D 180")},    {1, QStringLiteral("2D 360")},
          {2, QStringLiteral("3D 180 LR")}, {4, QStringLiteral("3D 180 TB")},
          {3, QStringLiteral("3D 360 LR")}, {5, QStringLiteral("3D 360 TB")}};
}

// Builds nine entries: the placeholder, six modes, a separator and "Setting...". It runs before
// the item's mode is applied.
void MediaItemViewCtr::initVRModeSettingMenu() {
  using Entry = MediaItemViewState::MenuEntry;
  QList<Entry> entries;
  entries.append({Entry::Placeholder, localized("Video Mode..."), false});
  for (const QString& title : getVideoModeStrs()) entries.append({Entry::Mode, title, false});
  entries.append({Entry::Separator, QString(), false});
  entries.append({Entry::Setting, localized("Setting..."), false});
  state_.vrEntries = entries;
  state_.vrSelectedIndex = 0;
  // Must go up whenever entries are added or removed, so that the view can tell that its list is
  // out of date.
  ++state_.vrRevision;
  vrPlaceholderAside_ = false;
  // From now on updateVideoMode has a menu to work on; before this it returns at once.
  hasVideoModeMenu_ = true;
  if (mediaItem_ && !mediaItem_->hasVideo()) state_.vrPopUp.hidden = true;
  sync();
}

void MediaItemViewCtr::removeVRPlaceholder() {
  for (int i = 0; i < state_.vrEntries.size(); ++i) {
    if (state_.vrEntries.at(i).kind != MediaItemViewState::MenuEntry::Placeholder) continue;
    state_.vrEntries.removeAt(i);
    ++state_.vrRevision;
    // Entries after the removed one move up: with the placeholder at 0, a selected index 4 becomes
    // 3. If the placeholder itself was selected, the index falls to 0.
    if (state_.vrSelectedIndex > i)
      --state_.vrSelectedIndex;
    else if (state_.vrSelectedIndex == i)
      state_.vrSelectedIndex = 0;
    // There is at most one placeholder, and the loop must not go on after the list was shortened.
    return;
  }
}

// Marks the entry for a mode number by way of its title: 4 gives "3D 180 TB", which is index 3
// once the placeholder is gone. An unknown number leaves no entry checked and index 0 selected.
void MediaItemViewCtr::selectVRMode(int mode) {
  const auto dic = getVideoModeDic();
  const auto found = dic.find(mode);
  const QString title = found == dic.end() ? QString() : found->second;
  state_.vrSelectedIndex = 0;
  for (int i = 0; i < state_.vrEntries.size(); ++i) {
    MediaItemViewState::MenuEntry& e = state_.vrEntries[i];
    e.checked = false;
    if (e.kind == MediaItemViewState::MenuEntry::Mode && !title.isEmpty() && e.title == title) {
      e.checked = true;
      state_.vrSelectedIndex = i;
    }
  }
}

// Mode 0 has two meanings. While the placeholder is in the list, or set aside for an open one, it
// means that no mode was chosen and nothing changes; afterwards it means "2D 180" and is selected
// like any other.
void MediaItemViewCtr::updateVideoMode(int mode) {
  if (!hasVideoModeMenu_) return;
  bool placeholder = false;
  for (const MediaItemViewState::MenuEntry& e : state_.vrEntries)
    placeholder = placeholder || e.kind == MediaItemViewState::MenuEntry::Placeholder;
  // The placeholder standing aside for an open list still stands for "no mode".
  if (mode == 0 && (placeholder || vrPlaceholderAside_)) return;
  // A real mode ends the "no mode" state, so the placeholder leaves the list before the index is
  // worked out.
  if (placeholder) removeVRPlaceholder();
  vrPlaceholderAside_ = false;
  if (mediaItem_) setVRMode(*mediaItem_, mode);
  selectVRMode(mode);
  if (mediaItem_ && shouldHandleVRSuffix(*mediaItem_)) state_.title = dstVRTitle(*mediaItem_);
  sync();
}

void MediaItemViewCtr::clickVRVideoModeSetting(const QString& title) {
  // Starts at -1 because 0 is a valid mode; a title that is not in the table changes nothing.
  int mode = -1;
  for (const auto& [number, name] : getVideoModeDic())
    if (name == title) mode = number;
  if (mode < 0 || !mediaItem_) return;
  // The item has a mode from now on: the placeholder does not come back.
  vrPlaceholderAside_ = false;
  // The item gets the mode first, because refreshTitleField builds the displayed title from it.
  setVRMode(*mediaItem_, mode);
  selectVRMode(mode);
  refreshTitleField();
  if (delegate_) delegate_->mediaItemWillResetWhenFinish(this);
  sync();
}

void MediaItemViewCtr::openVideoModeSettingWindow() {
  // The VR mode window belongs to the player; the row's entry opens nothing.
}

void MediaItemViewCtr::chooseVRPopUpEntry(int index) {
  if (index >= 0 && index < state_.vrEntries.size()) {
    // A copy, so the title passed on stays valid while the entries are changed.
    const MediaItemViewState::MenuEntry entry = state_.vrEntries.at(index);
    if (entry.kind == MediaItemViewState::MenuEntry::Mode) {
      clickVRVideoModeSetting(entry.title);
      // The call above has already synced.
      return;
    }
    if (entry.kind == MediaItemViewState::MenuEntry::Setting) openVideoModeSettingWindow();
  }
  // The pop-up goes back to the current mode.
  sync();
}

// Called before the list opens. A row that already has a mode has no placeholder, and then nothing
// is done here.
void MediaItemViewCtr::vrPopUpWillOpen() {
  bool placeholder = false;
  for (const MediaItemViewState::MenuEntry& e : state_.vrEntries)
    placeholder = placeholder || e.kind == MediaItemViewState::MenuEntry::Placeholder;
  if (!placeholder) return;
  // Out of the choices while the list is open; vrPopUpDidClose brings it back
  // unless a mode was chosen.
  removeVRPlaceholder();
  // Remembers that the entry is only set aside. Choosing a mode clears this flag, and that is how
  // vrPopUpDidClose tells whether to restore it.
  vrPlaceholderAside_ = true;
  sync();
}

void MediaItemViewCtr::vrPopUpDidClose() {
  if (vrPlaceholderAside_) {
    // Closed without a mode: the item still has none, and the box says so
    // (not the first mode, which took the placeholder's place).
    vrPlaceholderAside_ = false;
    state_.vrEntries.prepend(
        {MediaItemViewState::MenuEntry::Placeholder, localized("Video Mode..."), false});
    // The placeholder is back at the front, so index 0 is "no mode" again.
    state_.vrSelectedIndex = 0;
    ++state_.vrRevision;
  }
  // The box shows the row's own entry, whatever the list last pointed at.
  sync();
}

// The result tells the caller whether the action was handled here; the audio choice is the one
// action this row takes.
bool MediaItemViewCtr::performCMMenuAction(const QString& action, CMMenuItem* sender) {
  if (action == QLatin1String("clickChangeAudio:")) {
    clickChangeAudio(sender);
    return true;
  }
  return false;
}

void MediaItemViewCtr::menuWillOpen(CMMenu* menu) {
  if (!menu) return;
  // Looks for the translated text, the same one the VR entries are built with; a menu without such
  // an entry stays unchanged.
  const CMMenuItemPtr placeholder = menu->itemWithTitle(localized("Video Mode..."));
  if (placeholder) menu->removeItem(placeholder);
}

void MediaItemViewCtr::menuDidClose(CMMenu* menu) { (void)menu; }

// ---------------------------------------------------------------- subtitles

void MediaItemViewCtr::initSubtitleStreams() {
  // Lets updateMediaItem know that this row has a subtitle menu to rebuild.
  isInitSubtitle_ = true;
  if (!subTitleMGPopBtn_) {
    // The button belongs to the row, not to a view, so it lasts while the row moves from one view
    // to another. It is created once and reused on later calls.
    subTitleMGPopBtn_ = std::make_unique<MGPullDownButton>();
    MediaItemView::skinPullDown(subTitleMGPopBtn_.get());
    subTitleMGPopBtn_->hide();
  }
  // The previous manager lets its menu go before the next one binds.
  if (subtitleManager_) {
    subtitleManager_->setDelegate(nullptr);
    subtitleManager_.reset();
  }
  // Without a picture there is nothing to put subtitles on: the pull-down loses its menu and is
  // disabled, and no manager is requested.
  if (!hasVideo()) {
    subTitleMGPopBtn_->setCmmenu(nullptr);
    subTitleMGPopBtn_->setTitle(localized("No Subtitle"));
    state_.subtitlePullDown.enabled = false;
    sync();
    return;
  }
  subtitleManager_ = LoadSubtitleManager::shareManager();
  // Set before the menu is filled, so that a change reported during the filling already reaches
  // this row.
  subtitleManager_->setDelegate(this);
  subtitleManager_->setSubTitleMenuWithMediaItemEx(mediaItem_, subTitleMGPopBtn_.get());
  // A row set up while the list is busy stays disabled until setIsConvertOrBurn unlocks it.
  state_.subtitlePullDown.enabled = !locked_;
  sync();
}

void MediaItemViewCtr::loadSubTitleDidChange() {
  if (delegate_) delegate_->mediaItemDidChangeSubtitle(this);
  // An external subtitle file counts as an edit, which enables "Save" on an edit row; the flag
  // keeps this to the first time.
  if (mediaItem_ && mediaItem_->useExternalSubtitle() && !hasEdited_) setHasEdited();
  if (isBurn_)
    countUsage(QStringLiteral("burn_VideoSubtitle"), QStringLiteral("burn_main_addsubtile"));
  else
    countUsage(QStringLiteral("VideoSubtitle"), QStringLiteral("main_addsubtile"));
}

void MediaItemViewCtr::noSubtitle() { IM_Logger::share().info("no Subtitle"); }

void MediaItemViewCtr::loadSubtitle() {}

// ---------------------------------------------------------------- buttons

namespace {
// Ends a title edit in progress (the window takes the focus back).
void endTitleEditing(MediaItemView* view) {
  if (view && view->lblDisplayName()->isEditable()) view->lblDisplayName()->clearFocus();
}
}  // namespace

void MediaItemViewCtr::clickPauseOrResume() {
  // An open title edit is ended before the delegate is asked to start, so the new name can take
  // effect first.
  endTitleEditing(view_);
  countUsage(QStringLiteral("Converttype"), QStringLiteral("PauseCount"));
  if (!delegate_) return;
  // One button serves to start, pause and resume, depending on the status; in the other states a
  // click does nothing. The status is not changed here but comes back through setConverterStatus.
  switch (converterstatus_) {
    case kStatusReady:
    case kStatusFailed:
    case kStatusCanceled:
      delegate_->mediaItemStartConverter(this);
      break;
    case kStatusConverting:
      delegate_->mediaItemwillPause(this);
      break;
    case kStatusPaused:
      delegate_->mediaItemwillResume(this);
      break;
    default:
      break;
  }
}

void MediaItemViewCtr::clickCancelBtn() {
  if (delegate_) delegate_->mediaItemwillCancel(this);
}

void MediaItemViewCtr::clickDeleteBtn() {
  if (delegate_) delegate_->mediaItemWillDelete(this);
}

void MediaItemViewCtr::playButtonClick() {
  endTitleEditing(view_);
  if (delegate_) delegate_->mediaItemwillPlay(this);
}

void MediaItemViewCtr::clickTrimBtn() {
  // The number tells the delegate which edit is meant: 0 for trimming, 1 for cropping, 2 for
  // effects.
  if (delegate_) delegate_->mediaItemwillEdit(this, 0);
}

void MediaItemViewCtr::clickCropBtn() {
  if (delegate_) delegate_->mediaItemwillEdit(this, 1);
}

void MediaItemViewCtr::clickEffectBtn() {
  if (delegate_) delegate_->mediaItemwillEdit(this, 2);
}

void MediaItemViewCtr::clickSeleteFormat() {
  if (delegate_) delegate_->mediaItemWillChangeFormat(this);
}

void MediaItemViewCtr::clickMetaDataInfo() {
  if (delegate_) delegate_->mediaItemWillSearchMetaDataInfo(this);
}

// ---------------------------------------------------------------- title editing

void MediaItemViewCtr::refreshTitleField() {
  if (!mediaItem_) return;
  state_.title = dstVRTitle(*mediaItem_);
  // Text being typed is not overwritten. The record has the new title in any case, and the field
  // catches up when the edit ends.
  if (view_ && !view_->lblDisplayName()->isEditable())
    view_->lblDisplayName()->setText(state_.title);
}

bool MediaItemViewCtr::isCanRename() const {
  // A queued, running or stopping row keeps its name (the output is being
  // written under it), and so does every row while its list converts all.
  if (locked_) return false;
  switch (converterstatus_) {
    case kStatusWaiting:
    case kStatusConverting:
    case kStatusPaused:
    case kStatusAddingToiTunes:
    case kStatusExportingChapters:
    case kStatusCanceling:
    case kStatusDeleting:
      return false;
    default:
      return true;
  }
}

std::optional<bool> MediaItemViewCtr::twEditTitleShouldBeginEdit(TWEditTitle* field) {
  // An edit already under way goes on; a new one starts only on a row that may be renamed.
  if (!field->isEditable() && !isCanRename()) return false;
  // At the start of an edit the displayed title is swapped for the plain one, so the VR marking
  // does not end up in the name. A field already in editing is left alone, as this would erase
  // what was typed.
  if (view_ && field == view_->lblDisplayName() && mediaItem_ &&
      shouldHandleVRSuffix(*mediaItem_) && !field->isEditable())
    field->setText(mediaItem_->dstTitle());
  return true;
}

void MediaItemViewCtr::controlTextDidEndEditing(TWEditTitle* field) {
  if (!view_ || field != view_->lblDisplayName()) return;
  // Read before anything else, because leave() puts the stored title back into the field.
  const QString typed = field->text();
  const auto leave = [&] {
    // Editing must be off before refreshTitleField, which skips a field that is still editable.
    field->setIsEditable(false);
    refreshTitleField();
    sync();
  };
  if (delegate_) {
    const std::optional<bool> may = delegate_->mediaitemShouldChange(this);
    // Only a clear "no" stops the change; a delegate that gives no answer permits it.
    if (may && !*may) {
      leave();
      return;
    }
  }
  const QString current = displayName();
  // A name that differs only in case counts as unchanged: typing "movie" over "Movie" brings
  // "Movie" back, and the delegate is not asked.
  if (!typed.isEmpty() && !current.isEmpty() && typed.compare(current, Qt::CaseInsensitive) == 0) {
    leave();
    return;
  }
  if (delegate_) {
    const std::optional<bool> accepted = delegate_->mediaitemDidChange(this, typed);
    // Here the delegate has to say yes. On a refusal, no answer or no delegate, leave() restores
    // the old title.
    if (accepted && *accepted) setDisplayName(typed);
  }
  leave();
}

void MediaItemViewCtr::metaDataInfoCtrlShowNameDidChanged(QObject* editor, const QString& name) {
  (void)editor;
  if (!delegate_ || !mediaItem_) return;
  QString title = name;
  // setDisplayName also builds the output file name from this text, so "Part: One" is taken over
  // as "Part- One".
  title.replace(QLatin1Char(':'), QLatin1Char('-'));
  // For disc titles and chapters the delegate is first asked for a title that is not in use, and
  // its answer replaces the one entered.
  if (mediaItem_->isDVDTitle() || mediaItem_->isDVDChapter()) {
    if (const std::optional<QString> unused = delegate_->getUnUsedTitle(title, this))
      title = *unused;
  }
  const std::optional<bool> accepted = delegate_->mediaitemDidChange(this, title);
  if (accepted && *accepted) setDisplayName(title);
}

void MediaItemViewCtr::metaDataInfoCtrlId3PictureDidChanged(QObject* editor, const QImage& image) {
  (void)editor;
  // Images are compared by content, so a placeholder handed back by the editor is recognised and
  // the row returns to the item's own image.
  const bool placeholder = image == placeholderPicture(kPlaceholderVideo) ||
                           image == placeholderPicture(kPlaceholderAudio);
  if (!image.isNull() && !placeholder)
    state_.thumbnail = image;
  else
    state_.thumbnail = mediaItem_ ? mediaItem_->image() : QImage();
  sync();
}

// ---------------------------------------------------------------- usage counters

void MediaItemViewCtr::countUsage(const QString& group, const QString& key) {
  OTDataColleciton::share().commIncreaseDataCollect(group, key);
}

void MediaItemViewCtr::DataCollect(const IM_MediaItem& item) {
  OTDataColleciton& data = OTDataColleciton::share();
  const QString resolution = srcResolution(item);
  const int star = resolution.indexOf(QLatin1Char('*'));
  // "1920*1080" splits into 1920 and 1080. Without a star the whole text is read as the width and
  // the height is 0; text that is not a number also gives 0.
  const int width = star >= 0 ? resolution.left(star).toInt() : resolution.toInt();
  const int height = star >= 0 ? resolution.mid(star + 1).toInt() : 0;
  // Width and height must both fit a band: 720*480 is in the lowest, 1280*720 in the next and
  // 1920*1080 in the third. 1280*480 and 3840*2160 match none and stay "Other".
  QString band = QStringLiteral("Other");
  if (width < 721 && height < 481)
    band = QStringLiteral("In_Less640_480");
  else if (width >= 721 && width <= 1280 && height >= 481 && height <= 720)
    band = QStringLiteral("In_Inter720_480_1280_720");
  else if (width >= 1281 && width <= 1920 && height >= 721 && height <= 1080)
    band = QStringLiteral("In_Inter1280_720_1920_1080");
  data.commIncreaseDataCollect(QStringLiteral("InResolution"), band);
  data.autoCreatedIncreaseDataCollect(QStringLiteral("InputResolution"), resolution);
  // The item must have its media info by now; the values below are read from it directly.
  const tagMediaInfo* info = item.mediaInfo();
  data.autoCreatedIncreaseDataCollect(QStringLiteral("InputFrame"),
                                      QString::asprintf("%f", info->dFrameRate));
  data.autoCreatedIncreaseDataCollect(QStringLiteral("Inputchannel"),
                                      QString::number(info->nChannels));
  data.autoCreatedIncreaseDataCollect(QStringLiteral("Inputsample"),
                                      QString::number(info->nSampleRate));
  getRate(item);
}

void MediaItemViewCtr::getRate(const IM_MediaItem& item) {
  const ProgramInfoPtr program = item.programInfo();
  // Without program info there are no streams to look at, so no codec or rate is counted.
  if (!program) return;
  OTDataColleciton& data = OTDataColleciton::share();
  if (const auto video = program->videoStreamInfos().itemWithID(item.iDOfSelectedVideoStream())) {
    // Short codec codes are padded with spaces, which are trimmed so that the key has no blanks;
    // an empty code is not counted.
    const QString fourcc = FourCCToString(video->fourCC()).trimmed();
    if (!fourcc.isEmpty())
      data.autoCreatedIncreaseDataCollect(QStringLiteral("InputVideoEncoder"), fourcc);
    const qint64 rate = video->bitRate();
    // The limits are in bits per second and each one belongs to the band above it: exactly 5000000
    // counts as between, exactly 10000000 as more.
    QString band = QStringLiteral("inmore10000kb");
    if (rate < 5000000)
      band = QStringLiteral("inless5000kb");
    else if (rate < 10000000)
      band = QStringLiteral("inbetween5000kb_10000kb");
    data.autoCreatedIncreaseDataCollect(QStringLiteral("InputVideoRate"), band);
  }
  if (const auto audio = program->audioStreamInfos().itemWithID(item.iDOfSelectedAudioStream())) {
    const QString fourcc = FourCCToString(audio->fourCC()).trimmed();
    if (!fourcc.isEmpty())
      data.autoCreatedIncreaseDataCollect(QStringLiteral("InputAudiobitrate"), fourcc);
  }
}

// ---------------------------------------------------------------- the view

MediaItemView* MediaItemViewCtr::loadView(QWidget* parent) {
  // The row makes its own view once and deletes it in the destructor. Later calls reuse it and
  // move it if another parent is given; a null parent leaves it where it is.
  if (!ownView_)
    ownView_ = new MediaItemView(parent);
  else if (parent && ownView_->parentWidget() != parent)
    ownView_->setParent(parent);
  bindView(ownView_.data());
  return ownView_.data();
}

void MediaItemViewCtr::bindView(MediaItemView* view) {
  // Binding the same view again just refreshes it, so an open title edit is not closed.
  if (view_ == view) {
    sync();
    return;
  }
  // The old view is let go first, also when the new one is null, so bindView(nullptr) simply
  // unbinds the row.
  unbindView();
  if (!view) return;
  // The row that had this view must leave it first: that takes over its open title edit and
  // removes its subtitle button. It also clears the view's controller, so it has to come before
  // setController.
  if (MediaItemViewCtr* previous = view->controller()) previous->unbindView();
  view_ = view;
  view->setController(this);
  // A reused view may still hold the title of the row it showed before.
  view->lblDisplayName()->setText(state_.title);
  sync();
  if (pendingRename_) {
    // Cleared before the call, so a refused rename is not tried again at the next binding.
    pendingRename_ = false;
    renameDisplayName();
  }
}

void MediaItemViewCtr::unbindView() {
  if (!view_) return;
  MediaItemView* view = view_;
  TWEditTitle* field = view->lblDisplayName();
  // A title being edited when the row leaves its view is taken as typed.
  if (field->isEditable()) controlTextDidEndEditing(field);
  if (subTitleMGPopBtn_ && subTitleMGPopBtn_->parentWidget()) {
    subTitleMGPopBtn_->hide();
    // As a child the button would be deleted with the view and would stay visible when the view
    // passes to another row.
    subTitleMGPopBtn_->setParent(nullptr);
  }
  view_ = nullptr;
  view->setController(nullptr);
  // Repaints the view, which now has no row.
  view->update();
}

// The common way out for changes to state_. The signal is emitted without a view too, so listeners
// also hear of rows that are out of sight.
void MediaItemViewCtr::sync() {
  if (view_) view_->showState(state_);
  emit stateChanged();
}
