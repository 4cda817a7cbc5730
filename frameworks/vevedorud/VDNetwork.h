#pragma once
// The engine's transfer threads: a few worker threads, each with its own
// QNetworkAccessManager, that run VDTransfers. Made, used and destroyed on
// the main thread; reports come back to the main thread.

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

#include "VDTransfer.h"

class QThread;

class VDNetwork {
 public:
  using Handle = quint64;
  using Callback = std::function<void(const VDTransferReport&)>;

  explicit VDNetwork(int threads = 4);
  ~VDNetwork();  // ends every transfer (the part files are closed) and the threads
  VDNetwork(const VDNetwork&) = delete;
  VDNetwork& operator=(const VDNetwork&) = delete;

  // Starts a transfer; its reports reach `callback` on the main thread (the
  // last one is Done, Failed or Stopped) unless it is forgotten first.
  Handle start(const VDTransferPlan& plan, Callback callback);
  // Asks the transfer to end; a Stopped report (or the report of what ended
  // it first) follows.
  void stop(Handle handle);
  // Stops the transfer and drops its reports.
  void forget(Handle handle);
  // Ends every transfer and waits until their files are closed.
  void stopAllAndWait();

 private:
  struct Worker;
  void deliver(Handle handle, const VDTransferReport& report);
  Worker* workerFor(Handle handle) const;

  int threadCount_;
  std::vector<std::unique_ptr<Worker>> workers_;
  QObject* mailbox_;
  QHash<Handle, Callback> callbacks_;
  QHash<Handle, Worker*> owners_;
  Handle next_ = 0;
};
