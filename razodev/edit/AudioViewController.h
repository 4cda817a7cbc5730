#pragma once
// The edit window's Audio tab: the volume of the item on show and a
// replacement sound track.
//
// The volume goes into the item's effect record and to the preview engine at
// once. A replacement file is only heard in the preview while the tab is in
// use; the choice (the item's "keep original audio" flag and replacement
// path) is written into the item by exitAudioParam(true) when the user keeps
// the item's edits, and exitAudioParam(false) puts back what the item had
// when it was loaded (volume, flag and path).
//
// The engine loads a replacement file in the background and reports the end
// of every load it started on the main thread (IM_EffectPlayerLoadDelegate);
// playback resumes then, unless the tab is being left. Every wait for such a
// report is bounded and keeps the event loop running.
//
// The widget is the tab's panel. Main thread only.

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "IM_EffectPlayer.h"
#include "IM_MediaItem.h"

class AudioViewControllerDelegate;
class MGCheckButton;
class MGHoverButton;
class PlayerViewController;
class QEventLoop;
class QLabel;
class QLineEdit;
class QSlider;

class AudioViewController : public QWidget, public IM_EffectPlayerLoadDelegate {
  Q_OBJECT

 public:
  // The longest exitAsyncPlay() waits for the engine's load report.
  static constexpr int kAsyncWaitMs = 3000;

  explicit AudioViewController(QWidget* parent = nullptr);
  ~AudioViewController() override;

  void setDelegate(AudioViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned
  AudioViewControllerDelegate* delegate() const { return delegate_; }
  void setPlayerViewCtrl(PlayerViewController* ctrl);
  PlayerViewController* playerViewCtrl() const { return playerViewCtrl_; }

  // Fills the tab from the preview's item and remembers its volume,
  // replacement flag and path; starts loading the stored replacement into
  // the preview when the item uses it.
  void initAudioParam();
  // Leaves the tab: waits (bounded) for a pending load; save true stores the
  // replacement choice in the item (an existing file only), false puts back
  // what initAudioParam() remembered; in both cases the preview returns to
  // the item's own sound.
  void exitAudioParam(bool save);
  // A replacement file is loading in the engine.
  bool isAsyncPlay() const { return bAsyncPlay_; }
  // Marks the tab as being left and waits for a pending load report, at most
  // kAsyncWaitMs, processing events (not the user's) meanwhile. True when no
  // load is pending afterwards.
  bool exitAsyncPlay();
  bool isChanged() const { return bChanged_; }

  // Actions of the controls.
  void clickVolumeSlider();
  void clickCheckAudio();
  void clickChooseAudio();
  void clickApplyToAllBtn();

  // IM_EffectPlayerLoadDelegate (main thread).
  void playerDidLoadFile(IM_EffectPlayer* player, const QString& error) override;

  // The controls (for the window's layout and for tests).
  QLabel* volumeLabel() const { return txtVolumeValue_; }
  QSlider* volumeSlider() const { return sldVolumePercent_; }
  MGCheckButton* audioCheckButton() const { return audioCheckBtn_; }
  QLabel* audioChooseLabel() const { return audioChooseLabel_; }
  QLineEdit* audioFilePathField() const { return audioFilePath_; }
  MGHoverButton* audioFileChooseButton() const { return audioFileChooseBtn_; }
  MGHoverButton* applyToAllButton() const { return btnApplyToAll_; }

 private:
  // One entry per engine load in flight, oldest first (the engine reports
  // them in order): the path, and the check box, path field and change flag
  // as they were before it (put back when the file proves not to be audio).
  struct PendingLoad {
    QString path;
    int prevCheck = 0;
    QString prevPath;
    bool prevChanged = false;
  };

  void buildViews();
  void setVolumeLabel(int volume);
  // Hands load.path to the engine; true when a load started (its report
  // follows). A refused file is rejected at once.
  bool startReplacementLoad(const PendingLoad& load);
  // Puts the check box and path field back as they were before a failed
  // replacement; tells the user when `tell`.
  void rejectReplacement(const PendingLoad& load, const QString& error, bool tell);
  // Stops being the engine's load delegate once no report is due.
  void detachLoadDelegateWhenIdle();
  IM_EffectPlayer* effectPlayer() const;
  IM_MediaItemPtr mediaItem() const;

  AudioViewControllerDelegate* delegate_ = nullptr;
  QPointer<PlayerViewController> playerViewCtrl_;
  QLabel* txtVolumeValue_ = nullptr;
  QSlider* sldVolumePercent_ = nullptr;
  MGCheckButton* audioCheckBtn_ = nullptr;
  QLabel* audioChooseLabel_ = nullptr;
  QLineEdit* audioFilePath_ = nullptr;
  MGHoverButton* audioFileChooseBtn_ = nullptr;
  MGHoverButton* btnApplyToAll_ = nullptr;
  bool bAsyncPlay_ = false;  // a replacement file is loading in the engine
  bool bAsyncStop_ = false;  // the tab is being left: do not resume playback
  bool bChanged_ = false;

  // What the item had when it was loaded (put back on decline).
  IM_MediaItemPtr snapshotItem_;
  int snapshotVolume_ = 100;
  uint8_t snapshotKeepOriginal_ = 1;
  QString snapshotReplacePath_;
  QList<PendingLoad> pendingLoads_;
  // Reports still due for loads of an item that is no longer on show.
  int staleReports_ = 0;
  QEventLoop* waitLoop_ = nullptr;
  QPointer<IM_EffectPlayer> loadPlayer_;  // the engine we are load delegate of
};
