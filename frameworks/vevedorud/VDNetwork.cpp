/*
 * Spreads transfers over a few threads and brings their reports back to the thread that made the
 * VDNetwork. start() posts the work to a worker, whose reports are queued to mailbox_, where
 * deliver() runs the callback. callbacks_, owners_ and workers_ have no lock, so the public
 * methods belong on that one thread; load is atomic because both sides change it.
 */
#include "VDNetwork.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QThread>
#include <atomic>

struct VDNetwork::Worker {
  QThread thread;
  QObject* context = nullptr;            // lives on `thread`
  QNetworkAccessManager* nam = nullptr;  // made on `thread`
  QHash<Handle, VDTransfer*> transfers;  // touched on `thread` only
  std::atomic<int> load{0};

  Worker() {
    thread.setObjectName(QStringLiteral("vevedorud-net"));
    context = new QObject;
    context->moveToThread(&thread);
    thread.start();
  }

  // Stops every transfer of this worker and frees the network manager; on
  // the worker's thread.
  void shutdown() {
    // stop() may report at once and take the transfer from the hash. Clearing the hash first
    // leaves the delete below as the only one.
    const auto all = transfers;
    transfers.clear();
    for (VDTransfer* t : all) {
      t->stop();
      delete t;
    }
    delete nam;
    nam = nullptr;
  }

  ~Worker() {
    QMetaObject::invokeMethod(
        context,
        [this] {
          shutdown();
          delete context;
          context = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }
};

VDNetwork::VDNetwork(int threads) : threadCount_(std::max(1, threads)), mailbox_(new QObject) {}

VDNetwork::~VDNetwork() {
  workers_.clear();  // every transfer ends and the threads stop
  delete mailbox_;   // reports still queued for it are dropped
}

VDNetwork::Handle VDNetwork::start(const VDTransferPlan& plan, Callback callback) {
  if (workers_.size() < size_t(threadCount_)) {
    // A new thread until there are enough; then the least busy one.
    bool idle = false;
    // With three threads allowed, loads of 1 and 0 reuse the idle worker, 1 and 1 add a third, and
    // 2, 1, 1 pick the second.
    for (const auto& w : workers_)
      if (w->load == 0) idle = true;
    if (!idle) workers_.push_back(std::make_unique<Worker>());
  }
  Worker* worker = workers_.front().get();
  for (const auto& w : workers_)
    if (w->load < worker->load) worker = w.get();
  const Handle handle = ++next_;
  callbacks_.insert(handle, std::move(callback));
  owners_.insert(handle, worker);
  ++worker->load;
  QObject* mailbox = mailbox_;
  auto sink = [this, mailbox, handle](const VDTransferReport& report) {
    QMetaObject::invokeMethod(
        mailbox, [this, handle, report] { deliver(handle, report); }, Qt::QueuedConnection);
  };
  QMetaObject::invokeMethod(
      worker->context,
      [worker, plan, sink, handle] {
        // Made here because a network manager must be used on the thread that created it.
        if (!worker->nam) worker->nam = new QNetworkAccessManager;
        auto* transfer = new VDTransfer(plan, [worker, sink, handle](const VDTransferReport& r) {
          sink(r);
          if (r.type != VDTransferReport::Progress) {
            // Over: the transfer goes once its own call stack is done.
            if (VDTransfer* t = worker->transfers.take(handle)) t->deleteLater();
            --worker->load;
          }
        });
        transfer->moveToThread(QThread::currentThread());
        // Inserted before start(), so that a final report made during it finds the transfer to
        // release.
        worker->transfers.insert(handle, transfer);
        transfer->start(worker->nam);
      },
      Qt::QueuedConnection);
  return handle;
}

VDNetwork::Worker* VDNetwork::workerFor(Handle handle) const { return owners_.value(handle); }

void VDNetwork::stop(Handle handle) {
  Worker* worker = workerFor(handle);
  if (!worker) return;
  QMetaObject::invokeMethod(
      worker->context,
      [worker, handle] {
        if (VDTransfer* t = worker->transfers.value(handle)) t->stop();
      },
      Qt::QueuedConnection);
}

void VDNetwork::forget(Handle handle) {
  // The callback goes first, so that reports already queued are dropped; the owner goes last,
  // because stop() looks the worker up through it.
  callbacks_.remove(handle);
  stop(handle);
  owners_.remove(handle);
}

void VDNetwork::stopAllAndWait() {
  for (const auto& w : workers_) {
    Worker* worker = w.get();
    QMetaObject::invokeMethod(
        worker->context,
        [worker] {
          const auto all = worker->transfers;
          for (VDTransfer* t : all) t->stop();
        },
        Qt::BlockingQueuedConnection);
  }
}

void VDNetwork::deliver(Handle handle, const VDTransferReport& report) {
  auto it = callbacks_.find(handle);
  if (it == callbacks_.end()) return;
  // Copied because the entry is erased before the call, and the callback may itself start or
  // forget transfers.
  Callback cb = *it;
  if (report.type != VDTransferReport::Progress) {
    callbacks_.erase(it);
    owners_.remove(handle);
  }
  cb(report);
}
