#include "UploadHandleTable.h"

#include <unordered_map>

#include "AuthNUploadObj.h"

struct UploadHandleTable::Impl {
  std::recursive_mutex mutex;
  std::unordered_map<int, CAuthNUploadObj*> objects;
  int lastHandle = 0;
};

UploadHandleTable::UploadHandleTable() : d(new Impl) {}

UploadHandleTable& UploadHandleTable::shared() {
  // Left alive at exit for the same reason as its contents.
  static UploadHandleTable* table = new UploadHandleTable;
  return *table;
}

int UploadHandleTable::add(CAuthNUploadObj* object) {
  std::lock_guard lock(d->mutex);
  // The script keeps handles as 32-bit integers; after the last positive one
  // count again from 1, skipping handles still in use.
  do {
    d->lastHandle = d->lastHandle == INT32_MAX ? 1 : d->lastHandle + 1;
  } while (d->objects.count(d->lastHandle));
  d->objects.emplace(d->lastHandle, object);
  return d->lastHandle;
}

void UploadHandleTable::remove(int handle) {
  std::lock_guard lock(d->mutex);
  d->objects.erase(handle);
}

void UploadHandleTable::deliver(int handle, int code, const char* text) {
  std::lock_guard lock(d->mutex);
  const auto it = d->objects.find(handle);
  if (it == d->objects.end()) return;
  it->second->UserCallBack(code, text);
}

std::recursive_mutex& UploadHandleTable::mutex() { return d->mutex; }
