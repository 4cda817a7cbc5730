#include "HelperApplication.h"

#include <QCoreApplication>
#include <QMutex>

#include "IM_Logger.h"
#include "MainThread.h"

namespace {
QMutex g_mutex;
std::function<void()> g_handler;

std::function<void()> handler() {
  QMutexLocker lock(&g_mutex);
  return g_handler;
}
}  // namespace

void HelperApplication::terminate() {
  if (!QCoreApplication::instance() || !handler()) {
    IM_Logger::share().info("terminate requested with nobody to decide it");
    return;
  }
  platform::MainThread::post([] {
    // Looked up again: the handler may have gone while the request waited.
    if (auto h = handler()) h();
  });
}

void HelperApplication::setTerminateHandler(std::function<void()> handler) {
  QMutexLocker lock(&g_mutex);
  g_handler = std::move(handler);
}
