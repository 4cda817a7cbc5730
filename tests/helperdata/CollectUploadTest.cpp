// The roads of usage data to the service: the status question, the archive
// posted, and the product folder kept until the service said "ok".

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QTest>

#include "CollectTestEnv.h"
#include "OVHPCheckUploadStatus.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPComm.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPFileUploader.h"
#include "OVHPNewDataRecord.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicate.h"
#include "OVHPZipFileManager.h"

using namespace collecttest;
using testsupport::FakePlatformService;

namespace {

class CollectUpload : public CollectTestEnv {
 protected:
  QString folderIn(const QString& room) const { return room + QStringLiteral("/1001/2.0"); }
  QString archivePath() const {
    return OVHPZipFileManager::zipFilePath(QStringLiteral("1001"), QStringLiteral("2.0"));
  }
  static bool allIdle() {
    return OVHPWebCommunicate::shareWebCommunicate().requestList().isIdle() &&
           OVHPFileUploader::shareFileUploader().isIdle();
  }
  // Waits until the status question was asked and everything it led to is
  // over.
  bool waitForRoad(int statusRequests) const {
    return testsupport::waitFor(
        [&] {
          return service_.requestsOfKind(QStringLiteral("uploadstatus")).size() >= statusRequests &&
                 allIdle();
        },
        60000);
  }
  static QString recordOf(const QString& productId) {
    return platform::UserDefaults::standard()
        .dictionaryForKey(QStringLiteral("DataCollectTimeRecord"))
        .value(productId)
        .toString();
  }
  static QString today() { return OVHPComm::setCurrentDateFormat(QStringLiteral("yy.MM.dd")); }
};

TEST_F(CollectUpload, TheFolderGoesOnlyWhenTheServiceSaidOk) {
  struct Case {
    const char* what;
    QByteArray answer;
    FakePlatformService::Fault fault;
    bool taken;
  };
  const Case cases[] = {
      {"ok", FakePlatformService::statusAnswer(QStringLiteral("ok")),
       FakePlatformService::Fault::None, true},
      {"refused", FakePlatformService::statusAnswer(QStringLiteral("fail")),
       FakePlatformService::Fault::None, false},
      {"server error", {}, FakePlatformService::Fault::ServerError, false},
      {"cut connection", {}, FakePlatformService::Fault::CutConnection, false},
      {"broken answer", {}, FakePlatformService::Fault::BrokenXml, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("DataCollectTimeRecord"));
    service_.clearRequests();
    service_.clearFaults();
    service_.resetAnswers();
    if (!c.answer.isEmpty()) service_.setAnswer(QStringLiteral("upload"), c.answer);
    service_.setFault(QStringLiteral("upload"), c.fault);
    const QString folder = folderIn(OVHPConfig::currentDataRoom());
    QDir(folder).removeRecursively();
    makeProduct(folder, {QStringLiteral("17.03.07"), QStringLiteral("17.03.08")}, 2000);
    const QByteArray day = testsupport::readFile(folder + QStringLiteral("/data/17.03.08.xml"));

    OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
    ASSERT_TRUE(waitForRoad(1));
    // (The network layer may send again once a request the server dropped
    // unanswered; every post is the same whole archive.)
    const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
    ASSERT_FALSE(uploads.isEmpty());
    if (c.fault == FakePlatformService::Fault::None) EXPECT_EQ(uploads.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    EXPECT_EQ(QFileInfo::exists(folder), !c.taken);
    EXPECT_EQ(recordOf(QStringLiteral("1001")), c.taken ? today() : QString());
    EXPECT_TRUE(
        OVHPConfig::productCollectStatusFromServer(QStringLiteral("1001"), QStringLiteral("2.0")));

    // What was posted is a whole archive of the product folder.
    const QByteArray body = uploads[0].body;
    const int start = body.indexOf("\r\n\r\n") + 4;
    const int end = body.lastIndexOf("\r\n--0xZidivuv--\r\n");
    ASSERT_GT(start, 4);
    ASSERT_GT(end, start);
    EXPECT_TRUE(body.contains("filename=\"1001_2.0_" + today().toLatin1() + ".zip\"\r\n\r\n"));
    const QString posted = testsupport::homeDir() + QStringLiteral("/posted.zip");
    ASSERT_TRUE(testsupport::writeFile(posted, body.mid(start, end - start)));
    const QString out = testsupport::homeDir() + QStringLiteral("/posted");
    QDir(out).removeRecursively();
    QProcess unzip;
    unzip.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral(
                     "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])"),
                 posted, out});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    ASSERT_EQ(unzip.exitCode(), 0);
    EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/data/17.03.08.xml")), day);
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/data/17.03.07.xml")));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/head.xml")));
  }
  service_.clearFaults();
}

TEST_F(CollectUpload, TheStatusAnswerDecidesWhatHappens) {
  struct Case {
    const char* what;
    QByteArray answer;
    bool folderKept;
    bool switchOn;
    bool uploaded;
  };
  const Case cases[] = {
      {"CLOSE", FakePlatformService::statusAnswer(QStringLiteral("CLOSE")), false, false, false},
      {"closed changes nothing", FakePlatformService::statusAnswer(QStringLiteral("closed")), true,
       false, false},
      {"open", FakePlatformService::statusAnswer(QStringLiteral("Open")), false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service_.clearRequests();
    service_.setAnswer(QStringLiteral("uploadstatus"), c.answer);
    OVHPConfig::setProductCollectStatusByServer(QStringLiteral("1001"), QStringLiteral("2.0"),
                                                false);
    const QString folder = folderIn(OVHPConfig::currentDataRoom());
    QDir(folder).removeRecursively();
    makeProduct(folder, {QStringLiteral("17.03.08")}, 500);
    OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
    ASSERT_TRUE(waitForRoad(1));
    EXPECT_EQ(QFileInfo::exists(folder), c.folderKept);
    EXPECT_EQ(
        OVHPConfig::productCollectStatusFromServer(QStringLiteral("1001"), QStringLiteral("2.0")),
        c.switchOn);
    EXPECT_EQ(service_.requestsOfKind(QStringLiteral("upload")).size(), c.uploaded ? 1 : 0);
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
  }
  service_.resetAnswers();
}

TEST_F(CollectUpload, TheScheduledRoadSkipsAProductUploadedTodayTheDirectOneNot) {
  const QString last = folderIn(OVHPConfig::lastDataRoom());
  makeProduct(last, {QStringLiteral("17.03.08")}, 500);
  // A folder whose name is no product id is passed over.
  makeProduct(OVHPConfig::lastDataRoom() + QStringLiteral("/notes/1.0"),
              {QStringLiteral("17.03.08")}, 500);
  OVHPUploadCollectData::recordUploadTime(QStringLiteral("1001"));
  service_.clearRequests();
  OVHPUploadCollectData::share().handleTimer();
  ASSERT_TRUE(waitForRoad(1));
  const auto asked = service_.requestsOfKind(QStringLiteral("uploadstatus"));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].path.contains("pid=1001&version_id=2.0"));
  EXPECT_TRUE(service_.requestsOfKind(QStringLiteral("upload")).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(last));

  // Another day: the scheduled road uploads the last room.
  platform::UserDefaults::standard().setObject(
      QVariantMap{{QStringLiteral("1001"), QStringLiteral("17.01.01")}},
      QStringLiteral("DataCollectTimeRecord"));
  service_.clearRequests();
  OVHPUploadCollectData::share().handleTimer();
  ASSERT_TRUE(waitForRoad(1));
  EXPECT_EQ(service_.requestsOfKind(QStringLiteral("upload")).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(last));
  EXPECT_EQ(recordOf(QStringLiteral("1001")), today());

  // The same day, a direct upload still goes.
  const QString current = folderIn(OVHPConfig::currentDataRoom());
  makeProduct(current, {QStringLiteral("17.03.09")}, 500);
  service_.clearRequests();
  OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
  ASSERT_TRUE(waitForRoad(1));
  EXPECT_EQ(service_.requestsOfKind(QStringLiteral("upload")).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(current));
}

TEST_F(CollectUpload, WhatIsRecordedWhileTheArchiveIsOnItsWayStays) {
  const QString folder = folderIn(OVHPConfig::currentDataRoom());
  const QString pid = QStringLiteral("1001");
  const QString version = QStringLiteral("2.0");
  auto& records = OVHPNewDataRecord::share();
  auto& queue = OVHPDataAutoSaveQueue::share();
  records.doCommIncrease(pid, version, "T", "k");
  records.doCommIncrease(pid, version, "T", "k");
  records.doCustomStringDataCollect(pid, version, "t1", "first");
  queue.dataAutoSave();
  const QString dayFile = folder + QStringLiteral("/data/") + today() + QStringLiteral(".xml");
  const QString textFile =
      folder + QStringLiteral("/custom/t1/") + today() + QStringLiteral(".txt");
  ASSERT_TRUE(QFileInfo::exists(dayFile));
  service_.setAnswer(QStringLiteral("upload"),
                     FakePlatformService::statusAnswer(QStringLiteral("ok")));
  service_.clearRequests();

  // The service said "open": the folder is zipped and the archive posted.
  auto& front = OVHPWebCommunicate::shareWebCommunicate();
  auto status = std::make_shared<OVHPCheckUploadStatusResponseParser>(&front);
  status->setProductID(pid);
  status->setProductVersion(version);
  status->setIsDirectUpload(true);
  OVHPUploadCollectData::share().checkUploadStatusCallBack(status.get(), 1);
  // Before the service's answer: more counts (one written, one still in
  // memory) and another string.
  records.doCommIncrease(pid, version, "T", "k");
  records.doCommIncrease(pid, version, "T", "n");
  queue.dataAutoSave();
  records.doCommIncrease(pid, version, "T", "n");
  records.doCustomStringDataCollect(pid, version, "t1", "second");
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !service_.requestsOfKind(QStringLiteral("upload")).isEmpty() && allIdle(); },
      60000));
  queue.dataAutoSave();

  // Only what the archive held is gone.
  QMap<QString, QString> counts;
  QDomDocument doc;
  ASSERT_TRUE(doc.setContent(testsupport::readFile(dayFile)));
  for (QDomElement p = doc.documentElement().firstChildElement("Target").firstChildElement("Param");
       !p.isNull(); p = p.nextSiblingElement("Param"))
    counts.insert(p.attribute("name"), p.text());
  EXPECT_EQ(counts, (QMap<QString, QString>{{"k", "1"}, {"n", "2"}}));
  EXPECT_EQ(testsupport::readFile(textFile), "second");
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/head.xml")));
  EXPECT_FALSE(QFileInfo::exists(archivePath()));
}

TEST_F(CollectUpload, NothingIsSentWhileTheImprovementProgrammeIsOff) {
  auto& defaults = platform::UserDefaults::standard();
  const QString last = folderIn(OVHPConfig::lastDataRoom());
  const QString current = folderIn(OVHPConfig::currentDataRoom());
  makeProduct(last, {QStringLiteral("17.03.08")}, 500);
  makeProduct(current, {QStringLiteral("17.03.09")}, 500);
  OVHPConfig::setProductCollectStatusByServer(QStringLiteral("1001"), QStringLiteral("2.0"), false);
  service_.clearRequests();

  // Off before anything is asked: no road reaches the service.
  defaults.setBool(false, QStringLiteral("OVHPParticipatePlan"));
  OVHPCheckUploadStatus check;
  check.startCheckDataCollectStatus();
  OVHPUploadCollectData::share().handleTimer();
  OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return allIdle() && check.webCommunicate().requestList().isIdle(); }, 60000));
  QTest::qWait(300);
  EXPECT_TRUE(service_.requests().isEmpty()) << service_.requests().size();

  // Switched off after the question went out: the answer sends nothing.
  defaults.setBool(true, QStringLiteral("OVHPParticipatePlan"));
  OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
  defaults.setBool(false, QStringLiteral("OVHPParticipatePlan"));
  ASSERT_TRUE(waitForRoad(1));
  EXPECT_TRUE(service_.requestsOfKind(QStringLiteral("upload")).isEmpty());
  EXPECT_TRUE(QFileInfo::exists(last));
  EXPECT_TRUE(QFileInfo::exists(current));
  EXPECT_FALSE(QFileInfo::exists(archivePath()));
  defaults.removeObjectForKey(QStringLiteral("OVHPParticipatePlan"));
}

TEST_F(CollectUpload, TheLaunchCheckAsksOnlyForSwitchesThatAreOff) {
  OVHPConfig::setProductCollectStatusByServer(QStringLiteral("1001"), QStringLiteral("2.0"), false);
  OVHPConfig::setProductCollectStatusByServer(QStringLiteral("1002"), QStringLiteral("1.0"), true);
  service_.clearRequests();
  OVHPCheckUploadStatus check;
  check.startCheckDataCollectStatus();
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return !service_.requestsOfKind(QStringLiteral("uploadstatus")).isEmpty() &&
               check.webCommunicate().requestList().isIdle();
      },
      60000));
  const auto asked = service_.requestsOfKind(QStringLiteral("uploadstatus"));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].path.contains("pid=1001&version_id=2.0"));
  // The fake answers "open": the switch is on now.
  EXPECT_TRUE(
      OVHPConfig::productCollectStatusFromServer(QStringLiteral("1001"), QStringLiteral("2.0")));
}

}  // namespace
