/*
 * Checks the download library, an SQLite file with the tables Downloaded and Downloading, from two
 * sides: through the one DataBaseManager of the process and through a raw second connection. The
 * fixture points that manager at a folder named after the running test. Old or unreadable files
 * are put there before the store first opens them, and what the store wrote is read back through
 * the store, with plain SQL, or both. Captured log lines prove steps that leave no other trace.
 * The last test lets a separate process write to the library and kills it over several rounds.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>
#include <QTimeZone>
#include <csignal>
#include <functional>
#include <thread>
#include <vector>

#include "DataBaseManager.h"
#include "DownloadedItem.h"
#include "IM_Logger.h"
#include "ProcessHandle.h"
#include "TestSupport.h"

namespace {

// A raw connection to the library file, as the engine or a checking tool
// would open it.
class RawDb {
 public:
  // Opens the file or creates it. On failure db_ stays null and ok() is false; the query methods
  // need a connection that opened.
  explicit RawDb(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails, so it is closed here before the
      // pointer is dropped.
      sqlite3_close(db_);
      db_ = nullptr;
    }
    // The store may hold a lock on the same file. With this limit a statement waits for up to ten
    // seconds instead of failing at once as busy.
    if (db_) sqlite3_busy_timeout(db_, 10000);
  }
  ~RawDb() {
    if (db_) sqlite3_close(db_);
  }
  bool ok() const { return db_ != nullptr; }
  bool exec(const QString& sql) {
    char* message = nullptr;
    // SQLite allocates the message for a failure and wants it back through sqlite3_free(), which
    // accepts null. lastError_ keeps the text of the last failed statement; a later success does
    // not clear it.
    const int rc = sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) lastError_ = QString::fromUtf8(message ? message : "");
    sqlite3_free(message);
    return rc == SQLITE_OK;
  }
  // Every row of a query as text, columns joined by "|" (NULL as "<null>").
  QStringList rows(const QString& sql) {
    QStringList out;
    sqlite3_stmt* s = nullptr;
    // A statement that does not compile gives the single row "<error>", so it cannot be mistaken
    // for a query that found nothing.
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
      return {"<error>"};
    while (sqlite3_step(s) == SQLITE_ROW) {
      QStringList cols;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        // Numbers come back as their text, 9 as "9". The pointer belongs to SQLite and is not
        // valid beyond the next step, so the text is copied at once.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        cols << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
      }
      out << cols.join(QLatin1Char('|'));
    }
    sqlite3_finalize(s);
    return out;
  }
  QString value(const QString& sql) { return rows(sql).value(0); }
  QString lastError() const { return lastError_; }

 private:
  sqlite3* db_ = nullptr;
  QString lastError_;
};

// Gives each test its own library folder and access to the shared store. Because the store
// outlives the tests, both its folder and the log path are reset after each one.
class DataBaseManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    workspace_ =
        testsupport::homeDir() + QStringLiteral("/library-") + QString::fromUtf8(info->name());
    QDir(workspace_).removeRecursively();
    store().setWorkSpaceDirForTesting(workspace_);
  }
  void TearDown() override {
    store().setWorkSpaceDirForTesting(QString());
    IM_Logger::share().setLogFilePath(QString());
  }
  static DataBaseManager& store() { return DataBaseManager::defaultManager(); }
  QString libraryPath() const { return workspace_ + QStringLiteral("/Library.db"); }

  // Log lines written while fn runs.
  QStringList logLinesOf(const std::function<void()>& fn) {
    // The log lies beside the library folder and not in it, so it can be written before that
    // folder exists. SetUp() does not clear it, hence the removal here.
    const QString logPath = workspace_ + QStringLiteral("-log.txt");
    QFile::remove(logPath);
    IM_Logger::share().setLogFilePath(logPath);
    fn();
    IM_Logger::share().setLogFilePath(QString());
    return QString::fromUtf8(testsupport::readFile(logPath))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

  QString workspace_;
};

DownloadedItemPtr sampleItem(const QString& path) {
  auto item = DownloadedItem::create();
  item->setFilePath(path);
  item->setPageURL(QStringLiteral("https://video.example/watch?v=1"));
  return item;
}

QStringList addedColumns(const QStringList& lines) {
  QStringList out;
  for (const QString& line : lines) {
    // Cuts off whatever the logger puts in front of the marker, so that lines compare equal from
    // there to their end; lines without the marker are skipped.
    const int at = line.indexOf(QStringLiteral("==>>ADD COLUMN "));
    if (at >= 0) out << line.mid(at);
  }
  return out;
}

}  // namespace

TEST_F(DataBaseManagerTest, OldLibraryGainsTheTenColumnsInOrderOnceAndKeepsItsRows) {
  ASSERT_TRUE(QDir().mkpath(workspace_));
  {
    RawDb old(libraryPath());
    ASSERT_TRUE(old.ok());
    ASSERT_TRUE(old.exec(
        "CREATE TABLE Downloaded(DownloadID int PRIMARY KEY,PageURL varchar,FilePath varchar,"
        "ThumbnailPath varchar,Time BIGINT,Size BIGINT,Status int,Resolution int,AddDate vachar "
        "NOT NULL,"
        "CovertedPath varchar)"));
    ASSERT_TRUE(
        old.exec("CREATE TABLE Downloading(DownloadID int PRIMARY KEY,PageURL varchar,DownURL "
                 "varchar,Title varchar,"
                 "FilePath varchar,ThumbnailPath varchar,WebIconPath varchar,ResumeData "
                 "BLOB,Status int,Size BIGINT,"
                 "DownloadSize BIGINT,AddDate varchar,Resolution int)"));
    ASSERT_TRUE(
        old.exec("INSERT INTO Downloaded "
                 "VALUES(4,'https://a.example/','/old/clip.mp4','/old/t.jpg',90,1234,5,480,"
                 "'2020-01-02 03:04:05 +0000','/old/clip.mp3')"));
    ASSERT_TRUE(old.exec("INSERT INTO Downloading (DownloadID, Title) VALUES(9,'running')"));
  }
  const QStringList first = logLinesOf([] { ASSERT_TRUE(store().loadDataBase()); });
  // SubtitlePath is listed twice because each table gains one. Downloading gets Cookie, URLType,
  // SubtitlePath, OnlyAudio and GUID; Downloaded gets WebIconPath, SubtitlePath and the three
  // playlist columns. That makes five for each, ten in all.
  EXPECT_EQ(
      addedColumns(first),
      (QStringList{"==>>ADD COLUMN Cookie SUCCESS", "==>>ADD COLUMN WebIconPath SUCCESS",
                   "==>>ADD COLUMN URLType SUCCESS", "==>>ADD COLUMN SubtitlePath SUCCESS",
                   "==>>ADD COLUMN SubtitlePath SUCCESS", "==>>ADD COLUMN OnlyAudio SUCCESS",
                   "==>>ADD COLUMN GUID SUCCESS", "==>>ADD COLUMN PlaylistTitle SUCCESS",
                   "==>>ADD COLUMN PlaylistUID SUCCESS", "==>>ADD COLUMN PlaylistIndex SUCCESS"}));
  // The highest id of either table was read.
  EXPECT_EQ(store().getMaxDownloadID(), 9);

  // The old row reads back whole, the new columns empty.
  auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 1);
  const DownloadedItem& old = *items->at(0);
  EXPECT_EQ(old.downloadID(), 4);
  EXPECT_EQ(old.filePath(), "/old/clip.mp4");
  EXPECT_EQ(old.covertedFilePath(), "/old/clip.mp3");
  EXPECT_EQ(old.status(), 5);
  EXPECT_EQ(old.addDate(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
  EXPECT_EQ(old.playlistName(), "");
  EXPECT_FALSE(old.playlistName().isNull());

  // A migrated PlaylistIndex (declared varchar) is written and read as a number.
  auto item = sampleItem("/new/in-list.mp4");
  item->setPlaylistIndex(12);
  EXPECT_EQ(store().insertDownloadedItem(*item), 10);
  // Closed so that the next load opens the file anew and has to find that no column is missing.
  ASSERT_TRUE(store().closeDataBase());

  const QStringList second = logLinesOf([] { ASSERT_TRUE(store().loadDataBase()); });
  EXPECT_TRUE(addedColumns(second).isEmpty()) << second.join('\n').toStdString();
  items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 2);
  EXPECT_EQ(items->at(1)->playlistIndex(), 12);
  ASSERT_TRUE(store().closeDataBase());

  RawDb check(libraryPath());
  EXPECT_EQ(
      check.rows("SELECT name FROM pragma_table_info('Downloading')").join(','),
      "DownloadID,PageURL,DownURL,Title,FilePath,ThumbnailPath,WebIconPath,ResumeData,Status,Size,"
      "DownloadSize,AddDate,Resolution,Cookie,URLType,SubtitlePath,OnlyAudio,GUID");
  EXPECT_EQ(
      check.rows("SELECT name FROM pragma_table_info('Downloaded')").join(','),
      "DownloadID,PageURL,FilePath,ThumbnailPath,Time,Size,Status,Resolution,AddDate,CovertedPath,"
      "WebIconPath,SubtitlePath,PlaylistTitle,PlaylistUID,PlaylistIndex");
  EXPECT_EQ(check.value("SELECT PlaylistIndex FROM Downloaded WHERE DownloadID = 10"), "12");
}

TEST_F(DataBaseManagerTest, NewLibraryHasBothTablesWalJournalAndPrivateFolders) {
  ASSERT_TRUE(store().loadDataBase());
  EXPECT_TRUE(QFileInfo::exists(libraryPath()));
  RawDb check(libraryPath());
  // The WAL mode is stored in the file itself, so a second connection sees what the store has set.
  EXPECT_EQ(check.value("PRAGMA journal_mode"), "wal");
  // sqlite_master keeps the text of the CREATE statement, so this comparison also fixes the
  // spelling of types and names. The type "vachar" still acts as text, since SQLite looks for CHAR
  // anywhere in a type name.
  EXPECT_EQ(
      check.value("SELECT sql FROM sqlite_master WHERE name = 'Downloaded'"),
      "CREATE TABLE Downloaded(DownloadID int PRIMARY KEY,PageURL varchar,FilePath varchar,"
      "ThumbnailPath varchar,Time BIGINT,Size BIGINT,Status int,Resolution int,AddDate vachar NOT "
      "NULL,CovertedPath varchar,WebIconPath varchar NULL,SubtitlePath varchar NULL,PlaylistTitle "
      "varchar NULL,PlaylistUID varchar NULL,PlaylistIndex int)");
  EXPECT_EQ(
      check.value("SELECT sql FROM sqlite_master WHERE name = 'Downloading'"),
      "CREATE TABLE Downloading(DownloadID int PRIMARY KEY,PageURL varchar,DownURL varchar,Title "
      "varchar,FilePath varchar,ThumbnailPath varchar,WebIconPath varchar,ResumeData BLOB,Status "
      "int,Size BIGINT,DownloadSize BIGINT,AddDate varchar,Resolution int,Cookie varchar "
      "NULL,URLType "
      "int,SubtitlePath varchar NULL,OnlyAudio int,GUID varchar)");
  // The folders follow the user's umask, like every other folder of theirs.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // umask() tells the old mask only by setting a new one, hence the two calls above. With a mask
  // of 022 the expected mode is 0777 & ~022 = 0755.
  for (const QString& dir : {store().thumbnailDir(), store().webIconDir()}) {
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0) << dir.toStdString();
    EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << dir.toStdString();
  }
  EXPECT_EQ(store().thumbnailDir(), workspace_ + "/Thumbnail");
  EXPECT_EQ(store().webIconDir(), workspace_ + "/Favicon");
}

TEST_F(DataBaseManagerTest, WorkspaceIsTheZadovizoFolderOfTheXdgDataFolder) {
  // Ends the fixture's override, so that the store derives its default folder. The test asks for
  // paths only and opens no library there.
  store().setWorkSpaceDirForTesting(QString());
  EXPECT_EQ(store().workSpaceDir(), qEnvironmentVariable("XDG_DATA_HOME") + "/Zadovizo/Razodev");
  EXPECT_EQ(store().libraryPath(),
            qEnvironmentVariable("XDG_DATA_HOME") + "/Zadovizo/Razodev/Library.db");
}

TEST_F(DataBaseManagerTest, IdsAreSharedWithTheDownloadingTable) {
  // Empty tables: the first id is 1.
  auto first = sampleItem("/a.mp4");
  EXPECT_EQ(store().insertDownloadedItem(*first), 1);
  EXPECT_EQ(first->downloadID(), 1);

  // Another connection (the engine) leaves 7 in Downloading, 3 in Downloaded.
  {
    RawDb engine(libraryPath());
    ASSERT_TRUE(engine.exec("INSERT INTO Downloaded (DownloadID, AddDate) VALUES(3, '')"));
    ASSERT_TRUE(engine.exec("INSERT INTO Downloading (DownloadID) VALUES(7)"));
  }
  auto next = sampleItem("/b.mp4");
  // The store itself gave out 1 last, so 8 can only come from looking at both tables again at the
  // insert: max(3, 7) + 1.
  EXPECT_EQ(store().insertDownloadedItem(*next), 8);
  EXPECT_EQ(next->downloadID(), 8);

  // Read at load as well.
  ASSERT_TRUE(store().closeDataBase());
  ASSERT_TRUE(store().loadDataBase());
  EXPECT_EQ(store().getMaxDownloadID(), 8);
  EXPECT_EQ(store().maxDownloadingID(), 7);
  EXPECT_EQ(store().maxDownloadedID(), 8);
}

TEST_F(DataBaseManagerTest, FailedInsertKeepsTheHighestId) {
  auto a = sampleItem("/a.mp4");
  ASSERT_EQ(store().insertDownloadedItem(*a), 1);
  {
    RawDb other(libraryPath());
    // The trigger makes the insert fail while it runs, so the store meets an error in a library
    // that is otherwise in order.
    ASSERT_TRUE(
        other.exec("CREATE TRIGGER refuse BEFORE INSERT ON Downloaded BEGIN SELECT RAISE(ABORT, "
                   "'refused'); END"));
  }
  QStringList lines;
  for (int i = 0; i < 3; ++i) {
    auto refused = sampleItem("/refused.mp4");
    refused->setDownloadID(-5);
    lines += logLinesOf([&] { EXPECT_EQ(store().insertDownloadedItem(*refused), -1); });
    EXPECT_EQ(refused->downloadID(), -5) << "a refused item got an id";
  }
  // 19 is SQLITE_CONSTRAINT, the code that RAISE(ABORT) gives; one such line is expected for each
  // of the three tries.
  EXPECT_TRUE(lines.filter("==>>insertDownloadedItem: sqlite3_step failed: 19").size() == 3)
      << lines.join('\n').toStdString();
  {
    RawDb other(libraryPath());
    ASSERT_TRUE(other.exec("DROP TRIGGER refuse"));
  }
  auto b = sampleItem("/b.mp4");
  // Three refused inserts have used up no ids: the next one is 1 + 1 = 2, not 5.
  EXPECT_EQ(store().insertDownloadedItem(*b), 2);
  EXPECT_FALSE(store().isTheFileInDataBase("/refused.mp4"));
}

TEST_F(DataBaseManagerTest, OnlyConvertedStatusIsKept) {
  // 5 and 6 are both stored as 5, every other status in the list as 0. The values 4 and 7 on
  // either side of that pair check its limits.
  const struct {
    qint32 status;
    int stored;
  } cases[] = {{0, 0}, {1, 0}, {2, 0}, {4, 0}, {5, 5}, {6, 5}, {7, 0}, {-1, 0}};
  QHash<qint32, qint32> expected;
  for (const auto& c : cases) {
    auto item = sampleItem(QStringLiteral("/status-%1.mp4").arg(c.status));
    item->setStatus(c.status);
    const qint32 id = store().insertDownloadedItem(*item);
    ASSERT_GT(id, 0);
    expected.insert(id, c.stored);
  }
  {
    RawDb raw(libraryPath());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_EQ(
          raw.value(
              QStringLiteral("SELECT Status FROM Downloaded WHERE DownloadID = %1").arg(it.key())),
          QString::number(it.value()));
    // Whatever an older writer stored, reading applies the same rule.
    ASSERT_TRUE(raw.exec("UPDATE Downloaded SET Status = 6 WHERE DownloadID = 1"));
    // Row 1 comes from the first case and was stored as 0. With the raw 6 now in the file it must
    // read as 5.
    expected[1] = 5;
  }
  const auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  for (const DownloadedItemPtr& item : *items)
    EXPECT_EQ(item->status(), expected.value(item->downloadID())) << item->filePath().toStdString();

  // An update stores the same way.
  DownloadedItem& first = *items->at(2);  // stored and read as 0
  first.setStatus(6);
  ASSERT_TRUE(store().updateDownloadedItem(first));
  RawDb raw(libraryPath());
  EXPECT_EQ(raw.value(QStringLiteral("SELECT Status FROM Downloaded WHERE DownloadID = %1")
                          .arg(first.downloadID())),
            "5");
}

TEST_F(DataBaseManagerTest, EveryColumnRoundTripsAndUpdateRewritesOnlyTheChangeableOnes) {
  const QDateTime added(QDate(2026, 12, 12), QTime(14, 3, 5), QTimeZone::utc());
  auto item = DownloadedItem::create();
  // Quotes, a semicolon and a whole statement: the text has to come back unchanged. Pasted into
  // the SQL it would end the string early.
  item->setPageURL(
      QStringLiteral("https://vidéo.example/watch?v=ü&list=1'\"; DROP TABLE Downloaded;--"));
  item->setFilePath(QStringLiteral("/home/u/Vidéos/clip \"one\" 'x' %d.mp4"));
  item->setThumbnailPath(QStringLiteral("/t/1.jpg"));
  item->setTime(3725.97);  // stored as whole seconds
  // Larger than 2^32 = 4294967296, so a size cut to 32 bits anywhere on the way would show.
  item->setVideoSize(Q_INT64_C(5000000123));
  item->setStatus(5);
  item->setResolution(1080);
  item->setAddDate(added);
  item->setCovertedFilePath(QStringLiteral("/c/clip.mp3"));
  item->setWebIconPath(QStringLiteral("/f/site.png"));
  item->setSubtitlePath(QStringLiteral("/s/clip.en.srt"));
  item->setPlaylistName(QStringLiteral("Trip 日本"));
  item->setPlaylistUId(QStringLiteral("PL-123"));
  item->setPlaylistIndex(7);
  const qint32 id = store().insertDownloadedItem(*item);
  ASSERT_EQ(id, 1);

  RawDb raw(libraryPath());
  EXPECT_EQ(raw.value("SELECT AddDate FROM Downloaded"), "2026-12-12 14:03:05 +0000");
  // Cut off, not rounded, which would give 3726. The typeof() check matters because an SQLite
  // integer column would keep 3725.97 as a real number.
  EXPECT_EQ(raw.value("SELECT Time || '|' || typeof(Time) FROM Downloaded"), "3725|integer");

  // Takes columns an update may change as arguments and compares the others with what was first
  // inserted, so the same check serves before and after the update. Status is the exception: it
  // may change too, but is 5 both times.
  auto check = [&](const DownloadedItem& got, const QString& filePath, const QString& thumb,
                   qint64 size, qint32 resolution, const QString& converted, double time) {
    EXPECT_EQ(got.downloadID(), id);
    EXPECT_EQ(got.pageURL(), item->pageURL());
    EXPECT_EQ(got.filePath(), filePath);
    EXPECT_EQ(got.thumbnailPath(), thumb);
    EXPECT_EQ(got.time(), time);
    EXPECT_EQ(got.videoSize(), size);
    EXPECT_EQ(got.status(), 5);
    EXPECT_EQ(got.resolution(), resolution);
    EXPECT_EQ(got.addDate(), added);
    EXPECT_EQ(got.covertedFilePath(), converted);
    EXPECT_EQ(got.webIconPath(), "/f/site.png");
    EXPECT_EQ(got.storedSubtitlePath(), "/s/clip.en.srt");
    EXPECT_EQ(got.playlistName(), "Trip 日本");
    EXPECT_EQ(got.playlistUId(), "PL-123");
    EXPECT_EQ(got.playlistIndex(), 7);
  };
  auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items && items->size() == 1);
  check(*items->at(0), item->filePath(), "/t/1.jpg", Q_INT64_C(5000000123), 1080, "/c/clip.mp3",
        3725);

  // Update: path, thumbnail, time, size, status, resolution and converted
  // path change; page, date, icon, subtitle and playlist stay.
  DownloadedItem& changed = *items->at(0);
  changed.setFilePath(QStringLiteral("/moved/clip.mp4"));
  changed.setThumbnailPath(QStringLiteral("/t/2.jpg"));
  changed.setTime(10.9);
  changed.setVideoSize(99);
  changed.setResolution(480);
  changed.setCovertedFilePath(QString());
  // These two differ from the stored row only in memory. The check below expects the old values,
  // which shows that the update leaves their columns alone.
  changed.setPageURL(QStringLiteral("https://elsewhere.example/"));
  changed.setPlaylistName(QStringLiteral("Other"));
  ASSERT_TRUE(store().updateDownloadedItem(changed));
  changed.setPageURL(item->pageURL());
  changed.setPlaylistName(item->playlistName());
  items = store().getAllDownloadedItems();
  ASSERT_TRUE(items && items->size() == 1);
  check(*items->at(0), "/moved/clip.mp4", "/t/2.jpg", 99, 480, "", 10);
  EXPECT_EQ(raw.value("SELECT typeof(CovertedPath) FROM Downloaded"), "text");  // "" not NULL

  // Delete, and ids below zero are refused by both.
  EXPECT_TRUE(store().isTheFileInDataBase("/moved/clip.mp4"));
  DownloadedItem invalid;
  invalid.setDownloadID(-1);
  const QStringList lines = logLinesOf([&] {
    EXPECT_FALSE(store().updateDownloadedItem(invalid));
    EXPECT_FALSE(store().deleteDownloadedItem(invalid));
  });
  // The filter respects case, so "downloadedItem" does not match the other message, where
  // "deleteDownloadedItem" has a capital D. Each text is therefore counted once.
  EXPECT_EQ(lines.filter("downloadedItem downloadID is invalid: -1 == NULL").size(), 1);
  EXPECT_EQ(lines.filter("deleteDownloadedItem downloadID is invalid: -1 == NULL").size(), 1);
  ASSERT_TRUE(store().deleteDownloadedItem(*items->at(0)));
  EXPECT_FALSE(store().isTheFileInDataBase("/moved/clip.mp4"));
  items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  EXPECT_TRUE(items->isEmpty());
}

TEST_F(DataBaseManagerTest, AnItemWithoutAddDateGetsTheCurrentOne) {
  auto item = sampleItem("/now.mp4");
  // The date is stored in whole seconds: an insert at 12:00:05.7 reads back as 12:00:05.0, earlier
  // than a start time taken just before it. One second of slack covers that.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  ASSERT_GT(store().insertDownloadedItem(*item), 0);
  EXPECT_TRUE(item->addDate().isValid());
  const auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items && items->size() == 1);
  const QDateTime stored = items->at(0)->addDate();
  EXPECT_GE(stored, before);
  EXPECT_LE(stored, QDateTime::currentDateTimeUtc().addSecs(1));
}

TEST_F(DataBaseManagerTest, AddDateTextsAreReadBack) {
  const QDateTime utc(QDate(2026, 12, 12), QTime(14, 3, 5), QTimeZone::utc());
  // The zoned texts name one instant: 15:03:05 less one hour and 09:33:05 plus four and a half
  // hours are both 14:03:05 UTC. Without a zone the text counts as local time. Empty, wordy and
  // impossible dates, such as month 13, must give an invalid date.
  const struct {
    const char* text;
    QDateTime expected;
  } cases[] = {
      {"2026-12-12 14:03:05 +0000", utc},
      {"2026-12-12 15:03:05 +0100", utc},
      {"2026-12-12 09:33:05 -04:30", utc},
      {"2026-12-12T14:03:05Z", utc},
      {"2026-12-12T14:03:05.250Z", utc.addMSecs(250)},
      {"2026-12-12 14:03:05", QDateTime(QDate(2026, 12, 12), QTime(14, 3, 5))},  // local
      {"", QDateTime()},
      {"yesterday-ish", QDateTime()},
      {"2026-13-40 14:03:05 +0000", QDateTime()},
  };
  for (const auto& c : cases) {
    const QDateTime got = DataBaseManager::dateFromDescription(QString::fromUtf8(c.text));
    EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
    if (c.expected.isValid()) {
      EXPECT_EQ(got, c.expected) << c.text;
    }
  }
  // What is written is read back to the second, whatever the date's zone.
  const QDateTime local(QDate(2025, 7, 1), QTime(10, 30, 0));
  EXPECT_EQ(DataBaseManager::dateFromDescription(DataBaseManager::dateDescription(local)), local);
  EXPECT_EQ(DataBaseManager::dateDescription(utc.toOffsetFromUtc(3600)),
            "2026-12-12 14:03:05 +0000");
}

TEST_F(DataBaseManagerTest, NullTextColumnsReadBackAsEmptyStrings) {
  ASSERT_TRUE(store().loadDataBase());
  {
    RawDb raw(libraryPath());
    ASSERT_TRUE(raw.exec("INSERT INTO Downloaded (DownloadID, AddDate) VALUES(2, 'not a date')"));
  }
  const auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items && items->size() == 1);
  const DownloadedItem& item = *items->at(0);
  for (const QString& text :
       {item.pageURL(), item.filePath(), item.thumbnailPath(), item.covertedFilePath(),
        item.webIconPath(), item.storedSubtitlePath(), item.playlistName(), item.playlistUId()}) {
    // isEmpty() is true for a null QString as well, so the second check is what tells NULL turned
    // into "" from NULL passed on.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_FALSE(text.isNull());
  }
  EXPECT_EQ(item.time(), 0);
  EXPECT_EQ(item.videoSize(), 0);
  EXPECT_EQ(item.playlistIndex(), 0);
  EXPECT_FALSE(item.addDate().isValid());
}

TEST_F(DataBaseManagerTest, LookupTakesThePathAsAValue) {
  // Each name holds a character with a meaning in SQL. In a LIKE comparison "/v/a%b.mp4" would
  // find the stored "/v/a_b.mp4"; in a query with pasted quotes one of the OR texts below would be
  // true for every row.
  const QStringList stored = {"/v/say \"hi\".mp4", "/v/it's.mp4", "/v/100%.mp4", "/v/a_b.mp4"};
  for (const QString& path : stored) ASSERT_GT(store().insertDownloadedItem(*sampleItem(path)), 0);
  for (const QString& path : stored)
    EXPECT_TRUE(store().isTheFileInDataBase(path)) << path.toStdString();
  // Exact comparison: no pattern, no case folding, no injection.
  for (const QString& path : {QStringLiteral("/v/say \"HI\".mp4"), QStringLiteral("/v/a%b.mp4"),
                              QStringLiteral("/v/axb.mp4"), QStringLiteral("\" OR \"\"=\""),
                              QStringLiteral("' OR ''='"), QStringLiteral("")})
    EXPECT_FALSE(store().isTheFileInDataBase(path)) << path.toStdString();
  EXPECT_FALSE(store().isTheFileInDataBase(QString()));
}

TEST_F(DataBaseManagerTest, AnythingThatIsNotADatabaseIsLeftAlone) {
  ASSERT_TRUE(QDir().mkpath(workspace_));
  const QByteArray junk = "this is the user's text, not a database\n";
  ASSERT_TRUE(testsupport::writeFile(libraryPath(), junk));
  const QStringList lines = logLinesOf([] { EXPECT_FALSE(store().loadDataBase()); });
  EXPECT_FALSE(lines.filter("==>>SQLite open failed").isEmpty()) << lines.join('\n').toStdString();
  auto item = sampleItem("/x.mp4");
  // A library that did not open shows in the results: -1 for the insert and no value for the list,
  // which differs from the empty list of a readable library.
  EXPECT_EQ(store().insertDownloadedItem(*item), -1);
  EXPECT_FALSE(store().getAllDownloadedItems().has_value());
  EXPECT_EQ(testsupport::readFile(libraryPath()), junk);
}

TEST_F(DataBaseManagerTest, ALibraryTheEngineStartedGainsTheDownloadedTable) {
  ASSERT_TRUE(QDir().mkpath(workspace_));
  {
    RawDb engine(libraryPath());
    ASSERT_TRUE(engine.exec(
        "CREATE TABLE IF NOT EXISTS Downloading(DownloadID int PRIMARY KEY,PageURL varchar,DownURL "
        "varchar,Title varchar,FilePath varchar,ThumbnailPath varchar,WebIconPath "
        "varchar,ResumeData "
        "BLOB,Status int,Size BIGINT,DownloadSize BIGINT,AddDate varchar,Resolution int,Cookie "
        "varchar "
        "NULL,URLType int,SubtitlePath varchar NULL,OnlyAudio int,GUID varchar)"));
    ASSERT_TRUE(engine.exec("INSERT INTO Downloading (DownloadID) VALUES(4)"));
  }
  auto item = sampleItem("/first.mp4");
  // The insert needs Downloaded, which the file did not have, so the store must have created it by
  // now. The id follows the engine's row: 4 + 1 = 5.
  EXPECT_EQ(store().insertDownloadedItem(*item), 5);
}

TEST_F(DataBaseManagerTest, ThreadsMayUseTheStoreAtTheSameTime) {
  constexpr int kThreads = 4;
  constexpr int kEach = 40;
  std::vector<std::thread> threads;
  // One list per thread, all made before the first thread starts: no thread touches another's
  // list, and the outer vector is not resized while they run.
  std::vector<std::vector<qint32>> ids(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it; ids may be taken by reference because the
    // threads are joined before it goes away.
    threads.emplace_back([t, &ids] {
      for (int i = 0; i < kEach; ++i) {
        DownloadedItem item;
        item.setFilePath(QStringLiteral("/t%1/%2.mp4").arg(t).arg(i));
        ids[t].push_back(DataBaseManager::defaultManager().insertDownloadedItem(item));
        DataBaseManager::defaultManager().isTheFileInDataBase(item.filePath());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  QSet<qint32> all;
  for (const auto& list : ids)
    for (qint32 id : list) {
      EXPECT_GT(id, 0);
      all.insert(id);
    }
  // A set drops duplicates, so an id given twice would leave fewer than 4 * 40 = 160.
  EXPECT_EQ(all.size(), kThreads * kEach);
  const auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  EXPECT_EQ(items->size(), kThreads * kEach);
}

TEST_F(DataBaseManagerTest, TheOneStepMoveIsWrittenBackThroughTheStore) {
  auto item = sampleItem("/one/step.mp4");
  ASSERT_EQ(store().insertDownloadedItem(*item), 1);
  // Changed in memory after the insert. Nothing below calls updateDownloadedItem() directly, so
  // the new values have to reach the file through finishConvertAfterDoSomething().
  item->setVideoSize(4242);
  item->setThumbnailPath(QStringLiteral("/t/new.jpg"));
  item->setIsDownAndConvertOneMode(true);
  item->finishConvertAfterDoSomething(nullptr);
  RawDb raw(libraryPath());
  EXPECT_EQ(raw.value("SELECT Size || '|' || ThumbnailPath FROM Downloaded WHERE DownloadID = 1"),
            "4242|/t/new.jpg");
}

// Kills a process that writes the library (as the application, and through a
// second connection as the engine) at random moments: the file stays sound
// and every row reported committed is there.
TEST_F(DataBaseManagerTest, KilledWritersLeaveASoundLibraryWithEveryCommittedRow) {
  const QString tool = testsupport::binDir() + QStringLiteral("/download-testtool");
  ASSERT_TRUE(QFileInfo(tool).isExecutable()) << tool.toStdString();
  ASSERT_TRUE(QDir().mkpath(workspace_));
  // The delays before the kills depend on this seed. The trace adds it to any failure message, so
  // the same delays can be used again.
  const quint32 seed = QRandomGenerator::global()->generate();
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  QRandomGenerator random(seed);

  QHash<qint32, qint64> committed;  // id -> n (file-<n>.mp4)
  QHash<qint32, qint64> updated;    // id -> the last size reported
  QSet<qint32> downloading;         // engine rows reported and never removed
  int totalLines = 0;
  // The rounds share one folder, and the three collections are not emptied between them. A row
  // committed in the first round is therefore checked again after each later kill.
  for (int round = 0; round < 6; ++round) {
    QProcess writer;
    writer.setProgram(tool);
    writer.setArguments({"library-writer", workspace_, QString::number((round + 1) * 1000000)});
    writer.start();
    ASSERT_TRUE(writer.waitForStarted(10000));
    QByteArray out;
    // The wait also ends when the writer has stopped, so a failed start is reported at once and
    // not after twenty seconds. The assertion after it tells the two cases apart.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          writer.waitForReadyRead(10);
          out += writer.readAllStandardOutput();
          return out.contains("ready\n") || writer.state() == QProcess::NotRunning;
        },
        20000));
    ASSERT_TRUE(out.contains("ready\n"))
        << out.constData() << writer.readAllStandardError().constData();
    // Let it write for a while (at least two rows of the application and
    // one of the engine, however slow the machine is today), then kill it
    // without warning.
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          writer.waitForReadyRead(10);
          out += writer.readAllStandardOutput();
          return (out.count("committed ") >= 2 && out.contains("downloading ")) ||
                 writer.state() == QProcess::NotRunning;
        },
        20000))
        << out.constData();
    // bounded(400) gives 0 to 399, so the extra writing time is 20 to 419 milliseconds.
    const int runMs = 20 + int(random.bounded(400));
    QThread::msleep(runMs);
    // A writer that ended by itself has no process to kill (and the id 0
    // would reach this whole process group).
    ASSERT_EQ(writer.state(), QProcess::Running)
        << out.constData() << writer.readAllStandardError().constData();
    testsupport::signalChild(writer, SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(10000));
    // Lines written before the kill may still be in the pipe; they report commits too and have to
    // count.
    out += writer.readAllStandardOutput();

    // Only whole lines count: the last one may have been cut by the kill.
    const QList<QByteArray> lines = out.left(out.lastIndexOf('\n') + 1).split('\n');
    // A line cut from "committed 6 13" to "committed 6 1" would still have three fields and name
    // the wrong file. Without a newline lastIndexOf() gives -1, and left(0) is empty.
    for (const QByteArray& line : lines) {
      const QList<QByteArray> f = line.split(' ');
      if (f.size() == 3 && f[0] == "committed") committed.insert(f[1].toInt(), f[2].toLongLong());
      if (f.size() == 3 && f[0] == "updated") updated.insert(f[1].toInt(), f[2].toLongLong());
      if (f.size() == 3 && f[0] == "downloading" && f[2] == "kept")
        downloading.insert(f[1].toInt());
      totalLines += line.isEmpty() ? 0 : 1;
    }

    // As the next start finds it.
    RawDb raw(libraryPath());
    ASSERT_TRUE(raw.ok());
    // The killed writer could not close its connection, so commits may still sit in the WAL file;
    // SQLite takes them in when the library is next read. A sound library gives the single row
    // "ok".
    ASSERT_EQ(raw.value("PRAGMA integrity_check"), "ok") << "round " << round;
    const QStringList rows = raw.rows("SELECT DownloadID, FilePath, Size FROM Downloaded");
    QHash<qint32, QPair<QString, qint64>> present;
    for (const QString& row : rows) {
      const QStringList f = row.split('|');
      present.insert(f[0].toInt(), {f[1], f[2].toLongLong()});
    }
    for (auto it = committed.cbegin(); it != committed.cend(); ++it) {
      // Asserted first, because operator[] of a QHash would add an empty entry for a missing id.
      ASSERT_TRUE(present.contains(it.key())) << "lost row " << it.key() << " in round " << round;
      EXPECT_EQ(present[it.key()].first, QStringLiteral("/library/file-%1.mp4").arg(it.value()));
    }
    // A newer size may have been committed without its line getting out before the kill, so a
    // larger value is accepted as well.
    for (auto it = updated.cbegin(); it != updated.cend(); ++it)
      EXPECT_GE(present[it.key()].second, it.value()) << "lost update of row " << it.key();
    const QStringList engineRows = raw.rows("SELECT DownloadID FROM Downloading");
    for (qint32 id : downloading) EXPECT_TRUE(engineRows.contains(QString::number(id))) << id;
    // One id, one row, across both tables.
    EXPECT_EQ(raw.value("SELECT count(*) FROM Downloaded JOIN Downloading USING (DownloadID)"),
              "0");
  }
  EXPECT_GT(committed.size(), 6) << "the writer hardly wrote anything (" << totalLines << " lines)";
  EXPECT_FALSE(downloading.isEmpty());

  // And the store itself opens it and reads every row.
  ASSERT_TRUE(store().loadDataBase());
  const auto items = store().getAllDownloadedItems();
  ASSERT_TRUE(items.has_value());
  // There may be more rows than reported ones: a commit can succeed just before the kill cuts off
  // its line.
  EXPECT_GE(items->size(), committed.size());
}
