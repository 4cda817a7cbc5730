#pragma once
// The camcorder preview: plays one item of a list through IM_Player in its
// view (an MTPlayerView), with a control bar over the picture (previous,
// back 5 s, play/pause, forward 5 s, next), a seek slider, the elapsed and
// remaining time, a close button and a spinner while an item opens. When an
// item ends the next one plays (the list wraps) until the preview is closed,
// which hands back to the delegate with playDidStop.
//
// Main thread only. The controller owns its view: a window that shows the
// view hands it back (or lets the controller go first) rather than delete
// it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "IM_MediaItem.h"
#include "IM_PlayerDelegate.h"
#include "PlaySliderBarDelegate.h"

class HoverButton;
class IM_Player;
class ImageBackgroundView;
class MTPlaySliderBar;
class MTPlayerView;
class MTPlayerViewControllerDelegate;
class QLabel;

class MTPlayerViewController : public QObject,
                               public IM_PlayerDelegate,
                               public PlaySliderBarDelegate {
  Q_OBJECT

 public:
  static constexpr double kStepSeconds = 5.0;

  MTPlayerViewController(QObject* parent = nullptr);
  ~MTPlayerViewController() override;

  MTPlayerView* view() const { return view_; }
  IM_Player* player() const { return videoPlayer_.get(); }

  // Not owned.
  MTPlayerViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(MTPlayerViewControllerDelegate* delegate) { delegate_ = delegate; }

  // The items previous and next step through.
  void setMediaItems(const IM_MediaItemList& items) { mediaItems_ = items; }
  IM_MediaItemList mediaItems() const { return mediaItems_; }
  IM_MediaItemPtr currentMediaItem() const { return currentMediaItem_; }

  // Opens an item in the player and plays it.
  void playMediaItem(const IM_MediaItemPtr& item);
  void loadMediaItem(const IM_MediaItemPtr& item);
  // The item for the first programme of a file (the last one of a file with
  // several children); nullptr for a missing or unreadable file.
  static IM_MediaItemPtr loadMediaWithPath(const QString& path);

  void startLoading();
  void stopLoading();

  // Actions of the controls.
  void close();
  void clickPlayOrPauseBtn();
  void playPrevMeida();
  void playNextMedia();
  void clickForwardFrameBtn();
  void clickPriviousFrameBtn();
  // 5 s forward or back from the real position, kept inside 0..length - 1.
  void frameSeek(bool forward);

  void resetData();
  void syncTimeProgress();
  void syncPlayOrPauseButton();
  void syncOtherControlButton();

  bool isLoadingMedia() const { return isLoadingMedia_; }
  bool needPlayNext() const { return needPlayNext_; }

  // The controls (for the window's layout and for tests).
  ImageBackgroundView* playControlView() const { return playCtrView_; }
  HoverButton* closeButton() const { return closeButton_; }
  HoverButton* playOrPauseButton() const { return btnPlayOrPause_; }
  HoverButton* playNextButton() const { return btnPlayNext_; }
  HoverButton* playPreButton() const { return btnPlayPre_; }
  HoverButton* forwardSeekButton() const { return btnForwardSeek_; }
  HoverButton* prevSeekButton() const { return btnPrevSeek_; }
  MTPlaySliderBar* playSlider() const { return viewPlaySlider_; }
  QLabel* playTimeText() const { return txtPlayTime_; }
  QLabel* remainedTimeText() const { return txtRemainedTime_; }

  // IM_PlayerDelegate
  void playerDidStartPlay(IM_Player* player) override;
  void playerDidChangedProgress(IM_Player* player) override;
  void playerDidStop(IM_Player* player) override;
  void playerViewDidRecreate(IM_Player* player) override;

  // PlaySliderBarDelegate
  void playSliderBarDidStartDragging(PlaySliderBar* slider) override;
  void playSliderBarDidChangeValue(PlaySliderBar* slider, float value) override;
  void playSliderBarDidStopDragging(PlaySliderBar* slider) override;

 private:
  void awakeFromNib();
  void layoutControlBar();
  void cannotPlayCurrentItem();
  int indexOfCurrentItem() const;
  // The item after (or before) the current one, round the list.
  void playNeighbour(bool next);

  ImageBackgroundView* playCtrView_ = nullptr;
  HoverButton* closeButton_ = nullptr;
  HoverButton* btnPlayOrPause_ = nullptr;
  HoverButton* btnPlayNext_ = nullptr;
  HoverButton* btnPlayPre_ = nullptr;
  HoverButton* btnForwardSeek_ = nullptr;
  HoverButton* btnPrevSeek_ = nullptr;
  MTPlaySliderBar* viewPlaySlider_ = nullptr;
  QLabel* txtPlayTime_ = nullptr;
  QLabel* txtRemainedTime_ = nullptr;
  bool isLoadingMedia_ = false;
  bool needPlayNext_ = true;
  bool bPauseAndSeek_ = false;
  std::unique_ptr<IM_Player> videoPlayer_;
  IM_MediaItemList mediaItems_;
  IM_MediaItemPtr currentMediaItem_;
  MTPlayerViewControllerDelegate* delegate_ = nullptr;
  QPointer<MTPlayerView> view_;
};
