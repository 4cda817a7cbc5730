/*
 * Turns the callbacks of a dispatcher and its tasks into lists that a test can wait on and
 * compare. When the dispatcher announces a task, the Recorder starts to observe it, and from then
 * on the delegate's and the task's reports go into one sequence, which can be filtered by task.
 * Engine ties a Recorder to a dispatcher and controls the order in which they are connected and
 * torn down. The free functions look at the outcome from outside the engine, through a separate
 * read-only database connection and through ffprobe. A task that was handed its observers directly
 * must be added to the recorder's seen list by the test.
 */
#pragma once
// What the engine's tests share: a recorder that is the dispatcher's
// delegate and every task's observer and notes each report in order, and a
// dispatcher set up in the test's own folders.

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "OVMediaDownloadTaskDispatcher.h"
#include "OVMediaDownloadTaskDispatcherDelegate.h"
#include "TestSupport.h"
#include "Vevedorud.h"

namespace enginetest {

// Holds shared pointers to the tasks it has seen, which keeps their addresses from being reused
// while the events refer to them.
class Recorder : public OVMediaDownloadTaskObserver, public OVMediaDownloadTaskDispatcherDelegate {
 public:
  // The tasks can outlive the recorder, so it leaves each of them here; otherwise they would
  // report to a destroyed object.
  ~Recorder() override {
    for (const auto& t : seen) t->removeObserver(this);
  }

  // A null task is ignored. One that comes a second time is offered to addObserver again but is
  // listed in seen only once.
  void watch(const OVMediaDownloadTaskPtr& task) {
    if (!task) return;
    task->addObserver(this);
    if (!seen.contains(task)) seen << task;
  }

  // Reports of one task, in order ("SniffingStarted", "DownloadFinished", ...).
  QStringList of(const OVMediaDownloadTaskPtr& task) const {
    QStringList out;
    for (const auto& e : events)
      if (e.first == task.get()) out << e.second;
    return out;
  }
  bool heard(const OVMediaDownloadTaskPtr& task, const QString& report) const {
    return of(task).contains(report);
  }

  // ---- delegate
  void mediaDownloadTaskDidAdded(const OVMediaDownloadTaskPtr& task) override {
    added << task;
    watch(task);
    note(task, "Added");
  }
  // Tasks of a playlist go into a list of their own and get their own report name, so added holds
  // only those announced one at a time.
  void mediaDownloadTasksDidAdd(const QList<OVMediaDownloadTaskPtr>& tasks) override {
    addedInPlaylist << tasks;
    for (const auto& t : tasks) {
      watch(t);
      note(t, "AddedInPlaylist");
    }
  }
  void mediaDownloadTaskDidLoad(const OVMediaDownloadTaskPtr& task) override {
    loaded << task;
    watch(task);
    note(task, "Loaded");
  }
  // The recorder goes on observing a removed task, so reports that come after the removal are
  // still noted.
  void mediaDownloadTaskWillbeRemoved(const OVMediaDownloadTaskPtr& task) override {
    removed << task;
    note(task, "Removed");
  }
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    finished << task;
    note(task, "DelegateFinished");
  }
  // The answer to the dispatcher's question is whatever the test has put into allowPlaylists.
  bool isPlaylistCouldAnalyst(const QString&, const QVariantMap&) override {
    return allowPlaylists;
  }

  // ---- observer
  void mediaDownloadSniffingDidStarted(const OVMediaDownloadTaskPtr& t) override {
    note(t, "SniffingStarted");
  }
  void mediaDownloadSniffingDidCanceled(const OVMediaDownloadTaskPtr& t) override {
    note(t, "SniffingCanceled");
  }
  void mediaDownloadSniffingDidCompleted(const OVMediaDownloadTaskPtr& t) override {
    note(t, "SniffingCompleted");
  }
  void mediaDownloadSniffingDidFailed(const OVMediaDownloadTaskPtr& t,
                                      const OVDownloadError& e) override {
    // The errors of all tasks and of both phases share this list, so an index into it means
    // something only when the test knows which failures came first.
    errors << e;
    note(t, "SniffingFailed");
  }
  void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& t) override {
    note(t, "DownloadStarted");
  }
  void mediaDownloadDownloading(const OVMediaDownloadTaskPtr& t, qint64) override {
    ++progressReports;
    // A run of progress calls becomes one entry, and a new one starts after any other report.
    // Three calls, a pause and one more call give two "Downloading" entries while progressReports
    // is 4. With no reports yet the index is -1, for which value returns an empty string.
    if (of(t).value(of(t).size() - 1) != QLatin1String("Downloading")) note(t, "Downloading");
  }
  void mediaDownloadDownloadWillPause(const OVMediaDownloadTaskPtr& t) override {
    note(t, "WillPause");
  }
  void mediaDownloadDownloadDidPaused(const OVMediaDownloadTaskPtr& t) override {
    note(t, "Paused");
  }
  void mediaDownloadDownloadDidCanceled(const OVMediaDownloadTaskPtr& t) override {
    note(t, "Canceled");
  }
  void mediaDownloadDownloadDidCompleted(const OVMediaDownloadTaskPtr& t) override {
    note(t, "Completed");
  }
  void mediaDownloadDownloadDidFailed(const OVMediaDownloadTaskPtr& t,
                                      const OVDownloadError& e) override {
    errors << e;
    note(t, "DownloadFailed");
  }
  void mediaDownloadDownloadDidFinished(const OVMediaDownloadTaskPtr& t) override {
    note(t, "Finished");
  }
  void mediaDownloadDownloadDidReset(const OVMediaDownloadTaskPtr& t) override { note(t, "Reset"); }

  // The raw pointers serve only as keys for comparison and are never dereferenced.
  QList<std::pair<const OVMediaDownloadTask*, QString>> events;
  QList<OVMediaDownloadTaskPtr> seen, added, addedInPlaylist, loaded, removed, finished;
  QList<OVDownloadError> errors;
  int progressReports = 0;
  bool allowPlaylists = true;

 private:
  void note(const OVMediaDownloadTaskPtr& t, const char* what) {
    events.append({t.get(), QString::fromLatin1(what)});
  }
};

// A dispatcher whose downloads go to <home>/<name>/Downloads and whose
// library is <home>/<name>/Library.db (when withLibrary).
struct Engine {
  // A download directory given in prefs wins over the default. The member downloads, and with it
  // files(), still means the folder under root, so such a test has to list its own directory.
  explicit Engine(const QString& name, bool withLibrary = true, QVariantMap prefs = {}) {
    root = testsupport::homeDir() + QLatin1Char('/') + name;
    downloads = root + QStringLiteral("/Downloads");
    library = root + QStringLiteral("/Library.db");
    QDir().mkpath(downloads);
    if (!prefs.contains(QStringLiteral("download-directory")))
      prefs.insert(QStringLiteral("download-directory"), downloads);
    dispatcher = Vevedorud::createMediaDownloadTaskDispatcherWithPreference(prefs);
    // Set before the library is loaded, so that the recorder hears of the tasks restored from it.
    dispatcher->setDelegate(&recorder);
    if (withLibrary) loaded = dispatcher->loadMediaDownloadTasksCompatibleDatabase(library);
  }
  // The delegate is cleared first, so nothing is reported to the recorder while the dispatcher is
  // being destroyed.
  ~Engine() {
    if (dispatcher) dispatcher->setDelegate(nullptr);
    dispatcher.reset();
  }
  // Every file of the download folder, hidden ones included.
  QStringList files() const {
    return QDir(downloads).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  }
  bool waitState(const OVMediaDownloadTaskPtr& task, int state, int ms = 30000) {
    return testsupport::waitFor([&] { return task->downloadStatus() == state; }, ms);
  }

  QString root, downloads, library;
  Recorder recorder;  // made before the dispatcher, gone after it
  OVMediaDownloadTaskDispatcherPtr dispatcher;
  // Also stays false when no library was asked for.
  bool loaded = false;
};

// Rows of a query on a library file (values by column name); empty on failure.
inline QList<QVariantMap> query(const QString& library, const char* sql) {
  QList<QVariantMap> out;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(QFile::encodeName(library).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
      SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and it must be closed all the
    // same; closing a null one does nothing.
    sqlite3_close(db);
    return out;
  }
  // The dispatcher may be writing to the same file, so a locked database is retried for up to five
  // seconds before the query gives up.
  sqlite3_busy_timeout(db, 5000);
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK) {
    // An error in the middle ends the loop just as the last row does, so the rows read until then
    // are returned.
    while (sqlite3_step(s) == SQLITE_ROW) {
      QVariantMap row;
      for (int i = 0; i < sqlite3_column_count(s); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s, i));
        // The type is taken from each value and not from the column's declaration, since SQLite
        // can store different types in one column. Text and floating-point values both take the
        // default branch and come back as strings.
        switch (sqlite3_column_type(s, i)) {
          case SQLITE_INTEGER:
            row.insert(name, qint64(sqlite3_column_int64(s, i)));
            break;
          case SQLITE_NULL:
            row.insert(name, QVariant());
            break;
          case SQLITE_BLOB:
            // The bytes are copied into the QByteArray, because SQLite's pointer is valid only
            // until the next step.
            row.insert(name, QByteArray(static_cast<const char*>(sqlite3_column_blob(s, i)),
                                        sqlite3_column_bytes(s, i)));
            break;
          default:
            row.insert(name,
                       QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i))));
        }
      }
      out << row;
    }
  }
  // If the statement could not be prepared, s is still null, and finalizing null does nothing.
  sqlite3_finalize(s);
  sqlite3_close(db);
  return out;
}

// The streams ffprobe finds in a file: "video:360", "audio".
inline QStringList streamsOf(const QString& file) {
  QByteArray out;
  // A file that ffprobe cannot read gives an empty list, the same as one without streams.
  if (testsupport::runProgram(
          "ffprobe",
          {"-v", "error", "-show_entries", "stream=codec_type,height", "-of", "json", file},
          &out) != 0)
    return {};
  QStringList streams;
  for (const QJsonValue& v : QJsonDocument::fromJson(out).object().value("streams").toArray()) {
    const QJsonObject s = v.toObject();
    const QString type = s.value("codec_type").toString();
    // Only video carries its height, so a 360-line clip with sound gives "video:360" and "audio",
    // in ffprobe's order.
    streams << (type == "video" ? QStringLiteral("video:%1").arg(s.value("height").toInt()) : type);
  }
  return streams;
}

// The reports of a task without the repeated progress reports.
inline QStringList milestones(const Recorder& r, const OVMediaDownloadTaskPtr& task) {
  QStringList out = r.of(task);
  out.removeAll(QStringLiteral("Downloading"));
  return out;
}

}  // namespace enginetest
