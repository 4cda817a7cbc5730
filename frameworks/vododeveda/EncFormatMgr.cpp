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

FormatItemPtr EncFormatMgr::formatItemForID(int id) const {
  QMutexLocker l(&lock_);
  for (const auto& item : items_)
    if (item->iD() == id) return item;
  return nullptr;
}

FormatItemPtr EncFormatMgr::formatItemForTitle(const QString& title) const {
  QMutexLocker l(&lock_);
  for (const auto& item : items_)
    if (item->title() == title) return item;
  return nullptr;
}

QList<FormatItemPtr> EncFormatMgr::formatItems() const {
  QMutexLocker l(&lock_);
  return items_;
}

void EncFormatMgr::registerFormatItem(const FormatItemPtr& item) {
  if (!item) return;
  QMutexLocker l(&lock_);
  for (auto& existing : items_) {
    if (existing->iD() == item->iD()) {
      existing = item;
      return;
    }
  }
  items_.append(item);
}
