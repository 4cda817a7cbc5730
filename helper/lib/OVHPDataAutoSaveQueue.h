#pragma once
// The usage records' pending writes. Counter documents and text buffers wait
// here, at most one entry per file, until the autosave timer writes them all
// (dataAutoSave) or a product stops, the helper quits or the day changes
// (forceSaveAndRelease). So counting costs no disk access per event: a
// counter document is read from disk only for the first event of a file after
// a write pass, and each file is written once per pass however many events
// arrived.
//
// A write pass goes through the entries in the order they were queued:
// documents replace their file (atomically), text buffers are appended to
// theirs. The queue is emptied afterwards whether or not each write
// succeeded; a value that could not be written is lost (the client is never
// told). The queue writes what it holds when it is destroyed; the shared
// instance lives until the process ends.
//
// Made for the main thread; the list itself is guarded so that a forced save
// from elsewhere cannot tear it.

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

#include "OVHPFileToSave.h"

class OVHPDataAutoSaveQueue {
 public:
  static OVHPDataAutoSaveQueue& share();

  OVHPDataAutoSaveQueue();
  ~OVHPDataAutoSaveQueue();
  OVHPDataAutoSaveQueue(const OVHPDataAutoSaveQueue&) = delete;
  OVHPDataAutoSaveQueue& operator=(const OVHPDataAutoSaveQueue&) = delete;

  // Appends the entry unless one with the same file path is queued (then
  // nothing: that entry already holds the file's document or buffer).
  void enQueue(const std::shared_ptr<OVHPFileToSave>& entry);
  // The queued entry of that path, or nullptr.
  std::shared_ptr<OVHPFileToSave> isEnQueue(const QString& path) const;

  // Writes every entry and empties the queue (the autosave timer's work).
  void dataAutoSave();
  // The same, for a product's stop, the helper's exit and the day change.
  void forceSaveAndRelease();
  // When today's day of the month differs from date(): forceSaveAndRelease
  // and take the new day.
  void processDateChange();

  // The day of the month when the queue was made or last rolled over.
  int date() const;
  void setDate(int day);

  // The entries in queue order.
  QList<std::shared_ptr<OVHPFileToSave>> dataSaveList() const;
  // Files this queue has written since it was made (documents saved and
  // buffers appended successfully).
  qint64 filesWritten() const { return filesWritten_.load(); }

  // Today's day of the month, from the records' "yy.MM.dd" day stamp.
  static int currentDay();

 private:
  void writeAll(const char* reason);

  mutable std::mutex mutex_;
  QList<std::shared_ptr<OVHPFileToSave>> dataSaveList_;
  QHash<QString, std::shared_ptr<OVHPFileToSave>> byPath_;
  int date_ = 0;
  std::atomic<qint64> filesWritten_{0};
};
