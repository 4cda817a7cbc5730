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
// when it is complete and ends with exactly one videoCreatorDidFinish().
// After a cancel or a failure nothing is left at the output path and the
// temporary file is gone; succeeded() and errorText() tell which.

#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "LoomreelDelegate.h"

class Loomreel {
 public:
  // nullptr when the picture file is missing or unreadable, or length <= 0.
  static std::unique_ptr<Loomreel> initWithBackGroundImage(const QString& imagePath, double length);
  // Cancels a running render and waits for its thread; from inside
  // videoCreatorDidFinish() on that thread it does not wait on itself.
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
  void setOutputPath(const QString& path);
  void setFramerate(float fps);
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

 private:
  Loomreel(const QString& imagePath, double length);
  struct Impl;
  std::shared_ptr<Impl> d;
};
