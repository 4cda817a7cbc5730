#include "OVHPDataAutoSaveQueue.h"

#include "IM_Logger.h"
#include "OVHPComm.h"
#include "OVHPXMLHelper.h"

OVHPDataAutoSaveQueue& OVHPDataAutoSaveQueue::share() {
  // Made once, under the initialisation lock of the static; never freed.
  static OVHPDataAutoSaveQueue* queue = new OVHPDataAutoSaveQueue;
  return *queue;
}

OVHPDataAutoSaveQueue::OVHPDataAutoSaveQueue() : date_(currentDay()) {}

OVHPDataAutoSaveQueue::~OVHPDataAutoSaveQueue() { forceSaveAndRelease(); }

int OVHPDataAutoSaveQueue::currentDay() {
  const QString stamp = OVHPComm::setCurrentDateFormat(OVHPXMLHelper::dayStampFormat());
  return stamp.section(QLatin1Char('.'), 2, 2).toInt();
}

void OVHPDataAutoSaveQueue::enQueue(const std::shared_ptr<OVHPFileToSave>& entry) {
  if (!entry) return;
  std::lock_guard lock(mutex_);
  if (byPath_.contains(entry->filePath())) return;
  byPath_.insert(entry->filePath(), entry);
  dataSaveList_.append(entry);
}

std::shared_ptr<OVHPFileToSave> OVHPDataAutoSaveQueue::isEnQueue(const QString& path) const {
  std::lock_guard lock(mutex_);
  return byPath_.value(path);
}

void OVHPDataAutoSaveQueue::dataAutoSave() { writeAll("dataAutoSave"); }

void OVHPDataAutoSaveQueue::forceSaveAndRelease() { writeAll("forceSaveAndRelease"); }

void OVHPDataAutoSaveQueue::processDateChange() {
  const int today = currentDay();
  if (today == date()) return;
  forceSaveAndRelease();
  setDate(today);
}

int OVHPDataAutoSaveQueue::date() const {
  std::lock_guard lock(mutex_);
  return date_;
}

void OVHPDataAutoSaveQueue::setDate(int day) {
  std::lock_guard lock(mutex_);
  date_ = day;
}

QList<std::shared_ptr<OVHPFileToSave>> OVHPDataAutoSaveQueue::dataSaveList() const {
  std::lock_guard lock(mutex_);
  return dataSaveList_;
}

void OVHPDataAutoSaveQueue::writeAll(const char* reason) {
  QList<std::shared_ptr<OVHPFileToSave>> entries;
  {
    std::lock_guard lock(mutex_);
    entries.swap(dataSaveList_);
    byPath_.clear();
  }
  if (entries.isEmpty()) return;
  int failed = 0;
  for (const auto& entry : entries) {
    bool ok = false;
    if (entry->isXml()) {
      ok = OVHPComm::saveXMLFile(entry->filePath(), entry->xmlDoc());
    } else if (entry->txtData()) {
      ok = OVHPComm::saveDataToTxtFile(entry->filePath(), *entry->txtData());
    }
    if (ok)
      filesWritten_.fetch_add(1);
    else
      ++failed;
  }
  if (failed > 0)
    IM_Logger::share().error("%s: %d of %d usage files could not be written", reason, failed,
                             int(entries.size()));
}
