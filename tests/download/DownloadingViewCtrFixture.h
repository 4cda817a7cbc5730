// Shared set-up of the download queue's tests: a library workspace of its
// own, the defaults the queue reads, a queue whose view sits in a shown
// page, and a recording Download page (the queue's delegate).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "DataBaseManager.h"
#include "DefaultValueConfiger.h"
#include "DownloadTableView.h"
#include "DownloadedPlaylistCounter.h"
#include "DownloadingTaskNodeData.h"
#include "DownloadingViewCtr.h"
#include "DownloadingViewCtrDelegate.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MediaHttpServer.h"
#include "ModalWatch.h"
#include "NotificationCenter.h"
#include "QuitCheckDialogboxController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace queuetest {

// The Download page as the queue sees it: it records what it is told.
class RecordingPage : public DownloadingViewCtrDelegate, public DownloadedPlaylistCounter {
 public:
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    finished << task;
  }
  void downloadItemCountDidChanged() override { ++countChanges; }
  int getPlaylistCountByID(const QString& playlistID) override {
    return finishedInPlaylist.value(playlistID);
  }

  QList<OVMediaDownloadTaskPtr> finished;
  int countChanges = 0;
  QMap<QString, int> finishedInPlaylist;
};

inline QStringList titlesOf(const std::vector<DownloadNodePtr>& nodes) {
  QStringList out;
  for (const DownloadNodePtr& node : nodes) {
    const OVMediaDownloadTaskPtr task = DownloadingTaskNodeData::taskOf(node);
    out << (task ? task->pageUrl() : QString());
  }
  return out;
}

// Answers the next queue question (delete confirmation) with OK or Cancel,
// remembering its text.
inline void answerNextQuestion(bool confirm, QString* text = nullptr, int* seen = nullptr,
                               bool dontAskAgain = false) {
  testsupport::whenModalShows<QuitCheckDialogboxController>([=](QuitCheckDialogboxController* box) {
    if (text) *text = box->messageField()->text();
    if (seen) ++*seen;
    if (dontAskAgain) box->checkButton()->setState(1);
    QTest::mouseClick(confirm ? static_cast<QWidget*>(box->okButton()) : box->cancelButton(),
                      Qt::LeftButton);
  });
}

class QueueFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    workspace =
        std::make_unique<QTemporaryDir>(testsupport::homeDir() + QStringLiteral("/library-XXXXXX"));
    ASSERT_TRUE(workspace->isValid());
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(workspace->path());
    DefaultValueConfiger::initDefaultValues();
    auto& d = platform::UserDefaults::standard();
    downloadsDir = workspace->path() + QStringLiteral("/Downloads");
    ASSERT_TRUE(QDir().mkpath(downloadsDir));
    // What a test may have changed in this process before.
    for (const char* key :
         {"AlertWhenDeleteDownloading", "AlertWhenDeleteAllDownloading", "YouTubeAutoDownloadMode",
          "values.DownAndConvertOneMode", "DesiredDownloadFormat", "AutoDownloadYouTubeCaptions",
          "SubtitleDefaultLanguage", "AutoDownloadSpeedup", "DesiredVideoResolution"})
      d.removeObjectForKey(QString::fromLatin1(key));
    d.setString(downloadsDir, QStringLiteral("DownloadDirectoryPath"));
    d.setInteger(4, QStringLiteral("MaximumDownloadingTaskCount"));
    d.setBool(false, QStringLiteral("isAutoResumeTask"));
    host = std::make_unique<QWidget>();
    host->resize(900, 600);
  }

  void TearDown() override {
    queue.reset();
    if (hangServer) hangServer->closeConnections();
    hangServer.reset();
    host.reset();
    DataBaseManager::defaultManager().closeDataBase();
    DataBaseManager::defaultManager().setWorkSpaceDirForTesting(QString());
  }

  // A queue over the test's library, its view placed in the shown page.
  DownloadingViewCtr& makeQueue() {
    queue = std::make_unique<DownloadingViewCtr>();
    queue->setDelegate(&page);
    queue->setDownloadedViewCtrl(&page);
    queue->view()->setParent(host.get());
    queue->view()->setGeometry(host->rect());
    queue->view()->show();
    host->show();
    return *queue;
  }

  OVMediaDownloadTaskDispatcherPtr engine() { return queue->mediaDownloadDispatcher(); }

  // A page whose server takes the request and never answers: its analysis
  // stays under way (state 1) and, with one task at a time, the tasks after
  // it wait (state 4) for as long as a test needs.
  QString hangingPage(const QString& name) {
    if (!hangServer) hangServer = std::make_unique<testsupport::MediaHttpServer>();
    testsupport::MediaResource page;
    page.fault = testsupport::MediaResource::Fault::SilentAccept;
    const QString path = QStringLiteral("/hang/%1.html").arg(name);
    hangServer->addResource(path.toUtf8(), page);
    return hangServer->url(path);
  }
  // One analysis at a time, and no time-out of a silent server within a test.
  void oneTaskAtATime() {
    platform::UserDefaults::standard().setInteger(1, QStringLiteral("MaximumDownloadingTaskCount"));
    if (queue) {
      queue->preferencesDidUpdate();
      engine()->setObject(600000, QStringLiteral("download-stall-timeout"));
    }
  }
  QList<int> statesOf(const QList<OVMediaDownloadTaskPtr>& tasks) const {
    QList<int> out;
    for (const auto& t : tasks) out << (t ? t->downloadStatus() : -1);
    return out;
  }

  // The tasks of the queue's rows, by page address.
  QStringList rowAddresses() const { return titlesOf(queue->displayNodeArray()); }

  std::unique_ptr<QTemporaryDir> workspace;
  QString downloadsDir;
  std::unique_ptr<QWidget> host;
  RecordingPage page;
  std::unique_ptr<DownloadingViewCtr> queue;
  std::unique_ptr<testsupport::MediaHttpServer> hangServer;
};

}  // namespace queuetest
