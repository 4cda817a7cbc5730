#pragma once
// Receiver of an OVUltraPlayer's reports. Every report reaches the delegate
// on the main thread, in the order the player observed the events, and never
// after the player has been closed or destroyed. Every operation is
// optional: the default bodies do nothing.

#include <QString>

class MediaCastDevice;

class OVUltraPlayerDelegate {
 public:
  virtual ~OVUltraPlayerDelegate() = default;

  // Cast devices (never sent: there are none on this system).
  virtual void castDeviceDidLost(MediaCastDevice* device) { (void)device; }
  virtual void castDeviceDidAlive(MediaCastDevice* device) { (void)device; }
  virtual void castDeviceDidChanged(MediaCastDevice* device) { (void)device; }

  // The first picture (or, without video, the first sound) after play().
  virtual void mediaPlayDidStarted() {}
  virtual void mediaPlayDidPause() {}
  virtual void mediaPlayDidResume() {}
  // Playing position in seconds, a few times a second while playing.
  virtual void mediaPlayDidProgress(double seconds) { (void)seconds; }
  // stop() took effect.
  virtual void mediaPlayDidStoped() {}
  // Playback reached the end of the file.
  virtual void mediaPlayDidEnd() {}
  // A seek() is done: the picture at `seconds` is shown.
  virtual void mediaPlayDidFinishSeek(double seconds) { (void)seconds; }
  // A subtitle chosen with setSubtitleStream() is loaded.
  virtual void mediaPlayDidLoadSubtitle() {}
  // The file is open and its streams, duration and subtitles are known.
  virtual void mediaInfoDidLoaded() {}
  // The file cannot be opened or played; `error` says why, for the log.
  virtual void mediaPlayDidError(const QString& error) { (void)error; }

  // Playback on a cast device (never sent here).
  virtual void mediaCastPlayDidStartConnecting() {}
  virtual void mediaCastPlayDidConnected() {}
  virtual void mediaCastPlayDidDisConnected(int errorCode) { (void)errorCode; }
  virtual void mediaCastPlayDidStartLoading() {}
  virtual void mediaCastPlayDidStartBuffering() {}
  virtual void mediaCastPlayDidStoped() {}
  virtual void mediaCastPlayDidPaused() {}
  virtual void mediaCastPlayDidEnded() {}
  virtual void mediaCastPlayDidError(const QString& error) { (void)error; }
  virtual void mediaCastPlayDidPrompt(const QString& prompt) { (void)prompt; }
  virtual void mediaCastPlayDidProgress(double seconds, double duration, int subtitleIndex) {
    (void)seconds;
    (void)duration;
    (void)subtitleIndex;
  }
};
