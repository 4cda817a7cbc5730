/*
 * Runs the volume slider, the replacement check box and the file chooser, and plays the result in
 * the preview engine while the tab is open. Loads are asynchronous: startReplacementLoad() queues
 * each one in pendingLoads_ and playerDidLoadFile() takes the oldest off when a report arrives. A
 * load that is given up moves into the staleReports_ count, whose reports are swallowed before any
 * pending one is matched. initAudioParam() has to run before exitAudioParam(), because it takes
 * the snapshot of the item that the exit writes to or restores.
 */
#include "AudioViewController.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTimer>
#include <algorithm>

#include "AudioViewControllerDelegate.h"
#include "Bundle.h"
#include "IM_Logger.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "OTDataColleciton.h"
#include "Paths.h"
#include "PlayerViewController.h"
#include "UserDefaults.h"
#include "VuvavadorFunctions.h"

namespace {

constexpr int kPanelWidth = 560;
constexpr int kPanelHeight = 200;
constexpr int kVolumeMax = 200;  // percent

const QString kDefaultOpenVideoPathKey = QStringLiteral("DefaultOpenVideoPathKey");

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

QColor labelColor() { return QColor::fromRgbF(0.2039f, 0.1922f, 0.2275f); }

QString replacePathOf(const IM_MediaItemPtr& item) {
  const auto& field = item->mediaInfo()->szReplaceAudioPath;
  return WCharToString(field, std::size(field));
}

QRect windowFrameOf(const QWidget* widget) {
  const QWidget* window = widget->window();
  return window ? window->frameGeometry() : QRect();
}

}  // namespace

AudioViewController::AudioViewController(QWidget* parent) : QWidget(parent) { buildViews(); }

AudioViewController::~AudioViewController() {
  // The child widgets outlive this part of the object: a field losing its
  // focus as it goes must not call back into a half-destroyed panel.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  IM_Logger::share().debug("%s Enter", __func__);
  // Ends an exitAsyncPlay() that is still waiting in its nested loop. That call then finds its
  // guarded pointer null and touches no member.
  if (waitLoop_) waitLoop_->quit();
  // Cleared only while this panel is still the delegate, so that another one registered since
  // keeps its place.
  if (loadPlayer_ && loadPlayer_->loadDelegate() == this) loadPlayer_->setLoadDelegate(nullptr);
  delegate_ = nullptr;
  playerViewCtrl_ = nullptr;
  IM_Logger::share().debug("%s Leave", __func__);
}

void AudioViewController::buildViews() {
  setObjectName(QStringLiteral("AudioViewController"));
  resize(kPanelWidth, kPanelHeight);
  setMinimumSize(kPanelWidth, kPanelHeight);

  txtVolumeValue_ = new QLabel(this);
  txtVolumeValue_->setObjectName(QStringLiteral("txtVolumeValue"));
  txtVolumeValue_->setGeometry(30, 24, 140, 22);
  QPalette palette = txtVolumeValue_->palette();
  palette.setColor(QPalette::WindowText, labelColor());
  txtVolumeValue_->setPalette(palette);

  sldVolumePercent_ = new QSlider(Qt::Horizontal, this);
  sldVolumePercent_->setObjectName(QStringLiteral("sldVolumePercent"));
  sldVolumePercent_->setRange(0, kVolumeMax);
  sldVolumePercent_->setGeometry(175, 24, 300, 22);
  // Set before the signal is connected, so building the panel does not run clickVolumeSlider();
  // the label is filled by hand for the same reason.
  sldVolumePercent_->setValue(100);
  setVolumeLabel(100);
  // Each value the slider takes while the user moves it goes to the item and
  // the preview (initAudioParam() sets it without a signal).
  connect(sldVolumePercent_, &QSlider::valueChanged, this, [this] { clickVolumeSlider(); });

  audioCheckBtn_ = new MGCheckButton(this);
  audioCheckBtn_->setObjectName(QStringLiteral("audioCheckBtn"));
  audioCheckBtn_->setTitle(localized(QStringLiteral("Replace the Original audio")));
  audioCheckBtn_->setTextColor(labelColor());
  audioCheckBtn_->setGeometry(30, 66, 300, 22);
  audioCheckBtn_->setAction([this](QObject*) { clickCheckAudio(); });

  audioChooseLabel_ = new QLabel(localized(QStringLiteral("Choose audio:")), this);
  audioChooseLabel_->setObjectName(QStringLiteral("audioChooseLabel"));
  audioChooseLabel_->setPalette(palette);
  audioChooseLabel_->setGeometry(30, 104, 110, 24);

  audioFilePath_ = new QLineEdit(this);
  audioFilePath_->setObjectName(QStringLiteral("audioFilePath"));
  audioFilePath_->setReadOnly(true);
  audioFilePath_->setGeometry(145, 104, 300, 24);

  audioFileChooseBtn_ = new MGHoverButton(this);
  audioFileChooseBtn_->setObjectName(QStringLiteral("audioFileChooseBtn"));
  audioFileChooseBtn_->setDrawMode(0);
  audioFileChooseBtn_->setImageName(QStringLiteral("MainSlice"));
  audioFileChooseBtn_->setNormalSliceName(QStringLiteral("Slice-picture-182_"));
  audioFileChooseBtn_->setHoverSliceName(QStringLiteral("Slice-picture-184_"));
  audioFileChooseBtn_->setDownSliceName(QStringLiteral("Slice-picture-186_"));
  audioFileChooseBtn_->setFocusPolicy(Qt::NoFocus);
  audioFileChooseBtn_->setGeometry(452, 104, 28, 24);
  // Stays off until a replacement is wanted; initAudioParam() and clickCheckAudio() switch it with
  // the check box.
  audioFileChooseBtn_->setEnabled(false);
  audioFileChooseBtn_->setAction([this](QObject*) { clickChooseAudio(); });

  btnApplyToAll_ = new MGHoverButton(this);
  btnApplyToAll_->setObjectName(QStringLiteral("btnApplyToAll"));
  btnApplyToAll_->setButtonDisplayType(1);
  btnApplyToAll_->setTitle(localized(QStringLiteral("Apply to All")));
  btnApplyToAll_->setFocusPolicy(Qt::NoFocus);
  btnApplyToAll_->setGeometry(kPanelWidth - 150, kPanelHeight - 44, 120, 28);
  btnApplyToAll_->setAction([this](QObject*) { clickApplyToAllBtn(); });
}

void AudioViewController::setPlayerViewCtrl(PlayerViewController* ctrl) { playerViewCtrl_ = ctrl; }

// Null when no preview is attached or it has been destroyed, so test the result before using it.
IM_EffectPlayer* AudioViewController::effectPlayer() const {
  return playerViewCtrl_ ? playerViewCtrl_->effectPlayer() : nullptr;
}

IM_MediaItemPtr AudioViewController::mediaItem() const {
  return playerViewCtrl_ ? playerViewCtrl_->mediaItem() : IM_MediaItemPtr();
}

void AudioViewController::setVolumeLabel(int volume) {
  txtVolumeValue_->setText(
      QStringLiteral("%1 %2").arg(localized(QStringLiteral("Volume:"))).arg(volume));
}

void AudioViewController::initAudioParam() {
  // Reports of loads started for the item before are still due; they must
  // not be taken for the loads of this one.
  staleReports_ += int(pendingLoads_.size());
  pendingLoads_.clear();
  bAsyncPlay_ = false;
  // The last exit left this set. Without the reset, a finished load would not resume playback and
  // a failed one would not be told to the user.
  bAsyncStop_ = false;
  bChanged_ = false;

  const IM_MediaItemPtr item = mediaItem();
  // Recorded even when null: the controls then keep what they showed, and exitAudioParam() finds
  // no item to write to.
  snapshotItem_ = item;
  if (!item) return;
  const int volume = item->effect()->nVolume;
  snapshotVolume_ = volume;
  snapshotKeepOriginal_ = item->mediaInfo()->bKeepOriginalAudio;
  snapshotReplacePath_ = replacePathOf(item);

  // A signal here would run clickVolumeSlider(), which counts a use of the volume and marks the
  // tab as changed although the user did nothing.
  sldVolumePercent_->blockSignals(true);
  sldVolumePercent_->setValue(volume);
  sldVolumePercent_->blockSignals(false);
  setVolumeLabel(volume);
  // The flag is the reverse of the check box: 0 ticks the box, and any other value clears it.
  const bool replace = snapshotKeepOriginal_ == 0;
  audioCheckBtn_->setState(replace ? 1 : 0);
  audioFileChooseBtn_->setEnabled(replace);
  audioFilePath_->setText(snapshotReplacePath_);
  // The preview plays the stored replacement only when the item really uses
  // it, as the conversion does.
  if (replace && !snapshotReplacePath_.isEmpty())
    startReplacementLoad({snapshotReplacePath_, 1, snapshotReplacePath_, false});
}

bool AudioViewController::startReplacementLoad(const PendingLoad& load) {
  // Without an engine or an item nothing is queued, and the controls stay as the caller set them.
  IM_EffectPlayer* player = effectPlayer();
  if (!player || !mediaItem()) return false;
  // Delegate and bookkeeping first: the engine may report before it returns.
  if (loadPlayer_ && loadPlayer_ != player && loadPlayer_->loadDelegate() == this)
    loadPlayer_->setLoadDelegate(nullptr);
  loadPlayer_ = player;
  player->setLoadDelegate(this);
  // Appended at the end, because reports are matched against the front of the list.
  pendingLoads_.append(load);
  bAsyncPlay_ = true;
  // Off while the load runs; playerDidLoadFile() or rejectReplacement() sets it again from the
  // check box.
  audioFileChooseBtn_->setEnabled(false);
  if (player->changedAudioFile(load.path)) return true;

  // Refused at once: no report follows.
  pendingLoads_.removeLast();
  // Follows the list instead of simply going false, since an earlier load may still be running.
  bAsyncPlay_ = !pendingLoads_.isEmpty();
  detachLoadDelegateWhenIdle();
  rejectReplacement(load, QString(), !bAsyncStop_);
  return false;
}

void AudioViewController::rejectReplacement(const PendingLoad& load, const QString& error,
                                            bool tell) {
  IM_Logger::share().info("%s %s: %s", __func__, qPrintable(load.path), qPrintable(error));
  audioCheckBtn_->setState(load.prevCheck);
  audioFilePath_->setText(load.prevPath);
  // Example: ticking the box starts a load with prevCheck 0. If that file is refused, the box is
  // cleared again and the button stays off.
  audioFileChooseBtn_->setEnabled(load.prevCheck != 0 && !bAsyncPlay_);
  bChanged_ = load.prevChanged;
  if (!tell) return;
  // The message is built now and captured by value. The timer has this panel as its context, so
  // nothing is shown if the panel is destroyed first.
  const QString message = localized(QStringLiteral("The file \"%1\" cannot replace the sound: it "
                                                   "is not an audio file that can be read."))
                              .arg(QFileInfo(load.path).fileName());
  // Shown once the engine's report has returned.
  QTimer::singleShot(0, this, [this, message, error] {
    MGMessageBox::warning(message, QString(), error, localized(QStringLiteral("OK")), QImage(),
                          windowFrameOf(this));
  });
}

void AudioViewController::detachLoadDelegateWhenIdle() {
  // Both must be zero. Detaching with a stale report due would leave staleReports_ above zero, and
  // the first report of the next load would be swallowed in its place.
  if (!pendingLoads_.isEmpty() || staleReports_ > 0) return;
  if (loadPlayer_ && loadPlayer_->loadDelegate() == this) loadPlayer_->setLoadDelegate(nullptr);
  loadPlayer_ = nullptr;
}

void AudioViewController::playerDidLoadFile(IM_EffectPlayer* player, const QString& error) {
  IM_Logger::share().debug("%s Enter loadError:%s bAsyncPlay:%d", __func__, qPrintable(error),
                           int(bAsyncPlay_));
  // Reports come in the order of the loads, so the given-up ones are due first. Example: the box
  // is cleared during a load and ticked again, which gives staleReports_ 1 and one pending load.
  // The first report lowers the count to 0, and the second one settles the new load.
  if (staleReports_ > 0) {
    // A load of an item left before.
    --staleReports_;
    detachLoadDelegateWhenIdle();
    IM_Logger::share().debug("%s Leave (earlier item)", __func__);
    return;
  }
  if (pendingLoads_.isEmpty()) {
    IM_Logger::share().debug("%s Leave (no load pending)", __func__);
    return;
  }
  const PendingLoad load = pendingLoads_.takeFirst();
  // The newest load alone decides the controls and playback. With two queued, the first report
  // leaves one pending, keeps bAsyncPlay_ true and changes nothing on the panel.
  const bool latest = pendingLoads_.isEmpty();
  bAsyncPlay_ = !latest;
  if (latest) detachLoadDelegateWhenIdle();
  if (!error.isEmpty()) {
    // A load overtaken by a later choice fails without effect on the tab.
    if (latest) rejectReplacement(load, error, !bAsyncStop_);
  } else if (latest && !bAsyncStop_) {
    audioFileChooseBtn_->setEnabled(audioCheckBtn_->state() != 0);
  }
  // Wakes exitAsyncPlay() once nothing is pending; while a load remains, the wait goes on.
  if (waitLoop_ && !bAsyncPlay_) waitLoop_->quit();
  // Playback resumes with the loaded sound unless the tab is being left.
  if (latest && !bAsyncStop_ && playerViewCtrl_ && player == effectPlayer() &&
      !playerViewCtrl_->isPlay())
    playerViewCtrl_->playOrPause();
  IM_Logger::share().debug("%s Leave", __func__);
}

bool AudioViewController::exitAsyncPlay() {
  IM_Logger::share().debug("%s Enter bAsyncPlay:%d bAsyncStop:%d", __func__, int(bAsyncPlay_),
                           int(bAsyncStop_));
  // Set before the wait, so a report that arrives inside the loop neither resumes playback nor
  // brings up a message box.
  bAsyncStop_ = true;
  // A call made while another is already waiting starts no second loop and just answers with the
  // present state.
  if (bAsyncPlay_ && !waitLoop_) {
    // The engine reports on the main thread: keep its events running, but
    // not the user's, and give up after the bound.
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    // If no report comes within 3000 ms the loop quits with bAsyncPlay_ still true, and the
    // function answers false.
    timeout.start(kAsyncWaitMs);
    waitLoop_ = &loop;
    // Events handled inside the loop may destroy this panel, so the pointer is checked before any
    // member is used again.
    QPointer<AudioViewController> self(this);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!self) return false;
    // The loop is a local object, so the pointer must be cleared before this block ends, or a
    // later report would call quit() on a dead loop.
    waitLoop_ = nullptr;
  }
  IM_Logger::share().debug("%s Leave bAsyncPlay:%d bAsyncStop:%d", __func__, int(bAsyncPlay_),
                           int(bAsyncStop_));
  return !bAsyncPlay_;
}

void AudioViewController::exitAudioParam(bool save) {
  IM_Logger::share().debug("%s Enter bSave:%d", __func__, int(save));
  QPointer<AudioViewController> self(this);
  exitAsyncPlay();
  if (!self) return;
  if (!pendingLoads_.isEmpty()) {
    // The engine did not say in time whether the file is audio: keep the
    // choice the user had before it.
    const PendingLoad oldest = pendingLoads_.first();
    // The oldest entry holds the last state before any unconfirmed load. A later entry could only
    // bring back the path of another file still waiting for its report.
    audioCheckBtn_->setState(oldest.prevCheck);
    audioFilePath_->setText(oldest.prevPath);
  }
  // The item remembered by initAudioParam() is used, not mediaItem(), since the preview may show
  // another one by now.
  const IM_MediaItemPtr item = snapshotItem_;
  if (item) {
    if (save) {
      // A ticked box is stored as 0, the reverse of its state, matching how initAudioParam() reads
      // it.
      item->mediaInfo()->bKeepOriginalAudio = audioCheckBtn_->state() != 0 ? 0 : 1;
      // An empty field, or a path that is no longer a file, leaves the stored path as it was; the
      // flag above is written either way.
      const QString path = audioFilePath_->text();
      if (!path.isEmpty() && QFileInfo(path).isFile())
        StringToWChar(QFileInfo(path).absoluteFilePath(), item->mediaInfo()->szReplaceAudioPath);
    } else {
      // The volume is restored only on this branch, because clickVolumeSlider() has already
      // written each new value into the item and saving has nothing left to do.
      item->effect()->nVolume = snapshotVolume_;
      item->mediaInfo()->bKeepOriginalAudio = snapshotKeepOriginal_;
      StringToWChar(snapshotReplacePath_, item->mediaInfo()->szReplaceAudioPath);
      // The engine gets the old volume back only while it still shows this item; otherwise the
      // volume would be applied to a different one.
      if (IM_EffectPlayer* player = effectPlayer(); player && mediaItem() == item)
        player->setEffectVolume(snapshotVolume_);
    }
  }
  // Loads still in flight are reported later; they belong to a tab that was
  // left.
  staleReports_ += int(pendingLoads_.size());
  pendingLoads_.clear();
  bAsyncPlay_ = false;
  if (IM_EffectPlayer* player = effectPlayer()) player->clearAudioFile();
  // Checked once more after the calls into the engine, before members are touched.
  if (!self) return;
  detachLoadDelegateWhenIdle();
  IM_Logger::share().debug("%s Leave bSave:%d", __func__, int(save));
  bChanged_ = false;
}

void AudioViewController::clickVolumeSlider() {
  IM_EffectPlayer* player = effectPlayer();
  const IM_MediaItemPtr item = mediaItem();
  if (!player || !item) return;
  const int volume = sldVolumePercent_->value();
  setVolumeLabel(volume);
  item->effect()->nVolume = volume;
  player->setEffectVolume(volume);
  // Needs no null test of its own: effectPlayer() gave an engine above, which it does only with a
  // controller attached.
  const bool burn = playerViewCtrl_->isBurn();
  OTDataColleciton::share().commIncreaseDataCollect(
      burn ? QStringLiteral("burn_Effect_common") : QStringLiteral("Effect_common"),
      burn ? QStringLiteral("burn_volume") : QStringLiteral("volume"));
  bChanged_ = true;
}

void AudioViewController::clickCheckAudio() {
  const bool on = audioCheckBtn_->state() != 0;
  const QString path = audioFilePath_->text();
  // Read before the flag is set, so that a failed load can put back the earlier value.
  const bool changedBefore = bChanged_;
  bChanged_ = true;
  if (on) {
    audioFileChooseBtn_->setEnabled(true);
    // The box already shows its new state, so the state before the click is passed as 0. A file
    // that fails to load therefore clears the box again. With an empty path there is nothing to
    // load until the user chooses a file.
    if (!path.isEmpty()) startReplacementLoad({path, 0, path, changedBefore});
  } else {
    audioFileChooseBtn_->setEnabled(false);
    // Loads still running are given up: their reports change nothing.
    staleReports_ += int(pendingLoads_.size());
    pendingLoads_.clear();
    bAsyncPlay_ = false;
    if (!path.isEmpty()) {
      // The engine was given a replacement only if the field has a path, so an empty field leaves
      // the preview alone. Playback is started here because the reports of the loads given up
      // above no longer do it.
      if (IM_EffectPlayer* player = effectPlayer()) player->clearAudioFile();
      if (playerViewCtrl_ && !playerViewCtrl_->isPlay()) playerViewCtrl_->playOrPause();
    }
  }
}

void AudioViewController::clickChooseAudio() {
  // The stored folder is used while it still exists, then the movies folder, and the home folder
  // as the last resort.
  QString start =
      platform::UserDefaults::standard().objectForKey(kDefaultOpenVideoPathKey).toString();
  if (start.isEmpty() || !QFileInfo(start).isDir()) {
    start = platform::Paths::movies();
    if (!QFileInfo(start).isDir()) start = QDir::homePath();
  }
  QFileDialog dialog(window(), localized(QStringLiteral("Choose audio:")));
  dialog.setObjectName(QStringLiteral("AudioOpenPanel"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Accept, localized(QStringLiteral("Load")));
  dialog.setDirectory(start);
  // Every sound file the conversion engine can take as a replacement track,
  // not MP3 alone.
  dialog.setNameFilter(
      QStringLiteral("(*.mp3 *.m4a *.aac *.wav *.flac *.ogg *.opus "
                     "*.MP3 *.M4A *.AAC *.WAV *.FLAC *.OGG *.OPUS)"));
  dialog.setWindowModality(Qt::ApplicationModal);
  QPointer<AudioViewController> self(this);
  const int result = dialog.exec();
  if (!self || result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  // Built before the field and the flag change below, since it must hold what to go back to if the
  // file is refused.
  const PendingLoad load{path, audioCheckBtn_->state(), audioFilePath_->text(), bChanged_};
  audioFilePath_->setText(path);
  // The chosen file is a change to keep or decline like any other.
  bChanged_ = true;
  startReplacementLoad(load);
}

void AudioViewController::clickApplyToAllBtn() {
  const IM_MediaItemPtr item = mediaItem();
  if (!item || !effectPlayer()) return;
  // A copy of the list, so the loop below works on the items as they were before the question was
  // asked.
  const QList<IM_MediaItemPtr> items = playerViewCtrl_->mediaItemArray();
  if (items.size() < 2) return;
  const int code = MGMessageBox::question(
      localized(
          QStringLiteral("Are you sure you want to apply the selected effect to all the files?")),
      QString(), localized(QStringLiteral("OK")), localized(QStringLiteral("Cancel")), QImage(),
      windowFrameOf(this));
  if (code != 1) return;
  // Copies the volume and nothing of the replacement choice. exitAudioParam(false) restores just
  // the item on show, so the volumes given to the others here remain after a decline.
  for (const IM_MediaItemPtr& other : items) {
    if (!other || other == item) continue;
    other->effect()->nVolume = item->effect()->nVolume;
    if (delegate_) delegate_->applyEffectToMediaItem(other);
  }
}
