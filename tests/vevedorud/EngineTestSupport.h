#pragma once
// What the engine's tests share: a recorder that is the dispatcher's
// delegate and every task's observer and notes each report in order, and a
// dispatcher set up in the test's own folders.

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "OVMediaDownloadTaskDispatcher.h"
#include "OVMediaDownloadTaskDispatcherDelegate.h"
#include "TestSupport.h"
#include "Vevedorud.h"

namespace enginetest {

class Recorder : public OVMediaDownloadTaskObserver, public OVMediaDownloadTaskDispatcherDelegate {
 public:
  ~Recorder() override {
    for (const auto& t : seen) t->removeObserver(this);
  }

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
  void mediaDownloadTaskWillbeRemoved(const OVMediaDownloadTaskPtr& task) override {
    removed << task;
    note(task, "Removed");
  }
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    finished << task;
    note(task, "DelegateFinished");
  }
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
    errors << e;
    note(t, "SniffingFailed");
  }
  void mediaDownloadDownloadDidStarted(const OVMediaDownloadTaskPtr& t) override {
    note(t, "DownloadStarted");
  }
  void mediaDownloadDownloading(const OVMediaDownloadTaskPtr& t, qint64) override {
    ++progressReports;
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
  explicit Engine(const QString& name, bool withLibrary = true, QVariantMap prefs = {}) {
    root = testsupport::homeDir() + QLatin1Char('/') + name;
    downloads = root + QStringLiteral("/Downloads");
    library = root + QStringLiteral("/Library.db");
    QDir().mkpath(downloads);
    if (!prefs.contains(QStringLiteral("download-directory")))
      prefs.insert(QStringLiteral("download-directory"), downloads);
    dispatcher = Vevedorud::createMediaDownloadTaskDispatcherWithPreference(prefs);
    dispatcher->setDelegate(&recorder);
    if (withLibrary) loaded = dispatcher->loadMediaDownloadTasksCompatibleDatabase(library);
  }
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
  bool loaded = false;
};

}  // namespace enginetest
