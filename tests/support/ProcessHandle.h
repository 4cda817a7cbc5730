#pragma once
// A process that is not this one's own unreaped child (a grandchild, a
// program found in /proc, the holder of a lock), held by a pidfd.
//
// A process number names whoever has it now: once the process ends and is
// reaped elsewhere (by init, when its parent died), the kernel hands the
// number to the next process or thread, possibly another test's. A signal
// sent through the handle reaches the process it was taken for, or nobody.

#include <sys/types.h>

#include <QByteArray>
#include <QtGlobal>
#include <functional>

class QProcess;

namespace testsupport {

class ProcessHandle {
 public:
  ProcessHandle() = default;
  // Holds the process that has number `pid` now. With `isIt`, the handle is
  // kept only when isIt(pid) holds once the process is held, so it is the
  // process the check saw (or one that has ended since, which no signal
  // reaches).
  explicit ProcessHandle(qint64 pid, const std::function<bool(qint64)>& isIt = nullptr);
  ~ProcessHandle();
  ProcessHandle(ProcessHandle&& other) noexcept;
  ProcessHandle& operator=(ProcessHandle&& other) noexcept;
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;
  // Takes over `fd`, a pidfd of the process `pid` (one handed over by the
  // process itself, say).
  static ProcessHandle adopt(int fd, qint64 pid);

  bool isValid() const { return fd_ >= 0; }
  qint64 pid() const { return pid_; }
  // False when the handle is empty or the process has ended.
  bool signal(int sig) const;
  // True once the process has ended (a zombie has ended), or for an empty
  // handle; waits at most timeoutMs.
  bool hasEnded(int timeoutMs = 0) const;
  // For a child of this process: true once it has ended and been reaped (by
  // whoever reaps it), false while it runs or waits as a zombie. Any other
  // process counts as reaped.
  bool hasBeenReaped() const;

 private:
  int fd_ = -1;
  qint64 pid_ = 0;
};

// Sends `sig` to a QProcess's child while it runs; false once it has ended.
// A bare ::kill(process.processId(), sig) on an ended one sends to number
// 0, which is this process's whole group: under CTest, every test.
bool signalChild(const QProcess& process, int sig);

// Field `field` (1-based, as in proc(5): 3 is the state, 4 the parent, 22
// the start time) of /proc/<pid>/stat; empty when there is no such process.
QByteArray procStatField(qint64 pid, int field);

// Starts a child of this process under the process number `wanted` that
// waits for signals (SIGTERM ends it); -1 (errno set) when that number
// cannot be had (taken, or no right to choose one).
pid_t startWaiterAt(pid_t wanted);

// As startWaiterAt, but the child blocks every signal that can be blocked:
// what is sent to it (SIGKILL and SIGSTOP aside) stays pending, for
// pendingSignals() to tell. SIGKILL ends it.
pid_t startSignalKeepingWaiterAt(pid_t wanted);

// The signals pending for a process (its own and its thread group's), one
// bit per signal: bit sig - 1. 0 when there is no such process.
quint64 pendingSignals(qint64 pid);

}  // namespace testsupport
