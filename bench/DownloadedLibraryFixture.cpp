/*
 * Fills the library file in two stages. The store first creates the file with its schema and is
 * closed, then a separate SQLite connection adds the rows through one prepared insert inside one
 * transaction. Apart from the UUIDs and the folders, the values of a row follow from its number,
 * so repeated runs give the same titles, sites, sizes and dates. The first failing step stops the
 * loop, and nothing is committed.
 */
#include "DownloadedLibraryFixture.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>
#include <QTimeZone>
#include <QUuid>

#include "DataBaseManager.h"
#include "Paths.h"

namespace bench {

// The rows as years of downloads leave them: several sites, files in the
// download folder, thumbnails and site icons in the library's folders, some
// converted, some with subtitles, every tenth of them in playlists of ten.
bool writeDownloadedLibrary(int rows) {
  DataBaseManager& store = DataBaseManager::defaultManager();
  // The store makes the file with its own schema; the rows go in through
  // SQLite directly, in one transaction (10,000 single inserts, each synced,
  // would only slow the set-up).
  if (!store.loadDataBase()) return false;
  // Closed before the second connection opens, so that the store does not hold the file while the
  // rows go in.
  store.closeDataBase();
  const QString workspace = store.workSpaceDir();
  const QString folder = platform::Paths::movies() + QStringLiteral("/Zadovizo Razodev/Downloaded");
  sqlite3* db = nullptr;
  // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database that
  // lacks the Downloaded table.
  if (sqlite3_open_v2(QFile::encodeName(store.libraryPath()).constData(), &db,
                      SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed; closing
    // a null one does nothing.
    sqlite3_close(db);
    return false;
  }
  static const char* const kSites[] = {
      "https://www.youtube.com/watch?v=", "https://vimeo.com/",
      "https://www.dailymotion.com/video/",
      "https://www.facebook.com/watch/?v=", "https://soundcloud.com/artist/track-"};
  // Runs parallel to kSites: one index picks both the address and the icon, so the order and
  // length must match.
  static const char* const kIcons[] = {"www.youtube.com", "vimeo.com", "www.dailymotion.com",
                                       "www.facebook.com", "soundcloud.com"};
  static const char* const kWords[] = {"Holiday in Lisbon", "Café concert",   "Lecture on optics",
                                       "Straße bei Nacht",  "Birthday party", "Cup final",
                                       "Interview",         "Trailer",        "Guitar lesson",
                                       "Rehearsal"};
  static const int kHeights[] = {360, 480, 720, 1080, 2160};
  sqlite3_stmt* insert = nullptr;
  bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(
                db,
                "INSERT INTO Downloaded (DownloadID, PageURL, FilePath, ThumbnailPath, Time, Size, "
                "Status, Resolution, AddDate, CovertedPath, WebIconPath, SubtitlePath, "
                "PlaylistTitle, PlaylistUID, PlaylistIndex) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                -1, &insert, nullptr) == SQLITE_OK;
  const QDateTime first(QDate(2021, 3, 14), QTime(9, 26, 53), QTimeZone::utc());
  QString playlistUid, playlistTitle;
  // Binds UTF-8 text to a column of the current row. SQLITE_TRANSIENT makes SQLite take its own
  // copy, which is needed because utf8 is gone when the lambda returns.
  auto text = [&](int column, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    return sqlite3_bind_text(insert, column, utf8.constData(), int(utf8.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
  };
  for (int i = 0; ok && i < rows; ++i) {
    const int site = i % 5;
    const QString title = QStringLiteral("%1 %2").arg(QLatin1String(kWords[i % 10])).arg(i);
    const QString file = folder + QLatin1Char('/') + title + QStringLiteral(".mp4");
    const bool converted = i % 7 == 0;
    const bool subtitled = i % 4 == 0;
    const bool inPlaylist = i % 100 >= 90;  // ten playlists of ten in each thousand
    // Row 90 starts a playlist, and rows 91 to 99 reuse its UID and title; row 190 starts
    // "Playlist 2".
    if (inPlaylist && i % 100 == 90) {
      playlistUid = QUuid::createUuid().toString(QUuid::WithoutBraces);
      playlistTitle = QStringLiteral("Playlist %1").arg(i / 100 + 1);
    }
    // A reset keeps the old bindings, so every column is bound anew. Row 35 becomes "Cup final
    // 35", converted but without subtitles; row 90 gets playlist index 1 and row 99 index 10. The
    // size is worked out in 64 bits, as the product would overflow an int from row 272 on.
    ok = sqlite3_reset(insert) == SQLITE_OK && sqlite3_bind_int(insert, 1, i + 1) == SQLITE_OK &&
         text(2, QLatin1String(kSites[site]) + QString::number(qint64(i) * 7919 + 104729, 36)) &&
         text(3, file) &&
         text(4, workspace + QStringLiteral("/Thumbnail/") +
                     QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".jpg")) &&
         sqlite3_bind_int64(insert, 5, 30 + (i * 37) % 3600) == SQLITE_OK &&
         sqlite3_bind_int64(insert, 6, 2'000'000 + (qint64(i) * 7'919'113) % 900'000'000) ==
             SQLITE_OK &&
         sqlite3_bind_int(insert, 7, converted ? 5 : 0) == SQLITE_OK &&
         sqlite3_bind_int(insert, 8, kHeights[i % 5]) == SQLITE_OK &&
         text(9, DataBaseManager::dateDescription(first.addSecs(qint64(i) * 2857))) &&
         text(10,
              converted ? folder + QLatin1Char('/') + title + QStringLiteral(".mp3") : QString()) &&
         text(11, workspace + QStringLiteral("/Favicon/") + QLatin1String(kIcons[site]) +
                      QStringLiteral(".ico")) &&
         text(12, subtitled ? folder + QLatin1Char('/') + title + QStringLiteral(".en.vtt")
                            : QString()) &&
         text(13, inPlaylist ? playlistTitle : QString()) &&
         text(14, inPlaylist ? playlistUid : QString()) &&
         sqlite3_bind_int(insert, 15, inPlaylist ? i % 100 - 89 : 0) == SQLITE_OK &&
         sqlite3_step(insert) == SQLITE_DONE;
  }
  // Finalized before the close, since sqlite3_close() refuses while a statement is open. A
  // statement that was never prepared is null, which is allowed.
  sqlite3_finalize(insert);
  // After a failure the COMMIT is skipped, and closing the connection rolls the transaction back.
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

}  // namespace bench
