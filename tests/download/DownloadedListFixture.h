#pragma once
// Shared pieces of the finished-downloads list tests: a library of its own
// per test (DataBaseManager on a temporary workspace), media files copied
// into a downloads folder, the shipped format catalogue, a raw SQLite view
// of Library.db and a delegate that records what the list tells it.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <functional>
#include <memory>

#include "Bundle.h"
#include "DataBaseManager.h"
#include "DownloadedPlaylistCounter.h"
#include "DownloadedViewCtrl.h"
#include "DownloadedViewCtrlDelegate.h"
#include "DownloadingViewCtrDelegate.h"
#include "EncFormatMgr.h"
#include "EncodeParamAuto.h"
#include "FormatItem.h"
#include "MediaFixtures.h"
#include "NotificationCenter.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace finishedtest {

inline EncFormatMgr& shippedCatalogue() {
  return EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      testsupport::homeDir() + QStringLiteral("/CustomFormat2.pro"));
}

// Catalogue ids.
constexpr int kWebMp4 = 702;    // title "MP4", ".mp4"
constexpr int kMp4Hd720 = 103;  // "HD 720P", 1280x720 H.264
constexpr int kMp3SameAsSource = 69;
constexpr int kTitledMp3 = 990001;  // a copy of 69 titled "MP3"

// The shipped catalogue plus a sound format titled "MP3".
inline EncFormatMgr& catalogue() {
  EncFormatMgr& shared = shippedCatalogue();
  if (!shared.formatItemForID(kTitledMp3)) {
    auto mp3 = std::make_shared<FormatItem>(*shared.formatItemForID(kMp3SameAsSource));
    mp3->setID(kTitledMp3);
    mp3->setTitle(QStringLiteral("MP3"));
    shared.registerFormatItem(mp3);
  }
  return shared;
}

// The one-step record as the Download page stores it for a format: the
// format's defaults with the six automatic fields marked.
inline QVariantMap oneStepRecord(int formatID, const QString& title) {
  const FormatItemPtr format = catalogue().formatItemForID(formatID);
  tagEncodeParamEx record;
  std::memset(&record, 0, sizeof record);
  if (format) format->getDefaultSettings(&record);
  for (int bit : {2, 4, 8, 64, 32, 16}) SetAutomaticOfEncParam(&record, bit, true);
  return {{QStringLiteral("encParam"),
           QByteArray(reinterpret_cast<const char*>(&record), sizeof record)},
          {QStringLiteral("formatID"), formatID},
          {QStringLiteral("FormatTitle"), title}};
}

// A raw connection to Library.db, as a checking tool would open it.
class LibraryFile {
 public:
  explicit LibraryFile(const QString& path) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
    }
    if (db_) sqlite3_busy_timeout(db_, 10000);
  }
  ~LibraryFile() {
    if (db_) sqlite3_close(db_);
  }
  LibraryFile(const LibraryFile&) = delete;
  LibraryFile& operator=(const LibraryFile&) = delete;

  // Every row of the query, columns by name.
  QList<QVariantMap> rows(const QString& sql) const {
    QList<QVariantMap> out;
    sqlite3_stmt* s = nullptr;
    if (!db_ || sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK)
      return out;
    while (sqlite3_step(s) == SQLITE_ROW) {
      QVariantMap row;
      for (int c = 0; c < sqlite3_column_count(s); ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, c));
        switch (sqlite3_column_type(s, c)) {
          case SQLITE_INTEGER:
            row.insert(name, qint64(sqlite3_column_int64(s, c)));
            break;
          case SQLITE_NULL:
            row.insert(name, QVariant());
            break;
          default:
            row.insert(name,
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c))));
        }
      }
      out << row;
    }
    sqlite3_finalize(s);
    return out;
  }
  QList<QVariantMap> downloaded() const {
    return rows(QStringLiteral("SELECT * FROM Downloaded ORDER BY DownloadID"));
  }

 private:
  sqlite3* db_ = nullptr;
};

// Records what the list tells the page, with the list's state at that moment.
class RecordingDelegate : public DownloadedViewCtrlDelegate {
 public:
  struct Call {
    int nodes;
    int waiting;
    bool reading;
  };
  DownloadedViewCtrl* list = nullptr;
  QList<Call> calls;
  void downloadedItemCountDidChange() override {
    if (list)
      calls << Call{int(list->downloadedNodeArr().size()), int(list->waitingItems().size()),
                    list->isNetWorkLoader()};
  }
};

class FinishedListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(info->test_suite_name()) + QLatin1Char('-') +
                         QString::fromUtf8(info->name());
    workspace_ = testsupport::homeDir() + QStringLiteral("/library-") + name;
    downloads_ = testsupport::homeDir() + QStringLiteral("/Downloads-") + name;
    QDir(workspace_).removeRecursively();
    QDir(downloads_).removeRecursively();
    QDir().mkpath(downloads_);
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(workspace_);
    schedulerToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("TimeForScheduledTask"),
        [this](const platform::Notification&) { ++scheduledTaskPosts_; });
  }
  void TearDown() override {
    list_.reset();
    platform::NotificationCenter::defaultCenter().removeObserver(schedulerToken_);
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(QString());
  }

  DownloadedViewCtrl& list() {
    if (!list_) {
      list_ = std::make_unique<DownloadedViewCtrl>();
      delegate_.list = list_.get();
      list_->setDelegate(&delegate_);
    }
    return *list_;
  }

  // A copy of a fixture in the downloads folder under `name`.
  QString download(const QString& fixture, const QString& name) const {
    const QString path = downloads_ + QLatin1Char('/') + name;
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(fixture, path)) << fixture.toStdString();
    return path;
  }

  static DownloadedViewCtrl::FinishedTask finished(const QString& path) {
    DownloadedViewCtrl::FinishedTask task;
    task.targetFileName = path;
    task.pageUrl = QStringLiteral("http://127.0.0.1/watch/") + QFileInfo(path).fileName();
    return task;
  }

  // Until the list has read every waiting file.
  bool waitIdle(int timeoutMs = 60000) {
    return testsupport::waitFor(
        [this] { return list().waitingItems().isEmpty() && !list().isNetWorkLoader(); }, timeoutMs);
  }

  QString libraryPath() const { return workspace_ + QStringLiteral("/Library.db"); }

  QString workspace_;
  QString downloads_;
  std::unique_ptr<DownloadedViewCtrl> list_;
  RecordingDelegate delegate_;
  quint64 schedulerToken_ = 0;
  int scheduledTaskPosts_ = 0;
};

// The Download page between its two lists: what leaves the queue finished
// goes to the finished list, and the queue asks the list about playlists.
class HandOverPage : public DownloadingViewCtrDelegate, public DownloadedPlaylistCounter {
 public:
  DownloadedViewCtrl* list = nullptr;
  QList<OVMediaDownloadTaskPtr> finished;
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    finished << task;
    list->addNodeByMediaDownloadTask(task);
  }
  int getPlaylistCountByID(const QString& id) override { return list->getPlaylistCountByID(id); }
};

}  // namespace finishedtest
