#pragma once
// One `ffmpeg` child process of a conversion task.
//
// The child is started on the main thread with an argument list; its
// progress lines ("-progress pipe:1") and the tail of its messages are read
// there, and the two handlers are called there, never from inside a
// QProcess signal. Stopping, continuing, terminating and waiting for the
// child work from any thread through a pidfd, so a recycled process id is
// never signalled. The child is killed when this process ends, however it
// ends, so no ffmpeg outlives the application. For a DVD title a thread of
// the runner writes the title's bytes to the child's standard input, from a
// start offset, and closes it at the end; a child that leaves early simply
// ends the feeding. A read of the DVD may hang for minutes (a stalled share,
// a damaged disc): stopping never waits for it long, and a feeder still in
// such a read is left to end on its own.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class QProcess;

class TaskRunner : public std::enable_shared_from_this<TaskRunner> {
 public:
  struct Progress {
    double outTime = -1;  // seconds of output written; -1 unknown
    double speed = 0;     // ffmpeg's own speed figure (output seconds per second)
    bool end = false;     // the last progress block
  };
  struct Result {
    bool started = false;    // the program ran
    bool crashed = false;    // it ended by a signal
    int signal = 0;          // that signal's number (0 when not known)
    int exitCode = -1;       // its exit status when it ended normally
    QString startError;      // why it could not be started
    QString feedError;       // the DVD title could not be read to the end
    QByteArray errorTail;    // the last part of its standard error
    double lastOutTime = -1; // the last output time it reported
  };
  using ProgressHandler = std::function<void(const Progress&)>;
  using FinishedHandler = std::function<void(const Result&)>;

  static std::shared_ptr<TaskRunner> create();

  // Makes the child that `process` starts die with this process, however
  // this one ends (killed, crashed): the kernel kills it when the thread that
  // started it ends, so that thread must outlive the child (the main thread,
  // or a worker that waits for it). A descriptor `standardInput` >= 0
  // becomes the child's standard input. Takes the process's child modifier.
  static void endChildWithThisProcess(QProcess& process, int standardInput = -1);
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Main thread. Starts `program` with `arguments`; with a DVD title path the
  // child's standard input carries that title from `dvdOffset` on, otherwise
  // it reads nothing. `finished` is called exactly once, also when the
  // program could not be started.
  void start(const QString& program, const QStringList& arguments, const QString& dvdTitlePath,
             qint64 dvdOffset, ProgressHandler progress, FinishedHandler finished);

  // ---- any thread ----
  qint64 processId() const;
  bool stopChild();      // SIGSTOP
  bool continueChild();  // SIGCONT
  // SIGTERM (continuing a stopped child so it can act on it); SIGKILL after
  // graceMs when it is still there (timed on the main thread; 0: at once).
  void terminate(int graceMs);
  void kill();
  // True once the child has ended or when there never was one; waits at
  // most timeoutMs (negative: for ever).
  bool waitForExit(int timeoutMs);
  // Stops the feeding thread (after the child has gone) and joins it when it
  // has ended. One still in a read of the DVD is waited for briefly off the
  // main thread, not at all on it, and then left to end on its own when the
  // read returns; it writes nothing more to the child's input.
  void joinFeeder();
  // Why the DVD title could not be fed; what a feeder left in a read may
  // still find is not reported.
  QString feedError() const;

 private:
  TaskRunner();
  struct FeedState;
  static void feed(std::shared_ptr<FeedState> state, int fd, QString titlePath, qint64 offset);
  bool sendSignal(int sig);
  void readOutput();
  void readErrors();
  void finish(Result result);

  QProcess* process_ = nullptr;
  mutable std::mutex lock_;          // pidfd_, pid_, feeder_
  int pidfd_ = -1;
  qint64 pid_ = 0;
  std::atomic<bool> exited_{false};
  bool finishedCalled_ = false;      // main thread
  std::shared_ptr<FeedState> feed_;
  std::thread feeder_;
  ProgressHandler onProgress_;
  FinishedHandler onFinished_;
  QByteArray outBuffer_;             // an unfinished progress line
  QByteArray errorTail_;
  Progress current_;
  double lastOutTime_ = -1;
};
