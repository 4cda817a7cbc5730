#pragma once
// The file player: plays one file, or one title of a DVD, with picture and
// sound, through libmpv. The picture is drawn into playView(), a widget the
// caller places in its window (OpenGL when the widget gets a hardware
// context, libmpv's software renderer otherwise); the sound goes to the
// system's default output (the environment variable SPOOLVIEW_AO, e.g.
// "null" in tests, overrides the output).
//
// One player per opened file: open() once, then play, pause, seek, choose
// streams; close() (or destruction) frees everything. All calls are made on
// the main thread, and every report reaches the delegate on the main thread
// (see OVUltraPlayerDelegate); the player's own state is only changed there.

#include <QObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "OVInnerSubtitle.h"

class OVUltraPlayerDelegate;

class OVUltraPlayer : public QObject {
  Q_OBJECT

 public:
  // playStatus()
  enum PlayStatus {
    kStatusIdle = 0,     // nothing open (new, or closed)
    kStatusOpening = 1,  // open() was called; the file is being read
    kStatusOpened = 2,   // open and ready; play() not called yet
    kStatusPlaying = 3,
    kStatusPaused = 4,
    kStatusStopped = 5,  // stop() was called
    kStatusEnded = 6,    // the end was reached, or the file failed
  };
  // open()'s play types and source types.
  enum PlayType { kPlayTypeLocal = 1, kPlayTypeCast = 4 };
  enum SourceType { kSourceTypeFile = 1, kSourceTypeDVD = 3 };

  explicit OVUltraPlayer(QObject* parent = nullptr);
  ~OVUltraPlayer() override;  // close()

  // Not owned; the delegate detaches itself (setDelegate(nullptr)) before it
  // goes away.
  OVUltraPlayerDelegate* delegate() const;
  void setDelegate(OVUltraPlayerDelegate* delegate);

  // Opens path. Source type 1 is a media file; 3 a DVD title: path is the
  // DVD (folder holding VIDEO_TS, ISO image or disc mount point) and
  // programID the title number (-1: the longest title), read with our DVD
  // reader. programID -1 for a file is its default program. Play type 4
  // (cast) is refused: there are no cast devices.
  //
  // The file is probed before open() returns, so duration(), videoEnabled(),
  // seekabled() and innerSubtitles() answer at once. `handler` runs on the
  // main thread once the player has the file open, before any report; it is
  // where the caller sets streams, volume and calls play(). When the file
  // cannot be opened the handler does not run and the delegate gets
  // mediaPlayDidError() instead. Returns false when the open was refused at
  // once (the error is reported all the same).
  bool open(const QString& path, int programID, int playType, int sourceType,
            std::function<void()> handler);

  // The window handle of a cast device; only 0 (play here) is meaningful.
  void setHostWnd(quintptr handle);
  // Audio stream to play: 0 for the file's first audio stream, ...; -1 the
  // player's choice. Takes effect at once while playing.
  void setAudioStreamID(int streamId);
  int audioStreamID() const;
  // Subtitle to show: an inner stream id (see innerSubtitles()) with an empty
  // file, or -1 with the path of a subtitle file; -1 with no file shows none.
  void setSubtitleStream(int streamId, const QString& file);
  // Folder for the player's temporary files.
  void setBufferFilePath(const QString& path);
  // 0..100 (clamped).
  void setVolume(int volume);
  int volume() const;

  void play();
  void pause();
  void resume();
  // Seeks to `seconds` (clamped to 0..duration); the delegate gets
  // mediaPlayDidFinishSeek() when the picture there is shown.
  void seek(double seconds);
  void stop();
  // Stops and frees the file, the decoder and the picture; the player can be
  // opened again.
  void close();

  int playStatus() const;
  double duration() const;  // seconds; 0 when unknown
  double position() const;  // seconds
  bool seekabled() const;
  bool videoEnabled() const;
  QList<OVInnerSubtitle> innerSubtitles() const;

  // Writes the picture being shown to path (JPEG for ".jpg"/".jpeg", PNG
  // for ".png"), at the video's own size. False when there is no picture or
  // the file cannot be written; an existing file is never replaced.
  bool captureImage2File(const QString& path);

  // The widget the picture is drawn in; owned by the player (reparent it
  // into a window, it is destroyed with the player).
  QWidget* playView();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
