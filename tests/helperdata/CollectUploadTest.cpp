// The roads of usage data to the service: the status question, the archive
// posted, and the product folder kept until the service said "ok".

#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QFileInfo>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

#include "CollectTestEnv.h"
#include "OVHPAppleEventProcesser.h"
#include "OVHPCheckUploadStatus.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPComm.h"
#include "OVHPDataAutoSaveQueue.h"
#include "OVHPFileUploader.h"
#include "OVHPNewDataRecord.h"
#include "OVHPUploadByHelper.h"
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

  // The service said "open" to the status question of a product version:
  // the folder is zipped and the archive handed to the uploader, before
  // anything else runs.
  static void statusOpen(const QString& productId, const QString& version, bool direct) {
    auto& front = OVHPWebCommunicate::shareWebCommunicate();
    auto status = std::make_shared<OVHPCheckUploadStatusResponseParser>(&front);
    status->setProductID(productId);
    status->setProductVersion(version);
    status->setIsDirectUpload(direct);
    OVHPUploadCollectData::share().checkUploadStatusCallBack(status.get(), 1);
  }

  // The archive of a multipart post as python's zipfile unpacks it: its
  // files by name with their bytes; empty when it does not unpack.
  static QMap<QString, QByteArray> postedEntries(const QByteArray& body, const QString& name) {
    const qsizetype start = body.indexOf("\r\n\r\n") + 4;
    const qsizetype end = body.lastIndexOf("\r\n--0xZidivuv--\r\n");
    if (start < 4 || end < start) return {};
    const QString zip = testsupport::homeDir() + u'/' + name + QStringLiteral(".zip");
    const QString out = testsupport::homeDir() + u'/' + name;
    QDir(out).removeRecursively();
    if (!testsupport::writeFile(zip, body.mid(start, end - start))) return {};
    const int rc = testsupport::runProgram(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                        "assert z.testzip() is None\nz.extractall(sys.argv[2])"),
         zip, out},
        nullptr, nullptr, 120000);
    if (rc != 0) return {};
    QMap<QString, QByteArray> files;
    QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      files.insert(QDir(out).relativeFilePath(path), testsupport::readFile(path));
    }
    return files;
  }

  // The counts of the first target of a day file of the new layout, by key.
  static QMap<QString, QString> countsIn(const QString& dayFile) {
    QMap<QString, QString> counts;
    QDomDocument doc;
    if (!doc.setContent(testsupport::readFile(dayFile))) return counts;
    for (QDomElement p =
             doc.documentElement().firstChildElement("Target").firstChildElement("Param");
         !p.isNull(); p = p.nextSiblingElement("Param"))
      counts.insert(p.attribute("name"), p.text());
    return counts;
  }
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
    if (c.fault == FakePlatformService::Fault::None) {
      EXPECT_EQ(uploads.size(), 1);
    }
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

// The archive holds only files with an ending. One without was never sent,
// and the service's "ok" for the archive leaves it where it is.
TEST_F(CollectUpload, AFileTheArchiveLeftOutStaysAfterOk) {
  const QString folder = folderIn(OVHPConfig::currentDataRoom());
  const QString day = QStringLiteral("data/17.03.08.xml");
  for (const QString& leftOut :
       {QStringLiteral("notes"), QStringLiteral("data/README"), QStringLiteral("custom/t1/LOG")}) {
    SCOPED_TRACE(leftOut.toStdString());
    QDir(folder).removeRecursively();
    makeProduct(folder, {QStringLiteral("17.03.08")}, 500);
    const QByteArray kept = "not sent: " + leftOut.toUtf8();
    ASSERT_TRUE(testsupport::writeFile(folder + u'/' + leftOut, kept));
    service_.clearRequests();
    OVHPUploadCollectData::share().uploadCurrentData(QStringLiteral("1001"), QStringLiteral("2.0"));
    ASSERT_TRUE(waitForRoad(1));
    const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), 1);
    const auto posted = postedEntries(uploads[0].body, QStringLiteral("left-out"));
    EXPECT_TRUE(posted.contains(day)) << posted.keys().join(u' ').toStdString();
    EXPECT_FALSE(posted.contains(leftOut));
    // What was sent went; what was not is there as it was.
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + day));
    EXPECT_EQ(testsupport::readFile(folder + u'/' + leftOut), kept);
  }
}

// The last client stops while the archive is on its way: the rooms swap and
// counting goes on in the other room, in a day file of the same name. The
// service's "ok" takes the counts sent from the room they were zipped in;
// those of the other room all stay.
TEST_F(CollectUpload, WhatWasSentGoesFromItsOwnRoomWhenTheRoomsSwapBeforeTheAnswer) {
  const QString pid = QStringLiteral("1001");
  const QString version = QStringLiteral("2.0");
  auto& records = OVHPNewDataRecord::share();
  auto& queue = OVHPDataAutoSaveQueue::share();
  for (int i = 0; i < 3; ++i) records.doCommIncrease(pid, version, "T", "k");
  queue.dataAutoSave();
  const QString zipped = folderIn(OVHPConfig::currentDataRoom());
  const QString day = QStringLiteral("/data/") + today() + QStringLiteral(".xml");
  ASSERT_EQ(countsIn(zipped + day), (QMap<QString, QString>{{"k", "3"}}));
  service_.clearRequests();

  statusOpen(pid, version, true);
  // Before the service answers (the answer needs the event loop).
  queue.forceSaveAndRelease();
  OVHPConfig::changeDataCollectDefaults();
  const QString next = folderIn(OVHPConfig::currentDataRoom());
  ASSERT_NE(next, zipped);
  for (int i = 0; i < 2; ++i) records.doCommIncrease(pid, version, "T", "k");
  queue.dataAutoSave();
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return !service_.requestsOfKind(QStringLiteral("upload")).isEmpty() && allIdle(); },
      60000));
  queue.dataAutoSave();

  const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
  ASSERT_EQ(uploads.size(), 1);
  EXPECT_TRUE(postedEntries(uploads[0].body, QStringLiteral("swapped")).contains(day.mid(1)));
  EXPECT_FALSE(QFileInfo::exists(zipped)) << "the counts sent are still there to be sent again";
  EXPECT_EQ(countsIn(next + day), (QMap<QString, QString>{{"k", "2"}}));
}

// The archives of a product version share one name per day. While one waits
// in the uploader's queue (behind another product's), a second of the same
// product version (the other road, the other room) must not be made over
// it: each folder is posted once, with its own files, and goes after its
// own "ok".
TEST_F(CollectUpload, AnArchiveWaitingInTheQueueIsNotMadeOverByTheNextOfItsProductVersion) {
  const QString other = OVHPConfig::currentDataRoom() + QStringLiteral("/1002/1.0");
  const QString current = folderIn(OVHPConfig::currentDataRoom());
  const QString last = folderIn(OVHPConfig::lastDataRoom());
  makeProduct(other, {QStringLiteral("17.03.01")}, 500);
  makeProduct(current, {QStringLiteral("17.03.09")}, 700);
  makeProduct(last, {QStringLiteral("17.03.07")}, 600);
  const QByteArray currentDay = testsupport::readFile(current + "/data/17.03.09.xml");
  const QByteArray lastDay = testsupport::readFile(last + "/data/17.03.07.xml");
  service_.clearRequests();

  statusOpen(QStringLiteral("1002"), QStringLiteral("1.0"), true);
  statusOpen(QStringLiteral("1001"), QStringLiteral("2.0"), true);
  statusOpen(QStringLiteral("1001"), QStringLiteral("2.0"), false);
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return service_.requestsOfKind(QStringLiteral("upload")).size() >= 2 && allIdle(); },
      60000));

  EXPECT_FALSE(QFileInfo::exists(current));
  EXPECT_FALSE(QFileInfo::exists(last));
  EXPECT_FALSE(QFileInfo::exists(archivePath()));
  const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
  QList<QMap<QString, QByteArray>> posted;
  for (int i = 0; i < uploads.size(); ++i)
    posted << postedEntries(uploads[i].body, QStringLiteral("queued-%1").arg(i));
  ASSERT_EQ(posted.size(), 3);
  EXPECT_TRUE(posted[0].contains("data/17.03.01.xml"));
  EXPECT_EQ(posted[1].value("data/17.03.09.xml"), currentDay)
      << posted[1].keys().join(u' ').toStdString();
  EXPECT_EQ(posted[2].value("data/17.03.07.xml"), lastDay)
      << posted[2].keys().join(u' ').toStdString();
}

// A client counts from a thread of its own (its events run on the helper's
// main thread) and now and then asks for its direct upload, while the
// scheduled road uploads the last room and the rooms swap, the service
// taking every archive. In the end every count has reached the service
// exactly once: none lost, none sent twice.
TEST_F(CollectUpload, EveryCountReachesTheServiceOnceWhileBothRoadsUploadAndTheRoomsSwap) {
  constexpr int kCounts = 600;
  const QString pid = QStringLiteral("1001");
  const QString version = QStringLiteral("2.0");
  auto& queue = OVHPDataAutoSaveQueue::share();
  auto& defaults = platform::UserDefaults::standard();
  OVHPConfig::setProductCollectSettings(pid, version, true);
  auto& receiver = OVHPAppleEventProcesser::share();
  ASSERT_TRUE(receiver.registerHandlerFactory(QStringLiteral("OVHPUploadByHelper"),
                                              [] { return new OVHPUploadByHelper; }));
  service_.clearRequests();

  std::atomic<bool> clientDone{false};
  std::thread client([&] {
    QRandomGenerator rng(5);
    for (int i = 0; i < kCounts; ++i) {
      receiver.reflection(QStringLiteral("OVHPUploadByHelper"),
                          QStringLiteral("collectData:version:collectionType:target:keyID:value:"),
                          {pid, version, QStringLiteral("3"), QStringLiteral("T"),
                           i % 3 ? QStringLiteral("k") : QStringLiteral("n"), QString()},
                          QStringLiteral("com.zadovizo.client"));
      if (i % 40 == 39)
        receiver.reflection(QStringLiteral("OVHPUploadByHelper"),
                            QStringLiteral("directUploadData:version:"), {pid, version},
                            QStringLiteral("com.zadovizo.client"));
      std::this_thread::sleep_for(std::chrono::microseconds(rng.bounded(3000)));
    }
    clientDone = true;
  });
  QRandomGenerator rng(11);
  while (!clientDone) {
    switch (rng.bounded(4)) {
      case 0:
        queue.dataAutoSave();
        break;
      case 1:  // the last client product stops
        queue.forceSaveAndRelease();
        OVHPConfig::changeDataCollectDefaults();
        break;
      case 2:  // the scheduled road, as on another day
        defaults.removeObjectForKey(QStringLiteral("DataCollectTimeRecord"));
        OVHPUploadCollectData::share().handleTimer();
        break;
      default:
        break;
    }
    QTest::qWait(int(rng.bounded(5, 40)));
  }
  client.join();

  // Whatever is left goes now, the last room and the current one, until
  // both are empty.
  const auto dataLeft = [&] {
    for (const QString& room : {OVHPConfig::currentDataRoom(), OVHPConfig::lastDataRoom()}) {
      QDirIterator it(folderIn(room) + QStringLiteral("/data"), QDir::Files,
                      QDirIterator::Subdirectories);
      if (it.hasNext()) return true;
    }
    return false;
  };
  for (int round = 0; round < 6 && dataLeft(); ++round) {
    queue.forceSaveAndRelease();
    defaults.removeObjectForKey(QStringLiteral("DataCollectTimeRecord"));
    const qsizetype asked = service_.requestsOfKind(QStringLiteral("uploadstatus")).size();
    OVHPUploadCollectData::share().handleTimer();
    OVHPUploadCollectData::share().uploadCurrentData(pid, version);
    ASSERT_TRUE(waitForRoad(int(asked) + 1));
    QTest::qWait(100);
    ASSERT_TRUE(waitForRoad(int(asked) + 1));
    OVHPConfig::changeDataCollectDefaults();
  }
  EXPECT_FALSE(dataLeft());

  // What the service got, summed over every archive it took.
  const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
  qint64 received = 0;
  QStringList zips;
  for (int i = 0; i < uploads.size(); ++i) {
    const QByteArray& body = uploads[i].body;
    const qsizetype start = body.indexOf("\r\n\r\n") + 4;
    const qsizetype end = body.lastIndexOf("\r\n--0xZidivuv--\r\n");
    ASSERT_TRUE(start >= 4 && end > start);
    zips << testsupport::homeDir() + QStringLiteral("/counted-%1.zip").arg(i);
    ASSERT_TRUE(testsupport::writeFile(zips.last(), body.mid(start, end - start)));
  }
  QByteArray out;
  ASSERT_EQ(
      testsupport::runProgram(
          QStringLiteral("python3"),
          QStringList{QStringLiteral("-c"),
                      QStringLiteral("import sys, zipfile, xml.etree.ElementTree as ET\n"
                                     "total = 0\n"
                                     "for p in sys.argv[1:]:\n"
                                     "  z = zipfile.ZipFile(p)\n"
                                     "  for n in z.namelist():\n"
                                     "    if n.startswith('data/') and n.endswith('.xml'):\n"
                                     "      for c in ET.fromstring(z.read(n)).iter('Param'):\n"
                                     "        total += int(c.text)\n"
                                     "print(total)\n")} +
              zips,
          &out, nullptr, 120000),
      0);
  received = out.trimmed().toLongLong();
  EXPECT_EQ(received, kCounts) << uploads.size() << " archives taken";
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
