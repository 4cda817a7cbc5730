// A helper program for the download library tests: it writes the library
// file the way the running application and the download engine do at the
// same time, so that a test can kill it at any moment.
//
//   download-testtool library-writer <workspace folder> <first number>
//       Prints "ready", then, until it is killed:
//       - on the main thread, through DataBaseManager: inserts a finished
//         download ("/library/file-<n>.mp4", n counting up from <first
//         number>) and prints "committed <id> <n>"; after every insert it
//         also rewrites the size of an earlier row with a number that only
//         grows and prints "updated <id> <size>";
//       - on a second thread, through its own connection like the engine:
//         adds a Downloading row under a new id and prints "downloading
//         <id> kept", or "downloading <id> passing" for every third row,
//         rewrites its progress a few times and removes the passing rows
//         again ("finished <id>").
//       A line is printed only once its transaction has committed.
//       Each writer lets go of the file for a moment (up to 2 ms) after each
//       of its transactions, as the application and the engine do between
//       the events that make them write.

#include <sqlite3.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "DataBaseManager.h"
#include "DownloadedItem.h"

namespace {

// One whole line per write: lines of the two threads never mix in the pipe.
void say(const QByteArray& text) {
  const QByteArray line = text + '\n';
  qsizetype done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(1, line.constData() + done, size_t(line.size() - done));
    if (n <= 0) return;
    done += n;
  }
}

// SQLite lets a connection that finds the file locked sleep and try again
// (1, 2, 5 ... 100 ms); one that wrote without a pause would take the lock
// back in the same instant it let go of it, and the other writer, asleep,
// would almost never find it free: one of the two would write nothing for
// seconds. A short pause after each transaction lets both write.
void breathe() {
  std::this_thread::sleep_for(
      std::chrono::microseconds(200 + QRandomGenerator::global()->bounded(1800)));
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint64 scalar(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  qint64 v = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
    v = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return v;
}

// The engine's side: its own connection, its own rows, ids shared with the
// library (the highest of both tables plus one, read inside the write).
void engineWriter(const QString& libraryPath) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(libraryPath).constData(), &db, SQLITE_OPEN_READWRITE,
                      nullptr) != SQLITE_OK) {
    say("engine-open-failed");
    return;
  }
  sqlite3_busy_timeout(db, 10000);
  exec(db, "PRAGMA journal_mode=WAL");
  QByteArray blob(4096, 'r');
  for (int round = 0;; ++round) {
    if (!exec(db, "BEGIN IMMEDIATE")) continue;
    const qint64 id = std::max(scalar(db, "SELECT MAX(DownloadID) FROM Downloaded"),
                               scalar(db, "SELECT MAX(DownloadID) FROM Downloading")) +
                      1;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO Downloading (DownloadID, PageURL, DownURL, Title, FilePath, "
        "ThumbnailPath, WebIconPath, ResumeData, Status, Size, DownloadSize, AddDate, "
        "Resolution, Cookie, URLType, SubtitlePath, OnlyAudio, GUID) "
        "VALUES(?,'https://page.example/','https://media.example/v.mp4','title',"
        "'/downloads/v.mp4','','',?,1,1000000,0,'2026-12-12 14:03:05 +0000',720,'',0,'',"
        "0,'guid')",
        -1, &s, nullptr);
    sqlite3_bind_int64(s, 1, id);
    sqlite3_bind_blob(s, 2, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    const bool inserted = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    if (!inserted || !exec(db, "COMMIT")) {
      exec(db, "ROLLBACK");
      breathe();
      continue;
    }
    const bool kept = round % 3 != 2;
    say("downloading " + QByteArray::number(id) + (kept ? " kept" : " passing"));
    breathe();
    for (int step = 1; step <= 3; ++step) {
      sqlite3_prepare_v2(db, "UPDATE Downloading SET DownloadSize = ? WHERE DownloadID = ?", -1, &s,
                         nullptr);
      sqlite3_bind_int64(s, 1, step * 1000);
      sqlite3_bind_int64(s, 2, id);
      sqlite3_step(s);
      sqlite3_finalize(s);
      breathe();
    }
    if (!kept) {
      sqlite3_prepare_v2(db, "DELETE FROM Downloading WHERE DownloadID = ?", -1, &s, nullptr);
      sqlite3_bind_int64(s, 1, id);
      if (sqlite3_step(s) == SQLITE_DONE) say("finished " + QByteArray::number(id));
      sqlite3_finalize(s);
      breathe();
    }
  }
}

int runLibraryWriter(const QStringList& a) {
  if (a.size() < 2) return 2;
  DataBaseManager& store = DataBaseManager::defaultManager();
  store.setWorkSpaceDirForTesting(a[0]);
  if (!store.loadDataBase()) {
    say("load-failed");
    return 3;
  }
  std::thread engine(engineWriter, store.libraryPath());
  engine.detach();
  say("ready");
  qint64 n = a[1].toLongLong();
  qint64 size = n * 1000;
  std::vector<std::pair<qint32, qint64>> rows;  // id, n
  for (;; ++n) {
    DownloadedItem item;
    item.setFilePath(QStringLiteral("/library/file-%1.mp4").arg(n));
    item.setPageURL(QStringLiteral("https://page.example/watch?v=%1").arg(n));
    item.setTime(60.5);
    item.setVideoSize(n);
    const qint32 id = store.insertDownloadedItem(item);
    if (id >= 0) say("committed " + QByteArray::number(id) + ' ' + QByteArray::number(n));
    breathe();
    if (id < 0) continue;
    rows.emplace_back(id, n);
    const auto& [earlierID, earlierN] =
        rows[QRandomGenerator::global()->bounded(qsizetype(rows.size()))];
    DownloadedItem earlier;
    earlier.setDownloadID(earlierID);
    earlier.setFilePath(QStringLiteral("/library/file-%1.mp4").arg(earlierN));
    earlier.setTime(60.5);
    earlier.setVideoSize(++size);
    if (store.updateDownloadedItem(earlier))
      say("updated " + QByteArray::number(earlier.downloadID()) + ' ' + QByteArray::number(size));
    breathe();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.value(0) == QLatin1String("library-writer")) return runLibraryWriter(args.mid(1));
  std::fprintf(stderr, "usage: download-testtool library-writer <workspace> <first number>\n");
  return 2;
}
