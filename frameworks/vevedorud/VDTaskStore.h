#pragma once
// The engine's rows in the library file: one row of the "Downloading" table
// per unfinished task, written through the engine's own SQLite connection
// on its own thread (WAL journal, a busy time-out, bound parameters only).
// Writes queued together are committed in one transaction; a kill at any
// moment leaves the file as it was before or after a whole transaction.
//
// Made and called on the main thread. open(), load(), save() with a wait,
// and flush() wait for the store's thread; the other writes do not.

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct VDTaskRow {
  qint32 downloadID = 0;
  QString pageUrl;
  QString downUrl;
  QString title;
  QString filePath;
  QString thumbnailPath;
  QString webIconPath;
  QByteArray resumeData;
  int status = 0;
  qint64 size = 0;
  qint64 downloadSize = 0;
  QString addDate;
  int resolution = 0;
  QString cookie;
  int urlType = 0;
  QString subtitlePath;
  int onlyAudio = 0;
  QString guid;
};

class VDTaskStore {
 public:
  VDTaskStore();
  ~VDTaskStore();  // writes what is queued, then closes
  VDTaskStore(const VDTaskStore&) = delete;
  VDTaskStore& operator=(const VDTaskStore&) = delete;

  // Whether the file at `path` holds rows in its Downloading table: false
  // when there is no such file or table, true when there are rows or the
  // file cannot be read (the store's own opening then says why). Reads only,
  // with a connection of its own; any thread.
  static bool holdsRows(const QString& path);

  // Opens (or creates) the file: WAL, the tables when missing, the columns
  // added since older versions. False (logged, *error set) on failure.
  bool open(const QString& path, QString* error = nullptr);
  bool isOpen() const;
  QString path() const;

  // Every row, by id; nullopt when the table cannot be read.
  std::optional<QList<VDTaskRow>> load();

  // Writes the row (by GUID), giving it the next free download id when it
  // has none: the highest id of Downloading and Downloaded + 1, read in the
  // same write transaction. With wait, answers the row's id once committed
  // (-1 on failure); without, answers 0 and `done` (if any) gets the id on
  // the main thread later.
  qint32 save(const VDTaskRow& row, bool wait, std::function<void(qint32 id)> done = nullptr);
  // Writes the rows and removes the row of `removedGuid` in one transaction
  // (a playlist's page giving way to its entries); waits, and answers the
  // rows' ids (-1 for a failure).
  QList<qint32> replace(const QList<VDTaskRow>& rows, const QString& removedGuid);
  // Gives a row written without one (by an older version) its GUID; waits.
  bool assignGuid(qint32 downloadID, const QString& guid);
  // Status and sizes of an existing row.
  void saveProgress(const QString& guid, int status, qint64 size, qint64 downloadSize);
  void remove(const QString& guid);
  void removeById(qint32 downloadID);
  // Waits until everything queued is written.
  void flush();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
