#include "DataBaseManager.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "IM_Logger.h"
#include "Paths.h"
#include "VDLibrarySchema.h"

namespace {

const char* const kInsert =
    "INSERT INTO Downloaded (DownloadID, PageURL, FilePath, ThumbnailPath, Time, Size, Status, "
    "Resolution, AddDate, CovertedPath, WebIconPath, SubtitlePath, PlaylistTitle ,PlaylistUID,"
    "PlaylistIndex) VALUES(?,?,?,?, ?,?,?,?, ?,?,?,?,?,?,?)";

const char* const kUpdate =
    "UPDATE Downloaded SET FilePath = ?,ThumbnailPath = ?, Time = ?,Size = ?,Status = "
    "?,Resolution = ?,CovertedPath = ? WHERE DownloadID = ?";

const char* const kDelete = "DELETE FROM Downloaded WHERE DownloadID = ?";
const char* const kLookup = "SELECT DownloadID FROM Downloaded WHERE FilePath = ? LIMIT 1";
const char* const kSelectAll = "SELECT * FROM Downloaded";


// How long a statement waits for the download engine's connection to let go
// of the file before it gives up.
constexpr int kBusyTimeoutMs = 10000;

IM_Logger& logger() { return IM_Logger::share(); }

// Only "converted" survives in the library; every other state is a
// passing one and comes back as normal.
int storedStatus(qint32 status) { return (status == 5 || status == 6) ? 5 : 0; }

// Whole seconds, truncated toward zero; a duration that is not a number or
// does not fit is stored as 0 rather than as an undefined value.
qint64 storedTime(double seconds) {
  if (!std::isfinite(seconds)) return 0;
  const double t = std::trunc(seconds);
  if (t >= 9.2e18 || t <= -9.2e18) return 0;
  return static_cast<qint64>(t);
}

QString columnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  if (!text) return QStringLiteral("");
  QString s = QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
  return s.isNull() ? QStringLiteral("") : s;
}

bool bindText(sqlite3_stmt* stmt, int index, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // A missing text is stored as the empty string, never as NULL.
  return sqlite3_bind_text(stmt, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                           SQLITE_TRANSIENT) == SQLITE_OK;
}

// Finalizes a statement when the scope ends.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() {
    if (stmt) sqlite3_finalize(stmt);
  }
};

bool execSilently(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

qint32 selectMax(sqlite3* db, const char* sql) {
  Statement s;
  if (sqlite3_prepare_v2(db, sql, -1, &s.stmt, nullptr) != SQLITE_OK) return 0;
  if (sqlite3_step(s.stmt) != SQLITE_ROW) return 0;
  if (sqlite3_column_type(s.stmt, 0) == SQLITE_NULL) return 0;
  const qint64 v = sqlite3_column_int64(s.stmt, 0);
  if (v < 0 || v > std::numeric_limits<qint32>::max()) return 0;
  return qint32(v);
}

}  // namespace

// ---- the add date's text ----
//
// The stored form is the date's standard description in UTC:
// "2026-12-12 14:03:05 +0000". Reading also takes what earlier writers left:
// an ISO form ("2026-12-12T14:03:05Z", with or without a zone), any zone
// offset ("+0100", "+01:00", "Z"), fractions of a
// second, and a date without a zone (then local time).
QString DataBaseManager::dateDescription(const QDateTime& date) {
  return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

QDateTime DataBaseManager::dateFromDescription(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})[ T](\d{1,2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?\s*)"
      R"((Z|UTC|GMT|[+-]\d{2}:?\d{2})?\s*$)"));
  const QRegularExpressionMatch m = re.match(text);
  if (!m.hasMatch()) {
    QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!iso.isValid()) iso = QDateTime::fromString(text.trimmed(), Qt::RFC2822Date);
    return iso;
  }
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  int ms = 0;
  if (!m.captured(7).isEmpty())
    ms = m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
  if (!date.isValid() || !time.isValid()) return {};
  const QString zone = m.captured(8);
  if (zone.isEmpty()) return QDateTime(date, time);
  int offset = 0;
  if (zone[0] == QLatin1Char('+') || zone[0] == QLatin1Char('-')) {
    QString digits = zone.mid(1);
    digits.remove(QLatin1Char(':'));
    const int hours = digits.left(2).toInt();
    const int minutes = digits.mid(2, 2).toInt();
    if (hours > 23 || minutes > 59) return {};
    offset = (hours * 3600 + minutes * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
  }
  return QDateTime(date, time, QTimeZone(offset)).toUTC();
}

struct DataBaseManager::Private {
  // Recursive: the data operations load the library themselves, and the
  // load reads the highest id through the public operations.
  std::recursive_mutex mutex;
  sqlite3* dataBase = nullptr;
  QString workSpaceOverride;
  QString strWorkSpaceDir;
  QString strThumbnailDir;
  QString strWebIconDir;
  qint32 maxDownloadID = 0;

  // Opens the connection with the settings both sides of the file rely on:
  // a busy time-out (the download engine writes the same file through its
  // own connection) and the write-ahead journal, so that neither side ever
  // sees half of the other's transaction and a killed process leaves a
  // consistent file.
  int open(const QString& path, bool create) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX;
    if (create) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
      if (db) {
        logger().error("==>>SQLite open failed %d : %s", rc, sqlite3_errmsg(db));
        sqlite3_close(db);
      } else {
        logger().error("==>>SQLite open failed %d : %s", rc, sqlite3_errstr(rc));
      }
      return rc;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Reading the schema tells a database from any other file; nothing is
    // written to a file that is not one.
    char* message = nullptr;
    const int check =
        sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &message);
    if (check != SQLITE_OK) {
      logger().error("==>>SQLite open failed %d : %s", check,
                     message ? message : sqlite3_errstr(check));
      sqlite3_free(message);
      sqlite3_close(db);
      return check;
    }
    if (!execSilently(db, "PRAGMA journal_mode=WAL"))
      logger().error("==>>SQLite journal_mode=WAL failed: %s", sqlite3_errmsg(db));
    // Finished downloads are rare and precious: every commit reaches the disk.
    execSilently(db, "PRAGMA synchronous=FULL");
    dataBase = db;
    return SQLITE_OK;
  }
};

DataBaseManager& DataBaseManager::defaultManager() {
  static DataBaseManager instance;
  return instance;
}

DataBaseManager::DataBaseManager() : d(new Private) {
  // A record changed outside the list (the one-step convert-after-download
  // move) is written back here.
  DownloadedItem::setRecordWriter(
      [](DownloadedItem& item) { DataBaseManager::defaultManager().updateDownloadedItem(item); });
}

DataBaseManager::~DataBaseManager() {
  DownloadedItem::setRecordWriter(nullptr);
  closeDataBase();
  delete d;
}

QString DataBaseManager::workSpaceDir() const {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->workSpaceOverride.isEmpty()) return d->workSpaceOverride;
  return platform::Paths::fromHomeRelative(
      QStringLiteral("Library/Application Support/%1/%2")
          .arg(QStringLiteral("Zadovizo"), QStringLiteral("Razodev")));
}

QString DataBaseManager::thumbnailDir() const {
  return workSpaceDir() + QStringLiteral("/Thumbnail");
}

QString DataBaseManager::webIconDir() const { return workSpaceDir() + QStringLiteral("/Favicon"); }

QString DataBaseManager::libraryPath() const {
  return workSpaceDir() + QStringLiteral("/Library.db");
}

bool DataBaseManager::loadDataBase() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (d->dataBase) return true;
  d->strWorkSpaceDir = workSpaceDir();
  d->strThumbnailDir = thumbnailDir();
  d->strWebIconDir = webIconDir();
  // Default permissions (the user's umask): the library's folders are the
  // user's own, not everyone's.
  for (const QString& dir : {d->strThumbnailDir, d->strWebIconDir}) {
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir))
      logger().error(QStringLiteral("==>>Cannot create the folder %1").arg(dir));
  }
  const QString path = libraryPath();
  if (QFileInfo::exists(path)) {
    if (d->open(path, false) != SQLITE_OK) return false;
    // A file another program started (the engine makes its own table
    // first) gets whatever table it lacks; existing tables are untouched.
    execSilently(d->dataBase, VDLibrarySchema::kCreateDownloaded);
    execSilently(d->dataBase, VDLibrarySchema::kCreateDownloading);
    addTableColumn();
    getMaxDownloadID();
    return true;
  }
  d->maxDownloadID = 0;
  return createDataBase(path);
}

bool DataBaseManager::createDataBase(const QString& path) {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (d->dataBase) closeDataBase();
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (d->open(path, true) != SQLITE_OK) {
    logger().error("==>>Create DB failed!");
    return false;
  }
  if (!execSilently(d->dataBase, VDLibrarySchema::kCreateDownloaded)) {
    logger().error("==>>CreateTableDownloaded Faild!");
    return false;
  }
  if (!execSilently(d->dataBase, VDLibrarySchema::kCreateDownloading)) {
    logger().error("==>>CreateTableDownloading Faild!");
    return false;
  }
  return true;
}

void DataBaseManager::addTableColumn() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase) return;
  for (std::size_t i = 0; i < VDLibrarySchema::kMigrationCount; ++i) {
    const VDLibrarySchema::Migration& m = VDLibrarySchema::kMigrations[i];
    if (execSilently(d->dataBase, m.probe)) continue;
    if (execSilently(d->dataBase, m.alter)) logger().info("==>>ADD COLUMN %s SUCCESS", m.column);
  }
}

qint32 DataBaseManager::getMaxDownloadID() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  d->maxDownloadID = std::max(maxDownloadingID(), maxDownloadedID());
  return d->maxDownloadID;
}

qint32 DataBaseManager::maxDownloadedID() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase && !loadDataBase()) return 0;
  return selectMax(d->dataBase, "SELECT MAX(DownloadID) FROM Downloaded");
}

qint32 DataBaseManager::maxDownloadingID() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase && !loadDataBase()) return 0;
  return selectMax(d->dataBase, "SELECT MAX(DownloadID) FROM Downloading");
}

qint32 DataBaseManager::insertDownloadedItem(DownloadedItem& item) {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase && !loadDataBase()) return -1;
  sqlite3* db = d->dataBase;
  const qint32 before = d->maxDownloadID;
  auto fail = [&] {
    execSilently(db, "ROLLBACK");
    d->maxDownloadID = before;
    return -1;
  };
  // The engine hands out ids for its Downloading rows through its own
  // connection: the highest id is read again inside the write transaction,
  // so the new id is above every id of either table.
  if (!execSilently(db, "BEGIN IMMEDIATE")) {
    logger().error("==>>insertDownloadedItem: sqlite3_step failed: %d", sqlite3_errcode(db));
    d->maxDownloadID = before;
    return -1;
  }
  const qint32 current = std::max({before, selectMax(db, "SELECT MAX(DownloadID) FROM Downloaded"),
                                   selectMax(db, "SELECT MAX(DownloadID) FROM Downloading")});
  if (current == std::numeric_limits<qint32>::max()) {
    logger().error("==>>insertDownloadedItem: sqlite3_step failed: %d", SQLITE_FULL);
    return fail();
  }
  d->maxDownloadID = current + 1;
  const qint32 newID = d->maxDownloadID;

  if (!item.addDate().isValid()) item.setAddDate(QDateTime::currentDateTime());

  Statement s;
  if (sqlite3_prepare_v2(db, kInsert, -1, &s.stmt, nullptr) != SQLITE_OK) {
    logger().error("==>>insertDownloadedItem: sqlite3_prepare failed");
    return fail();
  }
  bool bound = sqlite3_bind_int(s.stmt, 1, newID) == SQLITE_OK;
  bound = bound && bindText(s.stmt, 2, item.pageURL());
  bound = bound && bindText(s.stmt, 3, item.filePath());
  bound = bound && bindText(s.stmt, 4, item.thumbnailPath());
  bound = bound && sqlite3_bind_int64(s.stmt, 5, storedTime(item.time())) == SQLITE_OK;
  bound = bound && sqlite3_bind_int64(s.stmt, 6, item.videoSize()) == SQLITE_OK;
  bound = bound && sqlite3_bind_int(s.stmt, 7, storedStatus(item.status())) == SQLITE_OK;
  bound = bound && sqlite3_bind_int(s.stmt, 8, item.resolution()) == SQLITE_OK;
  bound = bound && bindText(s.stmt, 9, dateDescription(item.addDate()));
  bound = bound && bindText(s.stmt, 10, item.covertedFilePath());
  bound = bound && bindText(s.stmt, 11, item.webIconPath());
  bound = bound && bindText(s.stmt, 12, item.storedSubtitlePath());
  bound = bound && bindText(s.stmt, 13, item.playlistName());
  bound = bound && bindText(s.stmt, 14, item.playlistUId());
  bound = bound && sqlite3_bind_int(s.stmt, 15, item.playlistIndex()) == SQLITE_OK;
  if (!bound) {
    logger().error("==>>insertDownloadedItem: sqlite3_prepare failed");
    return fail();
  }
  const int rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_DONE) {
    logger().error("==>>insertDownloadedItem: sqlite3_step failed: %d", rc);
    return fail();
  }
  if (!execSilently(db, "COMMIT")) {
    logger().error("==>>insertDownloadedItem: sqlite3_step failed: %d", sqlite3_errcode(db));
    return fail();
  }
  item.setDownloadID(newID);
  return newID;
}

std::optional<QList<DownloadedItemPtr>> DataBaseManager::getAllDownloadedItems() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase && !loadDataBase()) return std::nullopt;
  Statement s;
  if (sqlite3_prepare_v2(d->dataBase, kSelectAll, -1, &s.stmt, nullptr) != SQLITE_OK) {
    logger().error("==>>getAllDownloadedItems: sqlite3_prepare failed.");
    return std::nullopt;
  }
  const int columns = sqlite3_column_count(s.stmt);
  auto text = [&](int c) { return c < columns ? columnText(s.stmt, c) : QStringLiteral(""); };
  auto int64 = [&](int c) { return c < columns ? sqlite3_column_int64(s.stmt, c) : qint64(0); };
  QList<DownloadedItemPtr> items;
  QStringList playlistLines;
  int rc;
  while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
    auto item = DownloadedItem::create();
    item->setDownloadID(qint32(int64(0)));
    item->setPageURL(text(1));
    item->setFilePath(text(2));
    item->setThumbnailPath(text(3));
    // Durations were once stored as 32-bit numbers: only the low half counts.
    item->setTime(double(qint32(quint32(quint64(int64(4)) & 0xffffffffu))));
    item->setVideoSize(int64(5));
    item->setStatus(storedStatus(qint32(int64(6))));
    item->setResolution(qint32(int64(7)));
    item->setAddDate(dateFromDescription(text(8)));
    item->setCovertedFilePath(text(9));
    item->setWebIconPath(text(10));
    item->setSubtitlePath(text(11));
    item->setPlaylistName(text(12));
    item->setPlaylistUId(text(13));
    item->setPlaylistIndex(qint32(int64(14)));
    if (!item->playlistName().isEmpty()) {
      playlistLines << QStringLiteral("===%1  %2").arg(item->playlistName(), item->playlistUId())
                    << QStringLiteral("===%1").arg(item->playlistUId());
    }
    items.append(std::move(item));
  }
  if (rc != SQLITE_DONE) logger().error("==>>getAllDownloadedItems: sqlite3_step failed: %d", rc);
  // The playlist rows, in one write: a line per row of a large library
  // would cost more than reading it.
  if (!playlistLines.isEmpty()) logger().debug(playlistLines.join(QLatin1Char('\n')));
  return items;
}

bool DataBaseManager::updateDownloadedItem(const DownloadedItem& item) {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  const qint32 id = item.downloadID();
  if (id < 0) {
    logger().error("downloadedItem downloadID is invalid: %d == NULL", id);
    return false;
  }
  if (!d->dataBase && !loadDataBase()) return false;
  Statement s;
  if (sqlite3_prepare_v2(d->dataBase, kUpdate, -1, &s.stmt, nullptr) != SQLITE_OK) {
    logger().error("updateDownloadedItem: sqlite3_prepare failed");
    return false;
  }
  bool bound = bindText(s.stmt, 1, item.filePath());
  bound = bound && bindText(s.stmt, 2, item.thumbnailPath());
  bound = bound && sqlite3_bind_int64(s.stmt, 3, storedTime(item.time())) == SQLITE_OK;
  bound = bound && sqlite3_bind_int64(s.stmt, 4, item.videoSize()) == SQLITE_OK;
  bound = bound && sqlite3_bind_int(s.stmt, 5, storedStatus(item.status())) == SQLITE_OK;
  bound = bound && sqlite3_bind_int(s.stmt, 6, item.resolution()) == SQLITE_OK;
  bound = bound && bindText(s.stmt, 7, item.covertedFilePath());
  bound = bound && sqlite3_bind_int(s.stmt, 8, id) == SQLITE_OK;
  if (!bound) {
    logger().error("updateDownloadedItem: sqlite3_prepare failed");
    return false;
  }
  const int rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_DONE) {
    logger().error("updateDownloadedItem: sqlite3_step failed: %d", rc);
    return false;
  }
  return true;
}

bool DataBaseManager::deleteDownloadedItem(const DownloadedItem& item) {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  const qint32 id = item.downloadID();
  if (id < 0) {
    logger().error("deleteDownloadedItem downloadID is invalid: %d == NULL", id);
    return false;
  }
  if (!d->dataBase && !loadDataBase()) return false;
  Statement s;
  if (sqlite3_prepare_v2(d->dataBase, kDelete, -1, &s.stmt, nullptr) != SQLITE_OK ||
      sqlite3_bind_int(s.stmt, 1, id) != SQLITE_OK) {
    logger().error("deleteDownloadedItem: sqlite3_prepare failed");
    return false;
  }
  const int rc = sqlite3_step(s.stmt);
  if (rc != SQLITE_DONE) {
    logger().error("deleteDownloadedItem: sqlite3_step failed: %d", rc);
    return false;
  }
  return true;
}

bool DataBaseManager::isTheFileInDataBase(const QString& path) {
  if (path.isNull()) return false;
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase && !loadDataBase()) return false;
  Statement s;
  if (sqlite3_prepare_v2(d->dataBase, kLookup, -1, &s.stmt, nullptr) != SQLITE_OK ||
      !bindText(s.stmt, 1, path))
    return false;
  return sqlite3_step(s.stmt) == SQLITE_ROW;
}

bool DataBaseManager::closeDataBase() {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  if (!d->dataBase) return true;
  const int rc = sqlite3_close(d->dataBase);
  if (rc != SQLITE_OK) {
    logger().error("==>>SQLite close failed: %d.", rc);
    return false;
  }
  d->dataBase = nullptr;
  return true;
}

void DataBaseManager::setWorkSpaceDirForTesting(const QString& dir) {
  std::lock_guard<std::recursive_mutex> lock(d->mutex);
  closeDataBase();
  d->workSpaceOverride = dir;
  d->maxDownloadID = 0;
}
