/*
 * Gets work onto the application object's thread through its event queue, or calls it directly
 * when no application object exists.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool MainThread::isMainThread() {
  if (QCoreApplication* app = QCoreApplication::instance())
    return QThread::currentThread() == app->thread();
  // On Linux the first thread's id equals the process id.
  return ::syscall(SYS_gettid) == ::getpid();
}

void MainThread::post(std::function<void()> fn) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainThread::run(std::function<void()> fn, bool waitUntilDone) {
  QCoreApplication* app = QCoreApplication::instance();
  // Blocking on a call queued to the caller's own thread would deadlock, hence the direct call.
  if (!app || isMainThread()) {
    fn();
    return;
  }
  QMetaObject::invokeMethod(app, std::move(fn),
                            waitUntilDone ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

}  // namespace platform
