#pragma once
// Makes a DVD-Video ISO image of a folder that holds VIDEO_TS by running
// our "mkisofs" tool (genisoimage underneath; it exits 163 on success).
//
// One run at a time. makeDVDToISO() returns at once; a reading thread of
// the maker starts the tool, reads its error output, turns its progress
// lines into makeDidProgress() reports and ends the run with exactly one
// makeDidFinish(). The tool is started from that reading thread, which
// lives until the tool has ended, and dies with it (PR_SET_PDEATHSIG), so
// no tool outlives a killed program.
//
// Errors given to makeDidFinish():
//   empty source or destination folder: domain "MediaISOMaker", code -1,
//     {ISOMakeErrorKey: "Invid param"} (on the caller's thread, no run);
//   the tool ended other than with status 163: domain "mkisofs", code = its
//     exit status (the signal number when it died by a signal), user info
//     {ISOMakeErrorKey: its error output as text (as bytes when that is no
//     UTF-8 text)}, empty when it wrote nothing.
//   the tool could not be started (missing, not executable): domain
//     "MediaISOMaker", code -2, {ISOMakeErrorKey: why}.
// After a failure (or a cancel) an output file that the run created is
// removed; the caller hands in a name of its own (a hidden one beside the
// target) and renames the image in when the run succeeded.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "MediaISOMakeDelegate.h"

// setDelegate() and the destructor wait for a delegate call in progress, so
// a delegate must not wait in its calls for the thread that changes the
// delegate or destroys the maker (hand reports to the main thread with
// platform::MainThread::post, not with a waiting call).
class MediaISOMaker {
 public:
  // The delegate is not owned; set another or nullptr with setDelegate().
  explicit MediaISOMaker(MediaISOMakeDelegate* delegate);
  // Ends a running tool and waits for the reading thread; no report follows.
  ~MediaISOMaker();
  MediaISOMaker(const MediaISOMaker&) = delete;
  MediaISOMaker& operator=(const MediaISOMaker&) = delete;

  void setDelegate(MediaISOMakeDelegate* delegate);

  // Starts a run: srcFolder holds VIDEO_TS; the image is destPath/isoName
  // ("NO Name" when isoName is empty) with the volume name volName ("NO Name"
  // when empty). With followLinks the tool takes the files that symbolic
  // links in srcFolder point to (a staging folder of links). Waits for the
  // previous run's thread first.
  void makeDVDToISO(const QString& srcFolder, const QString& destPath, const QString& isoName,
                    const QString& volName, bool followLinks = false);
  // Ends a running tool (SIGTERM, SIGKILL if it lingers). Returns at once;
  // the reading thread reads the tool's output to its end and reports the
  // run's end once (an error: the tool did not succeed).
  void cancel();
  // True from makeDVDToISO() until the finish report has been sent.
  bool isRunning() const;
  // Waits until the run's finish report has been sent; false on time-out.
  bool waitUntilDone(int timeoutMs);
  // Keeps held alive until the run under way has sent its finish report (a
  // tool that reads through files this process holds open must find them
  // open until it ends), or lets it go at once when no run is under way.
  void holdUntilDone(std::shared_ptr<void> held);

  // The tool: mkisoPathOverride() when set, else bundleResourcePath("mkisofs").
  QString mkisoPath() const;
  // Runs another program in place of our mkisofs (tests); "" undoes it.
  void setMkisoPath(const QString& path);

  // The tool's arguments, exactly: "-volid" V, "-dvd-video", "-output"
  // D/N, F ("NO Name" for an empty V or N); with followLinks
  // "-follow-links" comes before F.
  static QStringList argumentsFor(const QString& srcFolder, const QString& destPath,
                                  const QString& isoName, const QString& volName,
                                  bool followLinks = false);
  // The progress a chunk of the tool's error output reports: the number at
  // the start of the text before the first "% done, estimate finish",
  // when 0 < number <= 100.
  static std::optional<float> progressInChunk(const QByteArray& chunk);

 private:
  struct Run;
  void sendProgress(float percent);
  void sendFinishWithError(const std::optional<BurnhollowError>& error);
  void checkProgress(std::shared_ptr<Run> run);
  void joinThread();

  struct Impl;
  std::unique_ptr<Impl> d;
};
