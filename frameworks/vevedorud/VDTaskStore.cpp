/*
 * Keeps the rows of unfinished downloads in SQLite through one connection that a single background
 * thread works with. Public methods post jobs to a queue; loop() takes whatever has gathered and
 * runBatch() commits it as one transaction. Calls that need an answer go through wait(), which
 * blocks on a future, while the others return once queued. Jobs run in posting order, so a removal
 * follows an earlier save. Until open() has succeeded, the methods that read or write rows return
 * without queueing anything.
 */
#include "VDTaskStore.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "IM_Logger.h"
#include "VDLibrarySchema.h"

namespace {

constexpr int kBusyTimeoutMs = 10000;


// The text is fetched before its length, so that the byte count is that of the UTF-8 form. SQL
// NULL gives a null QString.
QString textColumn(sqlite3_stmt* s, int i) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
  return p ? QString::fromUtf8(p, sqlite3_column_bytes(s, i)) : QString();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone before the statement is
// stepped. A null QString is stored as empty text, not as NULL.
void bindText(sqlite3_stmt* s, int i, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  sqlite3_bind_text(s, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// Owns one prepared statement and finalizes it on every way out of a scope. When preparing fails
// s_ stays null, which sqlite3_finalize() accepts, and ok() is false.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK;
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return ok_; }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool ok_ = false;
};

}  // namespace

struct VDTaskStore::Private {
  struct Job {
    // Can run twice, first in the batch and again alone when the batch's commit fails, so it must
    // overwrite its results and not add to them.
    std::function<bool(sqlite3*)> run;
    std::function<void(bool)> done;  // after the commit, on the store's thread
  };

  QString path;
  sqlite3* db = nullptr;
  std::thread thread;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool quit = false;
  bool busy = false;
  std::condition_variable idle;
  QObject* mailbox = nullptr;  // main thread: where answers of writes go

  // On quit the thread returns only once the queue is empty, so jobs already posted are still run.
  // The queue is swapped out under the lock and worked off without it, which lets post() go on
  // meanwhile.
  void loop() {
    for (;;) {
      std::deque<Job> batch;
      {
        std::unique_lock<std::mutex> l(lock);
        wake.wait(l, [this] { return quit || !jobs.empty(); });
        if (jobs.empty() && quit) return;
        batch.swap(jobs);
        busy = true;
      }
      runBatch(batch);
      {
        std::lock_guard<std::mutex> l(lock);
        busy = false;
      }
      idle.notify_all();
    }
  }

  void runBatch(std::deque<Job>& batch) {
    // The job of open() comes through here: it runs with no connection yet and outside a
    // transaction, as the change to WAL requires.
    if (!db) {
      for (Job& j : batch)
        if (j.done) j.done(j.run ? j.run(nullptr) : false);
      return;
    }
    // One transaction for the whole batch: one commit, and a kill leaves
    // all of it or none.
    std::vector<bool> results;
    results.reserve(batch.size());
    bool committed = false;
    // IMMEDIATE takes the write lock at the start, so no other connection can add a row between
    // nextId() reading the highest id and the INSERT that uses it.
    if (exec("BEGIN IMMEDIATE")) {
      for (Job& j : batch) results.push_back(j.run(db));
      committed = exec("COMMIT");
      // A COMMIT that fails can leave the transaction open, and the next BEGIN would then be
      // refused.
      if (!committed) exec("ROLLBACK");
    }
    if (!committed) {
      // Each job on its own, so that one failure does not lose the rest.
      results.assign(batch.size(), false);
      for (size_t i = 0; i < batch.size(); ++i) {
        const bool began = exec("BEGIN IMMEDIATE");
        results[i] = batch[i].run(db);
        if (began && !exec("COMMIT")) {
          exec("ROLLBACK");
          results[i] = false;
        }
      }
    }
    for (size_t i = 0; i < batch.size(); ++i)
      if (batch[i].done) batch[i].done(results[i]);
  }

  bool exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
      IM_Logger::share().error("vevedorud: sqlite \"%s\" failed: %s", sql, message ? message : "?");
      sqlite3_free(message);
      return false;
    }
    return true;
  }

  void post(Job job) {
    {
      std::lock_guard<std::mutex> l(lock);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  // Blocks until fn has answered on the store's thread; called from a job it would hang, the
  // thread waiting for itself. The promise is set in done, which is called once, because a second
  // set_value() after a repeated run would throw.
  template <typename T>
  T wait(const std::function<T(sqlite3*)>& fn) {
    auto promise = std::make_shared<std::promise<T>>();
    auto value = std::make_shared<T>();
    std::future<T> future = promise->get_future();
    post({[fn, value](sqlite3* db) {
            *value = fn(db);
            return true;
          },
          [promise, value](bool) { promise->set_value(*value); }});
    return future.get();
  }

  bool openOnThread(QString* error) {
    const QByteArray file = QFile::encodeName(path);
    // SQLite usually hands back a connection even when opening fails, so it is closed in that case
    // too. NOMUTEX relies on one thread using the connection at a time.
    if (sqlite3_open_v2(file.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      if (error) *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : "out of memory");
      sqlite3_close(db);
      db = nullptr;
      return false;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL: readers and the application's connection never wait for our
    // writes, and a commit is safe against a killed process without a sync.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    if (!exec(VDLibrarySchema::kCreateDownloaded) || !exec(VDLibrarySchema::kCreateDownloading)) {
      if (error) *error = QString::fromUtf8(sqlite3_errmsg(db));
      sqlite3_close(db);
      db = nullptr;
      return false;
    }
    for (std::size_t i = 0; i < VDLibrarySchema::kMigrationCount; ++i) {
      const VDLibrarySchema::Migration& m = VDLibrarySchema::kMigrations[i];
      // A probe that succeeds means the column is already there. A failing one is expected, so it
      // bypasses exec(), which would log it as an error.
      if (sqlite3_exec(db, m.probe, nullptr, nullptr, nullptr) == SQLITE_OK) continue;
      if (sqlite3_exec(db, m.alter, nullptr, nullptr, nullptr) == SQLITE_OK)
        IM_Logger::share().info("==>>ADD COLUMN %s SUCCESS", m.column);
    }
    return true;
  }

  // With 7 as the highest id in Downloading and 9 in Downloaded the answer is 10. Two empty tables
  // give NULL, read as 0, so the first id is 1. At 0x7fffffff no higher qint32 exists and the
  // answer is -1.
  static qint32 nextId(sqlite3* db) {
    Statement s(db,
                "SELECT MAX(m) FROM (SELECT MAX(DownloadID) AS m FROM Downloading UNION ALL "
                "SELECT MAX(DownloadID) FROM Downloaded)");
    if (!s.ok() || sqlite3_step(s.get()) != SQLITE_ROW) return -1;
    const qint64 max = sqlite3_column_int64(s.get(), 0);
    return max >= 0x7fffffff ? -1 : qint32(max + 1);
  }

  // The numbers must match both statements of saveRow(): ?17 is the key of the UPDATE and the GUID
  // column of the INSERT, which alone adds ?18 for the id.
  static void bindRow(sqlite3_stmt* s, const VDTaskRow& r) {
    bindText(s, 1, r.pageUrl);
    bindText(s, 2, r.downUrl);
    bindText(s, 3, r.title);
    bindText(s, 4, r.filePath);
    bindText(s, 5, r.thumbnailPath);
    bindText(s, 6, r.webIconPath);
    sqlite3_bind_blob(s, 7, r.resumeData.constData(), int(r.resumeData.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(s, 8, r.status);
    sqlite3_bind_int64(s, 9, r.size);
    sqlite3_bind_int64(s, 10, r.downloadSize);
    bindText(s, 11, r.addDate);
    sqlite3_bind_int(s, 12, r.resolution);
    bindText(s, 13, r.cookie);
    sqlite3_bind_int(s, 14, r.urlType);
    bindText(s, 15, r.subtitlePath);
    sqlite3_bind_int(s, 16, r.onlyAudio);
    bindText(s, 17, r.guid);
  }

  // The row's id, or -1.
  static qint32 saveRow(sqlite3* db, const VDTaskRow& r) {
    // Tries an UPDATE by GUID first and inserts only when no row matched, so saving a task again
    // does not add a second row.
    if (!db) return -1;
    {
      Statement s(
          db,
          "UPDATE Downloading SET PageURL=?1,DownURL=?2,Title=?3,FilePath=?4,ThumbnailPath=?5,"
          "WebIconPath=?6,ResumeData=?7,Status=?8,Size=?9,DownloadSize=?10,AddDate=?11,Resolution=?"
          "12,"
          "Cookie=?13,URLType=?14,SubtitlePath=?15,OnlyAudio=?16 WHERE GUID=?17");
      if (!s.ok()) return -1;
      bindRow(s.get(), r);
      if (sqlite3_step(s.get()) != SQLITE_DONE) {
        IM_Logger::share().error("vevedorud: saving a task failed: %s", sqlite3_errmsg(db));
        return -1;
      }
    }
    // sqlite3_changes() counts matched rows even when their values stay the same, so zero means
    // that the GUID is not there yet. An updated row keeps its stored id, whatever r.downloadID
    // says.
    if (sqlite3_changes(db) > 0) {
      Statement s(db, "SELECT DownloadID FROM Downloading WHERE GUID=?1");
      bindText(s.get(), 1, r.guid);
      return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW ? qint32(sqlite3_column_int(s.get(), 0))
                                                           : -1;
    }
    const qint32 id = r.downloadID > 0 ? r.downloadID : nextId(db);
    if (id <= 0) return -1;
    Statement s(db,
                "INSERT INTO Downloading "
                "(PageURL,DownURL,Title,FilePath,ThumbnailPath,WebIconPath,ResumeData,"
                "Status,Size,DownloadSize,AddDate,Resolution,Cookie,URLType,SubtitlePath,OnlyAudio,"
                "GUID,DownloadID) "
                "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)");
    if (!s.ok()) return -1;
    bindRow(s.get(), r);
    sqlite3_bind_int(s.get(), 18, id);
    const int rc = sqlite3_step(s.get());
    if (rc == SQLITE_CONSTRAINT && r.downloadID > 0) {
      // The id went to another row meanwhile: take a new one.
      VDTaskRow fresh = r;
      // With the id at 0 the condition above cannot hold again, so this calls itself at most once.
      fresh.downloadID = 0;
      return saveRow(db, fresh);
    }
    if (rc != SQLITE_DONE) {
      IM_Logger::share().error("vevedorud: adding a task failed: %s", sqlite3_errmsg(db));
      return -1;
    }
    return id;
  }
};

// The mailbox belongs to the constructing thread, so queued answers are delivered there. The
// thread starts last, when everything loop() uses exists.
VDTaskStore::VDTaskStore() : d(std::make_unique<Private>()) {
  d->mailbox = new QObject;
  d->thread = std::thread([this] { d->loop(); });
}

// The join lets the thread finish the queue; only then may the connection and the mailbox, which
// its jobs use, be released. Answers not yet delivered to the main thread are dropped with the
// mailbox.
VDTaskStore::~VDTaskStore() {
  {
    std::lock_guard<std::mutex> l(d->lock);
    d->quit = true;
  }
  d->wake.notify_all();
  d->thread.join();
  if (d->db) sqlite3_close(d->db);
  delete d->mailbox;
}

bool VDTaskStore::holdsRows(const QString& path) {
  if (!QFileInfo(path).isFile()) return false;
  sqlite3* db = nullptr;
  // Read-write without create: a WAL file may need its index made, and a
  // file removed meanwhile is not made again.
  if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return QFileInfo(path).isFile();
  }
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // No table: nothing to restore. A failed query: let the store look.
  int answer = 1;
  sqlite3_stmt* table = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                         "name='Downloading'",
                         -1, &table, nullptr) == SQLITE_OK &&
      sqlite3_step(table) == SQLITE_ROW)
    answer = sqlite3_column_int(table, 0);
  sqlite3_finalize(table);
  // Skipped when the table is missing, since the query could not be prepared then. If it fails,
  // answer stays positive and the result is true.
  if (answer > 0) {
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT EXISTS(SELECT 1 FROM Downloading)", -1, &rows, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(rows) == SQLITE_ROW)
      answer = sqlite3_column_int(rows, 0);
    sqlite3_finalize(rows);
  }
  sqlite3_close(db);
  return answer > 0;
}

bool VDTaskStore::open(const QString& path, QString* error) {
  // One store serves one file: opening the same path again succeeds, another path is refused.
  // After a failed open db is null, so a new try is possible.
  if (d->db) return d->path == path;
  d->path = path;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QString why;
  const bool ok = d->wait<bool>([this, &why](sqlite3*) { return d->openOnThread(&why); });
  if (!ok) {
    IM_Logger::share().error(
        QStringLiteral("vevedorud: the library %1 cannot be opened: %2").arg(path, why));
    if (error) *error = why;
  }
  return ok;
}

bool VDTaskStore::isOpen() const { return d->db != nullptr; }
QString VDTaskStore::path() const { return d->path; }

// An empty list means no rows, nullopt a failed read. A read that breaks off half way gives
// nullopt too, so a caller cannot take a partial list for the whole.
std::optional<QList<VDTaskRow>> VDTaskStore::load() {
  if (!d->db) return std::nullopt;
  return d->wait<std::optional<QList<VDTaskRow>>>(
      [](sqlite3* db) -> std::optional<QList<VDTaskRow>> {
        Statement s(db,
                    "SELECT "
                    "DownloadID,PageURL,DownURL,Title,FilePath,ThumbnailPath,WebIconPath,"
                    "ResumeData,Status,Size,"
                    "DownloadSize,AddDate,Resolution,Cookie,URLType,SubtitlePath,OnlyAudio,GUID "
                    "FROM Downloading "
                    "ORDER BY DownloadID");
        if (!s.ok()) {
          IM_Logger::share().error("vevedorud: reading the tasks failed: %s", sqlite3_errmsg(db));
          return std::nullopt;
        }
        QList<VDTaskRow> rows;
        int rc;
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
          sqlite3_stmt* st = s.get();
          VDTaskRow r;
          r.downloadID = sqlite3_column_int(st, 0);
          r.pageUrl = textColumn(st, 1);
          r.downUrl = textColumn(st, 2);
          r.title = textColumn(st, 3);
          r.filePath = textColumn(st, 4);
          r.thumbnailPath = textColumn(st, 5);
          r.webIconPath = textColumn(st, 6);
          if (const void* blob = sqlite3_column_blob(st, 7))
            r.resumeData = QByteArray(static_cast<const char*>(blob), sqlite3_column_bytes(st, 7));
          r.status = sqlite3_column_int(st, 8);
          r.size = sqlite3_column_int64(st, 9);
          r.downloadSize = sqlite3_column_int64(st, 10);
          r.addDate = textColumn(st, 11);
          r.resolution = sqlite3_column_int(st, 12);
          r.cookie = textColumn(st, 13);
          r.urlType = sqlite3_column_int(st, 14);
          r.subtitlePath = textColumn(st, 15);
          r.onlyAudio = sqlite3_column_int(st, 16);
          r.guid = textColumn(st, 17);
          rows << r;
        }
        if (rc != SQLITE_DONE) {
          IM_Logger::share().error("vevedorud: reading the tasks failed: %s", sqlite3_errmsg(db));
          return std::nullopt;
        }
        return rows;
      });
}

// New ids start at 1, so 0 can stand for queued and -1 for failed or not open. In the latter case
// done is not called.
qint32 VDTaskStore::save(const VDTaskRow& row, bool wait, std::function<void(qint32)> done) {
  if (!d->db) return -1;
  if (wait) return d->wait<qint32>([row](sqlite3* db) { return Private::saveRow(db, row); });
  auto id = std::make_shared<qint32>(-1);
  QObject* target = d->mailbox;
  d->post({[row, id](sqlite3* db) {
             *id = Private::saveRow(db, row);
             return *id > 0;
           },
           [done, id, target](bool) {
             if (!done) return;
             QMetaObject::invokeMethod(
                 target, [done, id] { done(*id); }, Qt::QueuedConnection);
           }});
  return 0;
}

QList<qint32> VDTaskStore::replace(const QList<VDTaskRow>& rows, const QString& removedGuid) {
  if (!d->db) return QList<qint32>(rows.size(), -1);
  return d->wait<QList<qint32>>([rows, removedGuid](sqlite3* db) {
    QList<qint32> ids;
    // Saving comes before the delete, so the removed row's id still counts: if it is 9 and the
    // highest, two new rows without ids get 10 and 11, as each INSERT is visible to the next
    // nextId().
    for (const VDTaskRow& r : rows) ids << Private::saveRow(db, r);
    if (!removedGuid.isEmpty()) {
      Statement s(db, "DELETE FROM Downloading WHERE GUID=?1");
      if (s.ok()) {
        bindText(s.get(), 1, removedGuid);
        sqlite3_step(s.get());
      }
    }
    return ids;
  });
}

bool VDTaskStore::assignGuid(qint32 downloadID, const QString& guid) {
  if (!d->db) return false;
  return d->wait<bool>([downloadID, guid](sqlite3* db) {
    // The condition protects a GUID that is already set, so the answer is false both for such a
    // row and for an unknown id.
    Statement s(db,
                "UPDATE Downloading SET GUID=?1 WHERE DownloadID=?2 AND (GUID IS NULL OR GUID='')");
    if (!s.ok()) return false;
    bindText(s.get(), 1, guid);
    sqlite3_bind_int(s.get(), 2, downloadID);
    return sqlite3_step(s.get()) == SQLITE_DONE && sqlite3_changes(db) == 1;
  });
}

// Changes an existing row only: an update queued after the row's removal matches nothing and
// cannot bring it back.
void VDTaskStore::saveProgress(const QString& guid, int status, qint64 size, qint64 downloadSize) {
  if (!d->db) return;
  d->post({[=](sqlite3* db) {
             Statement s(db,
                         "UPDATE Downloading SET Status=?1,Size=?2,DownloadSize=?3 WHERE GUID=?4");
             if (!s.ok()) return false;
             sqlite3_bind_int(s.get(), 1, status);
             sqlite3_bind_int64(s.get(), 2, size);
             sqlite3_bind_int64(s.get(), 3, downloadSize);
             bindText(s.get(), 4, guid);
             return sqlite3_step(s.get()) == SQLITE_DONE;
           },
           nullptr});
}

void VDTaskStore::remove(const QString& guid) {
  if (!d->db) return;
  d->post({[=](sqlite3* db) {
             Statement s(db, "DELETE FROM Downloading WHERE GUID=?1");
             if (!s.ok()) return false;
             bindText(s.get(), 1, guid);
             return sqlite3_step(s.get()) == SQLITE_DONE;
           },
           nullptr});
}

void VDTaskStore::removeById(qint32 downloadID) {
  if (!d->db) return;
  d->post({[=](sqlite3* db) {
             Statement s(db, "DELETE FROM Downloading WHERE DownloadID=?1");
             if (!s.ok()) return false;
             sqlite3_bind_int(s.get(), 1, downloadID);
             return sqlite3_step(s.get()) == SQLITE_DONE;
           },
           nullptr});
}

// The empty job is queued behind the earlier ones and answered after their transaction. Callbacks
// of earlier saves still wait for the main thread's event loop.
void VDTaskStore::flush() {
  if (!d->db) return;
  d->wait<bool>([](sqlite3*) { return true; });
}
