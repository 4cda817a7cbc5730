#pragma once
// The media-item player: plays one IM_MediaItem (a file, or a DVD title or
// chapter through our DVD reader) into a view, through libmpv. Used by
// previews that step through lists of items. In trims play mode only the
// item's kept trim sections are played, back to back, on a "virtual" time
// line from 0 to virtualLength(); real times are times in the source.
//
// Main thread only; reports reach the delegate on the main thread. The
// environment variable SPOOLVIEW_AO overrides the sound output ("null" in
// tests).

#include <QObject>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "IM_MediaItem.h"

class IM_PlayerDelegate;

class IM_Player : public QObject {
  Q_OBJECT

 public:
  explicit IM_Player(QObject* parent = nullptr);
  ~IM_Player() override;

  // Makes the picture view at rect inside view (it resizes with view).
  void createPlayerRect(const QRect& rect, QWidget* view);
  // The picture view; nullptr before createPlayerRect().
  QWidget* playerView() const;

  IM_PlayerDelegate* delegate() const;
  void setDelegate(IM_PlayerDelegate* delegate);  // not owned

  // Silent: no sound, no reports (used to rest on a picture).
  void setSilentMode(bool silent);
  bool silentMode() const;
  void setTrimsPlayMode(bool on);
  bool trimsPlayMode() const;
  // When on, the end of the item starts it again.
  void setRepeatPlayMode(bool on);
  void setDecodeVideo(bool video, bool audio);
  // 0..100.
  void setVolume(int volume);
  int volume() const;

  IM_MediaItemPtr mediaItem() const;
  // Hands the player an item (nullptr unloads); playback starts with play().
  void setMediaItem(const IM_MediaItemPtr& item);
  // The item's trim sections changed: the virtual time line is rebuilt at
  // the current position.
  void updateTrimsInfo();

  bool isPlay() const;
  bool isPause() const;
  bool isStop() const;
  // Not playing, and no load or seek is under way: the core has shown the
  // picture of the last place asked for.
  bool isAtRest() const;
  void play();
  void pause();
  void resume();
  void stop();
  // One frame forward / back (pauses).
  void forward();
  void backwark();

  // While seeking, positions are reported as asked, not as decoded.
  void setSeeking(bool seeking);
  void seekRealPlayTime(double seconds);
  void seekVirtualPlayTime(double seconds);
  // Quick seeks for a drag (scrubbing): the core shows the key picture at or
  // before the place, with no decoding up to the place itself, so the
  // picture follows the pointer; the position answered is the one asked.
  // Follow the last one with an exact seek when the drag rests.
  void seekRealPlayTimeFast(double seconds);
  void seekVirtualPlayTimeFast(double seconds);
  double realProgressTime() const;
  double virtualProgressTime() const;
  double length() const;         // the item's length in seconds
  double virtualLength() const;  // the kept time in trims play mode, else length()

  // Writes the picture being shown to path; format 1 is JPEG, 2 PNG. False
  // when there is no picture or the file cannot be written; an existing file
  // is never replaced.
  virtual bool snapToFile(const QString& path, int format);

 signals:
  // isPlay(), isPause() and isStop() now answer differently: sent at once
  // on every change, whether the caller asked for it or the player came to
  // it itself (the end of the item, a file that cannot be played), silent
  // or not. A receiver must not delete the player from it.
  void playStateChanged();

 protected:
  // Called after the item in hand or the decoding of its parts changed.
  virtual void mediaItemChanged() {}
  // Stopped: the item is loaded paused at the place the next play() starts,
  // so that its picture shows at once; nothing plays and nothing is
  // reported (play() then plays on from it and reports its start).
  void restOnPicture();

  struct Private;
  std::unique_ptr<Private> d;
};
