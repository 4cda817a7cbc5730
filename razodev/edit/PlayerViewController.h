#pragma once
// The preview player of the editing windows: one IM_EffectPlayer over one
// media item, with a play/pause button, previous/next-item or
// previous/next-frame buttons, a progress bar, snapshot and full screen,
// and the cover picture for items without video.
//
// Two modes, chosen once by initPlayerWithOptionHeight():
// - trim (the trim window): one picture pane; frame-step buttons shown,
//   previous/next-item buttons hidden;
// - edit (the edit window): two panes (source picture and effect picture);
//   previous/next-item buttons shown, frame-step buttons hidden.
// The engine always plays in trims play mode: every time this controller
// exchanges with its owner or shows on its bars is on the trimmed ("virtual")
// time line, in seconds (bars: milliseconds).
//
// The control strip is a child widget laid over the bottom band of the
// effect pane (height optHeight()), centred under the picture. Full screen
// moves the preview surface into a frameless full-screen window with an
// auto-hiding floating bar.
//
// The widget is the controller's view: the owner adds it to its layout (or
// sizes it inside a container). Main thread only.

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "CustomSliderBarDelegate.h"
#include "EditBackgroundViewDelegate.h"
#include "IM_MediaItem.h"
#include "IM_PlayerDelegate.h"
#include "PlayerBackgroundViewDelegate.h"
#include "PlayerViewControllerDelegate.h"

class BackgroundView;
class EditBackgroundView;
class IM_EffectPlayer;
class MGHoverButton;
class MusicCoverImageView;
class PlayerBackgroundView;
class PlayerProgressView;
class QTimer;

class PlayerViewController : public QWidget,
                             public IM_PlayerDelegate,
                             public CustomSliderBarDelegate,
                             public PlayerBackgroundViewDelegate,
                             public EditBackgroundViewDelegate {
  Q_OBJECT

 public:
  static constexpr uint32_t kDefaultOptionHeight = 40;

  // No engine yet; empty item list; option height 40; trim mode.
  explicit PlayerViewController(QWidget* parent = nullptr);
  ~PlayerViewController() override;

  // Creates the engine once (a second call only logs an error). `height` is
  // the control strip's height; it is taken only when not 0 and smaller than
  // the effect pane's height (else 40). The trim window passes 40 and true,
  // the edit window 30 and false.
  void initPlayerWithOptionHeight(uint32_t height, bool trim);

  // Hands `item` to the engine (trims play mode) and sets both bars; does
  // not start playback (call playOrPause()). Loading lasts until the engine
  // reports its start: previous/next are ignored and bar seeks do not reach
  // the engine meanwhile.
  void resetMediaItem(const IM_MediaItemPtr& item);
  // The items the previous/next buttons step through.
  void resetMediaItemArray(const QList<IM_MediaItemPtr>& items);

  // Play when stopped, pause when playing, resume when paused (after a frame
  // step, seeks to the current time first).
  void playOrPause();
  // Seeks on the trimmed time line (negative -> 0); plays afterwards when
  // asked. Successive seeks while the user drags are fast (nearest key
  // frame, the latest one wins); the picture of the last one is exact.
  void seek(double seconds, bool autoPlay);
  // The item's trim sections changed: tells the engine and sets the bars'
  // length again.
  void updateTrimsInfo();
  // Seconds of the trimmed time line; 0 without engine or item.
  double length() const;
  // Where the engine is, on the time line the bars show (the trimmed one
  // when it plays the kept sections back to back).
  double progressTime() const;
  bool isPlay() const;
  bool isStop() const;
  bool isPause() const;
  bool isFullScreen() const;
  // The item's "IsBurn" value.
  bool isBurn() const;

  // Places the control strip again and shows it.
  void resetOptionWindowAndTrackRect();
  void stop();
  // Stops and unloads the item.
  void stopAndClear();
  void updateCoverImgViewInfo();
  void setOptionWindowHidden(bool hidden);

  // Button actions.
  void back();
  void next();
  void backFrame() { frameSeek(false); }
  void nextFrame() { frameSeek(true); }
  void frameSeek(bool forward);
  // Writes the picture on show as "<folder>/<name>_NNNNN.jpg" into the
  // "SnapFolderPath" folder (or Pictures/<application display name>); the
  // path written, empty when nothing was written. Never replaces a file.
  QString snapshot();
  void fullScreen();
  void exitFullScreen();

  IM_EffectPlayer* effectPlayer() const { return effectPlayer_; }
  EditBackgroundView* effectPlayerView() const { return effectPlayerView_; }
  // The source pane (edit mode). An owner may move it into a host of its
  // own before initPlayerWithOptionHeight(); the effect pane then fills the
  // controller.
  EditBackgroundView* sourcePlayerView() const { return sourcePlayerView_; }
  PlayerBackgroundView* effect2PlayerView() const { return effect2PlayerView_; }
  EditBackgroundView* optionPlayerView() const { return optionPlayerView_; }
  PlayerProgressView* progressBar() const { return progressBar_; }
  PlayerProgressView* fullProgressBar() const { return fullProgressBar_; }
  MusicCoverImageView* musicCoverImgView() const { return musicCoverImgView_; }
  IM_MediaItemPtr mediaItem() const { return mediaItem_; }
  QList<IM_MediaItemPtr> mediaItemArray() const { return mediaItemArray_; }
  PlayerViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(PlayerViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned

  uint32_t optHeight() const { return optHeight_; }
  bool isTrim() const { return isTrim_; }
  bool isLoadingMedia() const { return isLoadingMedia_; }

  // The cover shown for an item without pictures, from the item's picture:
  // kept as it is when 150..300 wide and 120..240 high, else scaled to
  // 300 x 240; the application image "AudioCover" when there is none.
  static QImage musicCoverImage(const QImage& picture);
  // The snapshot folder: "SnapFolderPath" when it names a writable folder,
  // else Pictures/<application display name>.
  static QString snapFolder();
  static QString defaultSnapFolder();

  // Buttons of the control strip (and of the full-screen bar).
  enum class Button { Play, Back, Next, BackFrame, NextFrame, Snapshot, FullScreen };
  MGHoverButton* button(Button which) const;
  MGHoverButton* fullScreenButton(Button which) const;

  // IM_PlayerDelegate (acts only for its own engine).
  void playerDidStartPlay(IM_Player* player) override;
  void playerDidChangedProgress(IM_Player* player) override;
  void playerDidStop(IM_Player* player) override;

  // CustomSliderBarDelegate (both bars; milliseconds).
  void customSliderBarChangePosValue(CustomSliderBar* bar, int64_t value) override;
  void customSliderBarDragStateChanged(CustomSliderBar* bar, bool dragging, int64_t value) override;

  // PlayerBackgroundViewDelegate.
  bool back(PlayerBackgroundView* view) override;
  bool next(PlayerBackgroundView* view) override;
  void showFullScreenControllerView() override;
  void playerFullScreenChange() override;
  bool backgroundViewWillExitFullScreenToPausePlayer() override;
  void backgroundViewExitFullScreenMode() override {}
  void backgroundViewToResumePlayerAfterExitFullScreenMode() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildViews();
  void layoutViews();
  void layoutStrip();
  void seekEngine(double seconds);
  void finishScrub();
  void updateBtnState();
  void updateBtnImage();
  void updateBtnToolTip();
  void updateOptionImageNotTrim();
  void createOptionWindowOnEffectView();
  void optionWindowSetFrameOnEffectView(bool hidden);
  void hideFullScreenControllerView();
  void initMusicCoverWithMedia(const IM_MediaItemPtr& item);
  void changeMediaItem(const IM_MediaItemPtr& item);
  void setItemButtonsEnabled(bool enabled);
  void playerViewChangedProgressTime(double seconds);
  void setBarsLength(double seconds);

  EditBackgroundView* sourcePlayerView_ = nullptr;
  EditBackgroundView* effectPlayerView_ = nullptr;
  PlayerBackgroundView* effect2PlayerView_ = nullptr;
  EditBackgroundView* optionPlayerView_ = nullptr;
  BackgroundView* optionFullScreenPlayerView_ = nullptr;
  MGHoverButton* btnForPlay_ = nullptr;
  MGHoverButton* btnForBack_ = nullptr;
  MGHoverButton* btnForNext_ = nullptr;
  MGHoverButton* btnForBackFrame_ = nullptr;
  MGHoverButton* btnForNextFrame_ = nullptr;
  PlayerProgressView* progressBar_ = nullptr;
  MGHoverButton* btnForSnapshot_ = nullptr;
  MGHoverButton* btnFullScreen_ = nullptr;
  MGHoverButton* btnFullForPlay_ = nullptr;
  MGHoverButton* btnFullForBack_ = nullptr;
  MGHoverButton* btnFullForNext_ = nullptr;
  MGHoverButton* btnFullForBackFrame_ = nullptr;
  MGHoverButton* btnFullForNextFrame_ = nullptr;
  PlayerProgressView* fullProgressBar_ = nullptr;
  MGHoverButton* btnExitScreen_ = nullptr;
  uint32_t optHeight_ = kDefaultOptionHeight;
  QPointer<QWidget> fullScreenWindow_;
  QTimer* fullBarHideTimer_ = nullptr;
  PlayerViewControllerDelegate* delegate_ = nullptr;
  IM_MediaItemPtr mediaItem_;
  QList<IM_MediaItemPtr> mediaItemArray_;
  IM_EffectPlayer* effectPlayer_ = nullptr;           // owned
  MusicCoverImageView* musicCoverImgView_ = nullptr;  // owned by the surface
  bool hasDoFrame_ = false;
  bool isPauseSeek_ = false;
  bool isLoadingMedia_ = false;
  bool isResetOption_ = false;
  bool isTrim_ = true;
  // Scrubbing: quick seeks while a drag goes on, an exact one at its end.
  QTimer* scrubTimer_ = nullptr;
  QElapsedTimer lastSeekClock_;
  double scrubTarget_ = 0;
  bool scrubbing_ = false;
  bool barDragging_ = false;
};
