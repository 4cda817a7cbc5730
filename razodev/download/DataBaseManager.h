#pragma once
// The download library: the SQLite file "Library.db" in the workspace folder
// (<XDG data>/Zadovizo/Razodev) with one row per finished download (table
// Downloaded) and the schema of the download engine's unfinished tasks
// (table Downloading, whose rows the engine writes through its own
// connection to the same file).
//
// The file is opened in WAL mode with a busy time-out, so the engine's
// connection and this one never see a half-written row and a killed process
// leaves a consistent file. Every statement takes its values as bound
// parameters. Failures are logged with lines that begin "==>>" and reported
// by the answer; nothing is shown to the user.
//
// The store is serialised: it may be used from any thread, one call at a
// time. Main-thread use is the norm.

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "DownloadedItem.h"

struct sqlite3;

class DataBaseManager {
 public:
  static DataBaseManager& defaultManager();

  // The workspace folder, its "Thumbnail" and "Favicon" folders, and the
  // library file's path.
  QString workSpaceDir() const;
  QString thumbnailDir() const;
  QString webIconDir() const;
  QString libraryPath() const;

  // Opens (or creates) Library.db, creating the two folders, migrating an
  // older file and reading the highest id. Each data operation loads the
  // library first when no connection is open.
  bool loadDataBase();
  bool createDataBase(const QString& path);
  void addTableColumn();
  qint32 getMaxDownloadID();
  qint32 maxDownloadedID();
  qint32 maxDownloadingID();

  // The new id (also given to the item), or -1.
  qint32 insertDownloadedItem(DownloadedItem& item);
  // Every row in table order; nullopt when the table cannot be read.
  std::optional<QList<DownloadedItemPtr>> getAllDownloadedItems();
  bool updateDownloadedItem(const DownloadedItem& item);
  bool deleteDownloadedItem(const DownloadedItem& item);
  bool isTheFileInDataBase(const QString& path);
  bool closeDataBase();

  // The add date's stored text: the date's standard description in UTC,
  // "2026-12-12 14:03:05 +0000". Reading takes that form with any zone
  // offset, ISO dates ("2026-12-12T14:03:05Z") and dates without a zone
  // (local time); anything else gives an invalid date.
  static QString dateDescription(const QDateTime& date);
  static QDateTime dateFromDescription(const QString& text);

  // Tests: point the store at another workspace folder (closes the open
  // connection). Empty restores the default.
  void setWorkSpaceDirForTesting(const QString& dir);

 private:
  DataBaseManager();
  ~DataBaseManager();
  DataBaseManager(const DataBaseManager&) = delete;
  DataBaseManager& operator=(const DataBaseManager&) = delete;
  struct Private;
  Private* d;
};
