#pragma once
// The DVD menu movie renderer: one movie of a fixed length in which every
// frame is the background picture with the menu elements (moving video,
// still pictures, text) drawn over it in the order they were added. The
// frames are encoded as MPEG-4 part 2 video in a QuickTime (MOV) file; the
// background music, when given, is merged in afterwards with the ffmpeg
// program.
//
// Rectangles are in the background picture's pixel coordinates with the
// origin at the lower left.
//
// start() checks the settings and returns at once; a thread of the renderer
// composes the frames, writes them into a temporary file beside the output
// ("<output name>_MenuCreator_<date>.mov"), renames it to the output path
// when it is complete (the output path is the caller's work file: a movie
// an earlier run left there is replaced) and ends with exactly one
// videoCreatorDidFinish(). After a cancel or a failure this run leaves
// nothing at the output path and the temporary file is gone; succeeded()
// and errorText() tell which.
//
// Music: when a music file is set and exists, ffmpeg merges it into the
// finished movie ("-i" music "-i" output "-t" "15" "-strict" "-2" "-y"
// output + ".mp4"); the result replaces the movie only when ffmpeg ended
// well and wrote something. Otherwise (or without ffmpeg) the menu keeps
// its silent movie, and the failure is logged.

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <utility>

#include "LoomreelDelegate.h"

class QImage;

class Loomreel {
 public:
  // nullptr when the picture file is missing or unreadable, or length <= 0.
  static std::unique_ptr<Loomreel> initWithBackGroundImage(const QString& imagePath, double length);
  // Cancels a running render and waits for its thread; from inside a report
  // on that thread (videoCreatorDidFinish()) it does not wait on itself. No
  // report follows the start of the destructor: a caller that wants the end
  // report cancels and waits for videoCreatorDidFinish() before it destroys
  // the renderer. A report in progress on another thread is waited for, so
  // a delegate must not wait in its reports for the thread that destroys
  // the renderer (or calls setDelegate()).
  ~Loomreel();
  Loomreel(const Loomreel&) = delete;
  Loomreel& operator=(const Loomreel&) = delete;

  // The start time is not used: every element plays from its first frame.
  void addVideoElement(const QString& moviePath, const QRectF& area, float opacity, double startAt);
  void addImageElement(const QString& imagePath, const QRectF& area, float opacity, double startAt);
  // attributes: "font" (QFont), "color" (QColor, white when absent).
  void addTextElement(const QString& title, const QRectF& area, float opacity, double startAt,
                      const QVariantMap& attributes);
  // The extra information is not kept.
  void setBackgroundAudio(const QString& musicPath, const QVariantMap& extraInfo);
  // The ffmpeg program the music is merged with: a path, or a name looked up
  // in PATH when the merge begins. "ffmpeg" when never set.
  void setFFmpegProgram(const QString& program);
  void setOutputPath(const QString& path);
  void setFramerate(float fps);
  // Not owned. Once setDelegate() has returned, no report reaches the
  // delegate it replaced.
  void setDelegate(LoomreelDelegate* delegate);
  LoomreelDelegate* delegate() const;
  // The temporary movie file of the running (or last) render; empty before.
  QString tempFilePath() const;

  // Throws std::invalid_argument ("帧率不是正数", "输出时长不是正数",
  // "输出路径为空") when the frame rate or length is not positive or the
  // output path is empty, or std::logic_error when a render is running.
  void start();
  void pause();
  void resume();
  void cancel();

  // Valid after videoCreatorDidFinish(): the output file is there and whole.
  bool succeeded() const;
  // Why not, as a sentence; empty on success.
  QString errorText() const;

  // Always false here: the ffmpeg program is the only audio road.
  static bool isOSOfMountainLion();

  // A new pipe (read end, write end; both close on exec), or none when no
  // pipe could be made in five attempts. The caller closes both ends.
  static std::optional<std::pair<int, int>> GetPipe();

 private:
  Loomreel(const QString& imagePath, const QImage& picture, double length);
  struct Impl;
  std::shared_ptr<Impl> d;
};
