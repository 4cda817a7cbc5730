#pragma once
// A child program started with an argument list (never a shell) whose
// output the caller reads from pipes, on any one thread.
//
// The child is bound to the thread that starts it: it gets the death
// signal (PR_SET_PDEATHSIG, SIGKILL by default) when that thread ends, so
// start it from a thread that lives until the child has ended (e.g. the
// thread that reads and waits for it). A ChildProcess destroyed while its
// child runs kills the child and reaps it.
//
// The child is signalled and waited for through a pidfd made with it, not
// by its number: should anyone else reap it, the number may pass to another
// process, which nothing here then reaches.

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <csignal>

namespace platform {

class ChildProcess {
 public:
  struct Options {
    bool mergeErrorIntoOutput = false;  // standard error into the output pipe
    bool discardOutput = false;         // standard output to /dev/null (no output pipe)
    int deathSignal = SIGKILL;          // sent to the child when its starting thread ends
  };

  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts program (a path, or a name looked up in PATH) with the arguments;
  // standard input is /dev/null. False, with the reason in *error, when it
  // could not be started (no such program, not executable).
  bool start(const QString& program, const QStringList& arguments, const Options& options,
             QString* error = nullptr);
  bool start(const QString& program, const QStringList& arguments, QString* error = nullptr) {
    return start(program, arguments, Options(), error);
  }

  pid_t pid() const { return pid_; }

  enum class Channel { Output, Error };
  // Waits up to timeoutMs (negative: for ever) for bytes on the channel and
  // returns those available now. Empty on time-out and at the end; atEnd()
  // tells which.
  QByteArray read(Channel channel, int timeoutMs);
  bool atEnd(Channel channel) const;

  // Sends a signal to the child while it has not been reaped.
  bool signal(int sig);
  // Checks (without waiting) whether the child has ended; reaps it if so.
  bool hasEnded();
  // Waits up to timeoutMs (negative: for ever) for the child to end.
  bool waitForFinished(int timeoutMs);

  // After the end: exited by itself (exitStatus()) or killed (termSignal()).
  bool exitedNormally() const { return exited_; }
  int exitStatus() const { return exitStatus_; }
  int termSignal() const { return termSignal_; }

 private:
  void closePipes();
  void recordStatus(const siginfo_t& info);
  bool waitForEnd(bool block);

  pid_t pid_ = -1;
  int pidfd_ = -1;  // -1 on kernels without pidfds: then the number is used
  bool reaped_ = false;
  bool exited_ = false;
  int exitStatus_ = -1;
  int termSignal_ = 0;
  int outFd_ = -1;
  int errFd_ = -1;
  bool outEnd_ = true;
  bool errEnd_ = true;
};

}  // namespace platform
