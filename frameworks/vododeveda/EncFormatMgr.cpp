#include "EncFormatMgr.h"

#include "IM_Logger.h"

#include <QFileInfo>

#include <atomic>
#include <mutex>

namespace {
std::atomic<EncFormatMgr*> g_shared{nullptr};
std::once_flag g_once;
}  // namespace

EncFormatMgr::EncFormatMgr(const QString& formatFile, const QString& customFormatFile)
    : formatFile_(formatFile), customFormatFile_(customFormatFile) {
  loaded_ = QFileInfo(formatFile_).isReadable();
  if (!loaded_)
    IM_Logger::share().error(QStringLiteral("format catalogue not readable: %1").arg(formatFile_));
}

EncFormatMgr& EncFormatMgr::sharedManager(const QString& formatFile, const QString& customFormatFile) {
  std::call_once(g_once, [&] { g_shared = new EncFormatMgr(formatFile, customFormatFile); });
  return *g_shared.load();
}

EncFormatMgr* EncFormatMgr::sharedManager() { return g_shared.load(); }
