#pragma once
// The application's one player window. A page hands it a play request
// (MediaPlayerItem) and makes itself the list delegate, which the window
// asks for the next or previous file. The window plays in one of two modes:
//
//  - engine mode: the file is opened in an OVUltraPlayer (one per opened
//    file), whose picture view fills the video area;
//  - VR mode: a media item with a VR video mode or player projection plays
//    through an IM_EffectPlayer, turned by dragging and zoomed by the wheel.
//
// The window is a decorated top-level window: a blue title strip with the
// file name across its top, the video area below it (the state pictures of
// MediaPlayerBackgroundView behind the picture) and the control bar laid over
// the bottom of the video area (previous / play-pause / next, times, seek
// bar, volume, snapshot and subtitle menus, VR mode, full screen, cast).
//
// Everything here runs on the main thread; the players report there too.

#include "IM_MediaItem.h"
#include "IM_PlayerDelegate.h"
#include "MediaCastDevice.h"
#include "MediaPlayerItem.h"
#include "MediaPlayerListDelegate.h"
#include "MediaPlayerListViewDataSource.h"
#include "MediaPlayerListViewDelegate.h"
#include "MediaPlayerProgressIndicatorDelegate.h"
#include "OVInnerSubtitle.h"
#include "OVUltraPlayerDelegate.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class BackgroundView;
class IM_EffectPlayer;
class MediaPlayerBackgroundView;
class MediaPlayerControlBarView;
class MediaPlayerListView;
class MediaPlayerProgressIndicator;
class MediaPlayerVolumeSlider;
class OVHoverButton;
class OVUltraPlayer;
class PopupWindow;
class QAbstractButton;
class QEvent;
class QFileDialog;
class QLabel;
class QPropertyAnimation;
class QTimer;
class QWidget;
class VideoModeSettingWndCtrl;

class MediaPlayerWinCtrl : public QObject,
                           public OVUltraPlayerDelegate,
                           public IM_PlayerDelegate,
                           public MediaPlayerListViewDataSource,
                           public MediaPlayerListViewDelegate,
                           public MediaPlayerProgressIndicatorDelegate {
  Q_OBJECT

 public:
  // The user-defaults key of the snapshot folder.
  static const QString kSnapFolderPathKey;  // "SnapFolderPath"
  // The last counter a snapshot name may carry (names _00000 to _99999).
  static constexpr int kLastSnapshotCounter = 99999;
  // Seconds without any event after which the control bar hides in full screen.
  static constexpr int kAutoHideSeconds = 5;
  // Seconds after an error before playback goes on with the next file.
  static constexpr int kErrorRetrySeconds = 5;
  // Play types handed to the engine.
  static constexpr int kPlayTypeLocal = 1;
  static constexpr int kPlayTypeCast = 4;
  // What the seek bar hands clickProgress(): the kind of mouse event.
  static constexpr int kEventMouseDown = 1;
  static constexpr int kEventMouseDragged = 6;
  // How far the controls right of the seek bar move when the cast button hides.
  static constexpr int kCastButtonSpace = 43;
  static constexpr int kControlBarHeight = 69;

  // The one instance, made on first use.
  static MediaPlayerWinCtrl* shared();
  // When the instance exists and its window is shown: closes the window,
  // destroys the instance and forgets it. Otherwise nothing.
  static void release();

  MediaPlayerWinCtrl();
  ~MediaPlayerWinCtrl() override;

  QWidget* window() const;

  // ---- what the pages set ----------------------------------------------------
  MediaPlayerItemPtr playItem() const { return playItem_; }
  void setPlayItem(const MediaPlayerItemPtr& item) { playItem_ = item; }
  // Not owned; the page clears it before it goes away.
  MediaPlayerListDelegate* listDelegate() const { return listDelegate_; }
  void setListDelegate(MediaPlayerListDelegate* delegate) { listDelegate_ = delegate; }
  MediaCastDevicePtr playDevice() const { return playDevice_; }
  void setPlayDevice(const MediaCastDevicePtr& device) { playDevice_ = device; }
  // The item shown in VR mode or handed by the page; the window does not
  // keep it alive. Setting it enables the VR-mode button.
  IM_MediaItemPtr currentMediaItem() const { return currentMediaItem_.lock(); }
  void setCurrentMediaItem(const IM_MediaItemPtr& item);
  // The VR mode the current item gets back when the window closes.
  int originVRMode() const { return originVRMode_; }
  void setOriginVRMode(int mode) { originVRMode_ = mode; }
  bool castPlayBtnHidden() const { return castPlayBtnHidden_; }
  void setCastPlayBtnHidden(bool hidden);

  // ---- starting and stopping -------------------------------------------------
  void playItem(const MediaPlayerItemPtr& item) { playItemWithDevice(item, nullptr); }
  void playItemWithDevice(const MediaPlayerItemPtr& item, const MediaCastDevicePtr& device);
  void playItemByMPlayer(const IM_MediaItemPtr& item);
  void stop();
  void stopUltraPlayer();
  void stopMPlayer();
  void reset();
  void resetMPlayer();

  // ---- actions of the controls -----------------------------------------------
  void clickPlay();
  void clickPause();
  void clickNext();
  void clickPrevious();
  void clickMinVolume();
  void clickMaxVolume();
  void clickVolume();
  void clickSnapshot();
  void clickSubtitle();
  void clickFullscreen();
  void clickCastPlay();
  // The seek bar moved under the mouse: kEventMouseDown or kEventMouseDragged.
  void clickProgress(int eventType);
  void clickVideoMode();
  void clickPlayForMPlayerMode();
  void clickPauseForMPlayerMode();
  void clickProgressForMPlayerMode(int eventType);
  void progressIndicatorDidEndToDragForMPlayerMode();
  // Play state: the play pictures and clickPlay() as the action; otherwise
  // the pause pictures and clickPause().
  void setPlayButtonStateON(bool on);

  // ---- snapshots -------------------------------------------------------------
  // Captures the picture being shown into the snapshot folder; answers the
  // file written, or an empty string when nothing was written.
  QString snapShot();
  // Lets the user choose the snapshot folder (a sheet on the player window).
  void setSnapOutputPath(QAbstractButton* sender = nullptr);
  // Opens the folder in the file manager, or says why it cannot.
  void clickOpenSnapFolder(const QString& path);
  // The folder snapshots go to: the chosen one while it exists and is
  // writable, else the default one.
  QString snapshotFolder() const;
  // The Pictures folder (links resolved) plus the application's name.
  static QString defaultSnapFolder();
  // "/" for an empty path; a path ending in "/" as it is; else path + "/".
  static QString AddSlashReturn(const QString& path);
  // "<folder>/<videoName>_<counter:05>suffix" for the first counter from 0
  // to lastCounter whose name `exists` does not report ("snapshot" stands
  // for an empty video name); an empty string when every one is taken.
  static QString GetSnapshotName(const QString& folder, const QString& videoName, const QString& suffix,
                                 int lastCounter = kLastSnapshotCounter,
                                 const std::function<bool(const QString&)>& exists = {});

  // ---- pop-up lists ----------------------------------------------------------
  int numberOfRowsInListView(MediaPlayerListView* listView) override;
  QString listViewObjectValueForRow(MediaPlayerListView* listView, int row) override;
  void listViewItemDidClicked(MediaPlayerListView* listView, int row) override;
  // The row of the subtitle menu that stands for the request's choice; -1 none.
  int selectedSubtitleRow() const;
  // Adds a subtitle file to the request and shows it (what the "Add
  // Subtitles" row does once a file is chosen).
  void addSubtitleFile(const QString& path);

  // ---- the seek bar ----------------------------------------------------------
  void progressIndicatorDidEndToDrag() override;

  // ---- window ----------------------------------------------------------------
  bool windowShouldClose();
  void windowWillClose();
  void windowDidResize();
  void windowDidEnterFullScreen();
  void windowDidExitFullScreen();
  // One tick of the full-screen control bar's auto-hide clock.
  void autoHideControllerTimer();
  bool isFullScreen() const;
  // Whether the control bar is slid out of sight.
  bool isControlBarHidden() const { return controlBarHidden_; }
  // Milliseconds of a monotonic clock used to measure idle time (tests put
  // their own in).
  void setIdleClock(std::function<qint64()> clock);
  // How long after an error playback goes on with the next file (tests
  // shorten it); kErrorRetrySeconds unless set.
  void setErrorRetryInterval(int milliseconds);

  // ---- engine reports (main thread) ------------------------------------------
  void mediaPlayDidStarted() override;
  void mediaPlayDidPause() override;
  void mediaPlayDidResume() override;
  void mediaPlayDidProgress(double seconds) override;
  void mediaPlayDidEnd() override;
  void mediaPlayDidFinishSeek(double seconds) override;
  void mediaInfoDidLoaded() override;
  void mediaPlayDidError(const QString& error) override;
  void mediaCastPlayDidStartConnecting() override;
  void mediaCastPlayDidConnected() override;
  void mediaCastPlayDidDisConnected(int errorCode) override;
  void mediaCastPlayDidStartLoading() override;
  void mediaCastPlayDidStartBuffering() override;
  void mediaCastPlayDidStoped() override;
  void mediaCastPlayDidPaused() override;
  void mediaCastPlayDidEnded() override;
  void mediaCastPlayDidError(const QString& error) override;
  void mediaCastPlayDidProgress(double seconds, double duration, int subtitleIndex) override;

  // ---- effect player reports (main thread) -----------------------------------
  void playerViewDidRecreate(IM_Player* player) override;
  void playerDidStartPlay(IM_Player* player) override;
  void playerDidChangedProgress(IM_Player* player) override;
  void playerDidStop(IM_Player* player) override;

  // ---- parts, for the pages' and the tests' eyes -----------------------------
  bool isMPlayerMode() const { return isMPlayerMode_; }
  bool isSeeking() const { return seeking_; }
  bool isDragingProgressBar() const { return dragingProgressBar_; }
  double queuedSeek() const { return seek2_; }
  bool hasPlayError() const { return hasPlayError_; }
  bool isErrorRetryPending() const;
  OVUltraPlayer* ultraPlayer() const { return ultraPlayer_; }
  IM_EffectPlayer* videoPlayer() const { return videoPlayer_; }
  QWidget* renderView() const { return renderView_; }
  QWidget* contentView() const { return contentView_; }
  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* lblWindowTitle() const { return lblWindowTitle_; }
  MediaPlayerBackgroundView* backgroundView() const { return backgroundView_; }
  MediaPlayerControlBarView* controlBar() const { return controlBar_; }
  OVHoverButton* preButton() const { return preButton_; }
  OVHoverButton* playButton() const { return playButton_; }
  OVHoverButton* nextButton() const { return nextButton_; }
  QLabel* playedTimeLabel() const { return playedTimeLabel_; }
  QLabel* durationLabel() const { return durationLabel_; }
  OVHoverButton* btnVolume() const { return btnVolume_; }
  MediaPlayerVolumeSlider* volumeSlider() const { return volumeSlider_; }
  OVHoverButton* snapButton() const { return snapButton_; }
  OVHoverButton* subtitleButton() const { return subtitleButton_; }
  OVHoverButton* fullscreenButton() const { return fullscreenButton_; }
  OVHoverButton* castDeviceButton() const { return castDeviceButton_; }
  OVHoverButton* videoModeButton() const { return videoModeButton_; }
  MediaPlayerProgressIndicator* progressIndicator() const { return progressIndicator_; }
  PopupWindow* popupWindow() const { return popupWindow_; }
  MediaPlayerListView* subtitleListView() const { return subtitleListView_; }
  MediaPlayerListView* snapshotListView() const { return snapshotListView_; }
  const QStringList& subtitles() const { return subtitles_; }
  // The file dialog of "Add Subtitles" or "Set Snapshot Folder" while open.
  QFileDialog* openPanel() const;
  // The VR video mode window while clickVideoMode() runs it; else nullptr.
  VideoModeSettingWndCtrl* videoModeSettings() const { return videoModeSettings_; }
  // Whether the play button's action is clickPlay() (play state).
  bool playButtonInPlayState() const { return playButtonPlayState_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void loadWindow();
  void setTitleText(const QString& name);
  void layoutTitle();
  void buildControlBar();
  void layoutContent();
  void layoutControlBar();
  void setupVolumeStyle();
  void setFullscreenButtonImages(int phase);
  void applyVolume(int volume);
  int sliderVolume() const;
  void setSeekRange(double duration, bool enabled);
  void setSeekValue(double seconds);
  double seekValue() const;
  void clearControls();
  void removeRenderView();
  void releaseUltraPlayer();
  void bringToFront();
  void enableNavigation();
  void navigate(bool forward);
  void showPopupList(MediaPlayerListView* list);
  void disposeListView(MediaPlayerListView* list);
  void placeControlBar(bool hidden, bool animated);
  void noteUserEvent();
  bool hasAttachedSheet() const;
  void leaveFullScreen();
  void holdDisplayAwake(bool hold);
  void applySubtitleChoice(int innerId, const QString& externalFile);
  void buildSubtitleRows();
  void openAddSubtitlePanel();
  void errorRetryDidFire();
  void mouseDraggedBy(double deltaX, double deltaY);
  void scrollWheelBy(double deltaY);
  bool handleKey(int key);
  bool belongsToWindow(QObject* object) const;
  // A report that arrives off the main thread is handed to the main thread
  // and answered there (unless the player it came from has been let go by
  // then): answers true when it was handed on.
  bool offMainThread(std::function<void()> report);
  void sendMediaPlayEvent(const QString& action);

  QWidget* window_ = nullptr;
  QWidget* contentView_ = nullptr;
  BackgroundView* titleBarView_ = nullptr;
  QLabel* lblWindowTitle_ = nullptr;
  MediaPlayerBackgroundView* backgroundView_ = nullptr;
  MediaPlayerControlBarView* controlBar_ = nullptr;
  OVHoverButton* preButton_ = nullptr;
  OVHoverButton* playButton_ = nullptr;
  OVHoverButton* nextButton_ = nullptr;
  QLabel* playedTimeLabel_ = nullptr;
  QLabel* durationLabel_ = nullptr;
  OVHoverButton* btnVolume_ = nullptr;
  MediaPlayerVolumeSlider* volumeSlider_ = nullptr;
  OVHoverButton* snapButton_ = nullptr;
  OVHoverButton* subtitleButton_ = nullptr;
  OVHoverButton* fullscreenButton_ = nullptr;
  OVHoverButton* castDeviceButton_ = nullptr;
  MediaPlayerProgressIndicator* progressIndicator_ = nullptr;
  OVHoverButton* videoModeButton_ = nullptr;

  bool seeking_ = false;
  bool pausing_ = false;
  bool dragingProgressBar_ = false;
  bool bConnecting_ = false;
  bool bstartCastPlay_ = false;
  bool castPlayBtnHidden_ = false;
  bool isMPlayerMode_ = false;
  double seek2_ = -1;
  int originVRMode_ = 0;
  QPointer<QWidget> renderView_;
  MediaPlayerItemPtr playItem_;
  std::weak_ptr<IM_MediaItem> currentMediaItem_;
  QStringList subtitles_;
  QList<OVInnerSubtitle> innerSubtitles_;  // the engine's, when the rows were built
  MediaCastDevicePtr playDevice_;
  OVUltraPlayer* ultraPlayer_ = nullptr;
  IM_EffectPlayer* videoPlayer_ = nullptr;
  QTimer* autoHideControllerTimer_ = nullptr;
  QTimer* errorRetryTimer_ = nullptr;
  bool hasPlayError_ = false;
  QString playError_;
  PopupWindow* popupWindow_ = nullptr;
  MediaPlayerListView* castDevicesListView_ = nullptr;
  MediaPlayerListView* subtitleListView_ = nullptr;
  MediaPlayerListView* snapshotListView_ = nullptr;
  int playStatusBeforeSeek_ = 0;
  MediaPlayerListDelegate* listDelegate_ = nullptr;

  bool playButtonPlayState_ = true;
  bool controlBarHidden_ = false;
  bool fullScreen_ = false;
  bool holdingDisplay_ = false;
  QMargins windowedMargins_;
  QString titleText_;
  QPointer<QFileDialog> openPanel_;
  QPropertyAnimation* controlBarAnimation_ = nullptr;
  VideoModeSettingWndCtrl* videoModeSettings_ = nullptr;
  std::function<qint64()> idleClock_;
  qint64 lastEventTime_ = 0;
  QPointF lastDragPoint_;
  bool dragTracking_ = false;
  // Counts the players let go, so that a late report of one is dropped.
  std::atomic<quint64> playerGeneration_{0};
};
