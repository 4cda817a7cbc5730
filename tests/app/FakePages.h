#pragma once
// Stand-ins for the main window's pages: each records what the main window
// asks of it, so tests can check page switching, hand-over, the Export menu
// and the download requests. Registered with ModulePageRegistry by
// registerFakePages(); the recordings are reached through fakePages().

#include "ConvertModulePage.h"
#include "DownloadModulePage.h"
#include "DownloadQueue.h"
#include "MainMenuTarget.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

struct FakeDownloadRequest {
  QString url;
  QVariantList items;  // a playlist's items
  QString from;        // a playlist's page address
  QVariantMap params;
  bool playlist = false;
};

// The Export menu's target of a fake page.
class FakeMenuTarget : public MainMenuTarget {
 public:
  QStringList responds;             // actions it carries out
  QStringList performed;            // in the order they came
  bool validates = true;            // validateMenuItem's answer
  bool cares = true;                // what it reports through isCare
  bool implementsValidation = false;
  bool respondsToAction(const QString& action) const override { return responds.contains(action); }
  void performAction(const QString& action) override { performed << action; }
  bool implementsValidateMenuItem() const override { return implementsValidation; }
  bool validateMenuItem(const QString& action, bool* isCare) override;
};

// What every fake page records.
struct FakePageLog {
  int created = 0;
  int startShowView = 0;
  int setup = 0;
  QList<QStringList> addedFiles;   // each addFilesFromOtherModel() call
  QStringList dvdPaths;            // loaderDVDFilePath()
  QList<QVariantList> browserItems;
  int changeToDownloadingView = 0;
  QList<FakeDownloadRequest> downloads;
  bool hasTask = false;
  bool recording = false;
  FakeMenuTarget menuTarget;
  bool hasMenuTarget = false;
  QPointer<QWidget> view;
};

class FakePage : public ModulePage {
 public:
  FakePage(FakePageLog& log, const QString& name);
  ~FakePage() override;
  QWidget* view() override;
  void startShowView() override { ++log_.startShowView; }
  void setup() override { ++log_.setup; }
  void addFilesFromOtherModel(const QStringList& paths) override { log_.addedFiles << paths; }
  bool isHasTask() const override { return log_.hasTask; }
  bool isRecording() const override { return log_.recording; }
  MainMenuTarget* mainMenuTarget() override { return log_.hasMenuTarget ? &log_.menuTarget : nullptr; }

 protected:
  FakePageLog& log_;
  QString name_;
};

class FakeConvertPage : public ConvertModulePage {
 public:
  explicit FakeConvertPage(FakePageLog& log);
  ~FakeConvertPage() override;
  QWidget* view() override;
  void startShowView() override { ++log_.startShowView; }
  // Also appended as a line of JSON to the file named by openedJournal,
  // with the layout direction of the application and of the page's window.
  void addFilesFromOtherModel(const QStringList& paths) override;
  bool isHasTask() const override { return log_.hasTask; }
  MainMenuTarget* mainMenuTarget() override { return log_.hasMenuTarget ? &log_.menuTarget : nullptr; }
  void loaderDVDFilePath(const QString& path) override { log_.dvdPaths << path; }
  void loadMediaFromMediaBrowers(const QVariantList& items) override { log_.browserItems << items; }

 private:
  FakePageLog& log_;
};

class FakeDownloadPage : public DownloadModulePage, public DownloadQueue {
 public:
  // Each request is also appended as a line of JSON to `journal` when given.
  FakeDownloadPage(FakePageLog& log, QString journal);
  ~FakeDownloadPage() override;
  QWidget* view() override;
  bool isHasTask() const override { return log_.hasTask; }
  bool isRecording() const override { return log_.recording; }
  void changeToDownloadingView() override { ++log_.changeToDownloadingView; }
  DownloadQueue* downloadingViewCtr() override { return this; }
  void addMediaDownloadTask(const QString& url, const QVariantMap& params) override;
  void addMediaDownloadTasks(const QVariantList& items, const QString& from, const QVariantMap& params) override;

 private:
  void note(const FakeDownloadRequest& request);
  FakePageLog& log_;
  QString journal_;
};

struct FakePages {
  FakePageLog convert, download, toolbox, edit;
  QString downloadJournal;
  QString openedJournal;
  FakePageLog* forTag(int tag);
};

// The recordings of the fakes registered last (one set per process).
FakePages& fakePages();

// Registers fakes for the given tags (default: Convert, Download, toolbox,
// Edit) and clears their recordings.
void registerFakePages(const QList<int>& tags = {0, 1, 4, 5});

// A request line of the journal, parsed back.
FakeDownloadRequest downloadRequestFromJson(const QByteArray& line);
