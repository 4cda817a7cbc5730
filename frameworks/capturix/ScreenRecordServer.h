#pragma once
// The screen recorder. launchScreenRecordClient() lets the user pick the
// area (RecordAreaWindow), records it with the sound the machine plays, and
// shows a small control to stop (RecordControlWindow); the client hears of
// it through its ScreenRecordServerDelegate.
//
// How it records:
// - X11 session: ffmpeg's x11grab of the area, and the sound server's
//   monitor of the default output through ffmpeg's pulse input. ffmpeg is a
//   child process given an argument list.
// - Wayland session: the desktop's screen-cast portal lets the user pick the
//   screen and gives its PipeWire stream, recorded by GStreamer's
//   pipewiresrc (gst-launch-1.0, again a child with an argument list) with
//   the same monitor source; a machine without them gets a message that
//   says what to install.
// While recording, Matroska is written into a hidden file in the output
// folder (crash-safe: a killed recorder leaves a playable file); at the end
// it is remuxed by stream copy into an MP4 beside it, which claims its name
// without replacing any file; only then is the hidden file removed. The
// recorder locks that file from before the capture starts until it is gone
// (see RecordingFiles.h). Hidden files left by a crashed run, whose lock is
// free, are remuxed the same way at the next start
// (recoverAbandonedRecordings()).
//
// Main thread only, except setDelegate() and disConnection().

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <mutex>
#include <vector>

#include "CaptureLock.h"

class RecordAreaWindow;
class RecordControlWindow;
class ScreenCastPortal;
class ScreenRecordServerDelegate;

class ScreenRecordServer : public QObject {
 public:
  static ScreenRecordServer* sharedScreenRecordServer();

  // Not owned; nullptr forgets it.
  virtual void setDelegate(ScreenRecordServerDelegate* delegate);
  // Shows the area window; the recording starts once an area is chosen.
  virtual void launchScreenRecordClient();
  // Forgets the delegate: no further calls reach it.
  virtual void disConnection();

  enum class Session { X11, Wayland, None };
  static Session currentSession();

  // Starts recording `area` (screen pixels; empty: the whole screen) without
  // the area window. False, after the failure calls, when it cannot start.
  bool startRecording(const QRect& area);
  // Stops the capture and finishes the file (asynchronously).
  void stopRecording();
  // From the area window until the file is finished.
  bool isBusy() const { return state_ != State::Idle; }
  bool isCapturing() const { return state_ == State::Starting || state_ == State::Recording; }

  // Where recordings go; the XDG videos folder unless set.
  void setOutputFolder(const QString& folder) { outputFolder_ = folder; }
  QString outputFolder() const;
  void setRecordsSound(bool on) { recordsSound_ = on; }
  // The control and message windows; tests and tools turn them off.
  void setShowsWindows(bool on) { showsWindows_ = on; }
  // Time given to ffmpeg to finish its file after Stop before it is
  // terminated.
  void setStopTimeoutMs(int ms) { stopTimeoutMs_ = ms; }

  // Recordings a killed recorder left in the output folder (capture files
  // nobody writes any more: RecordingFiles::abandonedCaptures()) become MP4
  // files beside them, "Recovered Recording <time of the capture's last
  // write>.mp4" (kept as MKV when the remux fails). The folder is searched on
  // another thread and each file remuxed by an ffmpeg child, so the call
  // returns at once; the capture's lock is held until it is removed or
  // renamed, so that no other start (nor another call) recovers it too.
  // `recovered`, when given, gets each kept file on the main thread. The
  // program runs it when it starts; launchScreenRecordClient() runs it too.
  void recoverAbandonedRecordings(std::function<void(const QString& path)> recovered = nullptr);

  QString lastErrorMessage() const { return lastError_; }
  // The capturing child's process id, 0 when none runs.
  qint64 captureProcessId() const;
  // The sound source of the running (or last) recording, "" without sound.
  QString soundSource() const { return soundSource_; }

  // The gst-launch-1.0 arguments of a capture of PipeWire node `node` on the
  // remote `fd`, with the monitor source `monitor` ("" without sound), into
  // `output`. gst-launch reads its pipeline as text, so the file is named
  // there by its bare name: the child runs in the folder of `output`.
  static QStringList pipewireCaptureArguments(int fd, quint32 node, const QString& monitor,
                                              const QString& output);

  // The ffmpeg arguments of an X11 capture of `area` on `display` into
  // `output`, with the monitor source `monitor` ("" without sound).
  static QStringList captureArguments(const QString& display, const QRect& area,
                                      const QString& monitor, const QString& output);

  ~ScreenRecordServer() override;

 protected:
  ScreenRecordServer();

 private:
  enum class State { Idle, Choosing, Starting, Recording, Stopping, Finishing };
  // How the running capture is asked to finish its file.
  enum class StopBy { QuitKey, Interrupt };

  bool startX11(const QRect& area);
  bool startWayland();
  bool launchCapture(const QString& program, const QStringList& args, const QRect& area,
                     int inheritedFd = -1);
  void onPortalReady(int fd, quint32 node);
  void watchCaptureFile();
  void onCaptureOutput();
  void onCaptureFinished();
  void remux();
  void onRemuxFinished(int exitCode, QProcess::ExitStatus status);
  void keepCaptureAfterFailure(const QString& why);
  void fail(const QString& message);
  void endWithoutFile();
  void closeWindows();
  void recoverCaptures(const QString& folder, std::vector<CaptureLock> captures,
                       const std::function<void(const QString&)>& recovered);
  QString recordingStem() const;

  void notifyStarted();
  void notifyFailed();
  void notifyOver(const QString& path);
  void notifyStopped();
  ScreenRecordServerDelegate* delegate() const;

  mutable std::mutex delegateMutex_;
  ScreenRecordServerDelegate* delegate_ = nullptr;

  State state_ = State::Idle;
  QString outputFolder_;
  bool recordsSound_ = true;
  bool showsWindows_ = true;
  int stopTimeoutMs_ = 8000;
  bool stopRequested_ = false;
  QString lastError_;
  QString soundSource_;
  QString capturePath_;
  // The lock on the capture file, held from before the capture starts until
  // the file is removed or renamed.
  CaptureLock captureFile_;
  QString folder_;
  QProcess* capture_ = nullptr;
  QProcess* remux_ = nullptr;
  QByteArray progress_;
  QByteArray errorTail_;
  QTimer stopTimer_;
  StopBy stopBy_ = StopBy::QuitKey;
  // Capture programs that report no progress: the file is watched instead.
  QTimer fileWatch_;
  qint64 captureStartMs_ = 0;
  ScreenCastPortal* portal_ = nullptr;
  QPointer<RecordAreaWindow> areaWindow_;
  QPointer<RecordControlWindow> control_;
};
