// A client's usage counts through the running helper program to the
// platform service: counted over the channel by the client's own link,
// written to the day files, zipped and posted after the status question;
// the product folder goes only when the service said "ok".

#include <QDate>
#include <QDomDocument>

#include "EndToEndTestEnv.h"
#include "FakePlatformService.h"
#include "OVHPHelperSocketLink.h"

using namespace endtoend;
using testsupport::FakePlatformService;
using Kind = OVHPUsageCount::Kind;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("yy.MM.dd")); }

// The archive of a multipart "log" post unpacked by python's zipfile: its
// entries by name, with their bytes (empty when it does not unpack).
QMap<QString, QByteArray> postedArchive(const QByteArray& body, const QString& name) {
  const qsizetype start = body.indexOf("\r\n\r\n") + 4;
  const qsizetype end = body.lastIndexOf("\r\n--0xZidivuv--\r\n");
  if (start < 4 || end < start) return {};
  const QString zip = testsupport::homeDir() + "/" + name + ".zip";
  const QString out = testsupport::homeDir() + "/" + name;
  QDir(out).removeRecursively();
  if (!testsupport::writeFile(zip, body.mid(start, end - start))) return {};
  const int rc = testsupport::runProgram(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                      "assert z.testzip() is None\nz.extractall(sys.argv[2])"),
       zip, out},
      nullptr, nullptr, 120000);
  return rc == 0 ? filesBelow(out) : QMap<QString, QByteArray>();
}

// The count of a key in a day file of the new layout ("" when absent).
QString countIn(const QByteArray& dayFile, const QString& target, const QString& type,
                const QString& key) {
  QDomDocument doc;
  if (!doc.setContent(dayFile)) return QStringLiteral("<not XML>");
  for (QDomElement t = doc.documentElement().firstChildElement("Target"); !t.isNull();
       t = t.nextSiblingElement("Target")) {
    if (t.attribute("name") != target || t.attribute("type") != type) continue;
    for (QDomElement p = t.firstChildElement("Param"); !p.isNull();
         p = p.nextSiblingElement("Param"))
      if (p.attribute("name") == key) return p.text();
  }
  return QString();
}

class EndToEndCounts : public HelperRun {
 protected:
  void SetUp() override {
    // No windows: the service offers no ads.
    service.setFault(QStringLiteral("ads"), FakePlatformService::Fault::NotFound);
    helperapp::installFakeProduct(kClientId, "3571", "2.0", false);
    helperapp::installFakeProduct("com.zadovizo.other", "4000", "1.0", false);
  }

  // The client counts through its link: three uses of a common item, two of
  // an auto-created one, one custom text.
  void countThroughTheLink(OVHPHelperSocketLink& link) {
    const qint64 taken = offMain([&] {
      if (!link.start(QCoreApplication::applicationPid())) return qint64(-1);
      return link.collectData({Kind::Common, "MainFeature", "Convert", 3}) +
             link.collectData({Kind::AutoCreated, "RecordTime", "42", 2}) +
             link.collectData({Kind::CustomString, "Feedback", "fast & small", 1});
    });
    ASSERT_EQ(taken, 6);
  }

  QString productFolder(const QString& version) const {
    QString room = helperDefaults().value("CurrentDataRoom").toString();
    if (room.isEmpty())
      room = platform::Paths::applicationSupport() + "/zadovizo/Helper/Log/Data/Room";
    return room + "/3571/" + version;
  }
  static QStringList archivesWaiting() {
    const QString room = helperDefaults().value("RoomLanuch").toString();
    return room.isEmpty() ? QStringList() : QDir(room).entryList({"*.zip"}, QDir::Files);
  }
  // The upload road has run: the status question came before the post, the
  // post was answered and its archive deleted.
  void waitForThePost(int posts) {
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return service.requestsOfKind("upload").size() >= posts && archivesWaiting().isEmpty();
        },
        120000))
        << helperLog().toStdString();
    const auto all = service.requests();
    qsizetype asked = -1;
    qsizetype posted = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
      const QString kind = FakePlatformService::kindOf(all[i]);
      if (kind == "uploadstatus" && asked < 0) asked = i;
      if (kind == "upload" && posted < 0) posted = i;
    }
    ASSERT_GE(asked, 0);
    EXPECT_LT(asked, posted) << "posted before the status question";
    EXPECT_TRUE(all[asked].path.contains("pid=3571&version_id=2.0")) << all[asked].path.constData();
  }
  static QString uploadRecord() {
    return helperDefaults().value("DataCollectTimeRecord").toMap().value("3571").toString();
  }

  FakePlatformService service;
};

TEST_F(EndToEndCounts, TheClientsAskedUploadPostsTheDayFilesAndTheFolderGoesOnlyAfterOk) {
  service.setAnswer("upload", FakePlatformService::statusAnswer("fail"));
  startHelper(service.infoPlistEntries());
  OVHPHelperSocketLink link(kHelperId, "3571", "2.0", kClientId);
  countThroughTheLink(link);

  // Refused: the archive posted holds exactly the files the helper wrote,
  // and they stay.
  ASSERT_EQ(call("OVHPUploadByHelper", "directUploadData:version:", {"3571", "2.0"}),
            OVHPEventConnection::Status::Ok);
  waitForThePost(1);
  const QString folder = productFolder("2.0");
  ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
  const QMap<QString, QByteArray> written = filesBelow(folder);
  const QString day = "data/" + today() + ".xml";
  const QString custom = "custom/Feedback/" + today() + ".txt";
  EXPECT_EQ(written.keys(), (QStringList{custom, day, "head.xml"}));
  EXPECT_EQ(countIn(written.value(day), "MainFeature", "predefine", "Convert"), "3")
      << written.value(day).constData();
  EXPECT_EQ(countIn(written.value(day), "RecordTime", "automatical", "42"), "2");
  EXPECT_TRUE(written.value(custom).contains("fast & small")) << written.value(custom).constData();
  const auto firstPost = service.requestsOfKind("upload");
  ASSERT_EQ(firstPost.size(), 1);
  EXPECT_TRUE(firstPost[0].body.contains("filename=\"3571_2.0_" + today().toLatin1() + ".zip\""));
  EXPECT_EQ(postedArchive(firstPost[0].body, "refused"), written);
  EXPECT_EQ(uploadRecord(), "");

  // Accepted: the same archive again, then the folder is gone and the day
  // recorded.
  service.setAnswer("upload", FakePlatformService::statusAnswer("ok"));
  service.clearRequests();
  ASSERT_EQ(call("OVHPUploadByHelper", "directUploadData:version:", {"3571", "2.0"}),
            OVHPEventConnection::Status::Ok);
  waitForThePost(1);
  ASSERT_TRUE(testsupport::waitFor([&] { return !QFileInfo::exists(folder); }, 60000));
  ASSERT_TRUE(testsupport::waitFor([&] { return uploadRecord() == today(); }, 60000))
      << uploadRecord().toStdString();
  const auto secondPost = service.requestsOfKind("upload");
  ASSERT_EQ(secondPost.size(), 1);
  EXPECT_EQ(postedArchive(secondPost[0].body, "accepted"), written);
}

TEST_F(EndToEndCounts, AClientsStopPostsItsCountsWhileAnotherProductStays) {
  struct Case {
    const char* what;
    QByteArray answer;
    bool taken;
  };
  const Case cases[] = {
      {"refused", FakePlatformService::statusAnswer("fail"), false},
      {"ok", FakePlatformService::statusAnswer("ok"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service.clearRequests();
    service.setAnswer("upload", c.answer);
    startHelper(service.infoPlistEntries());
    // Another product keeps running: the stop does not end the helper and
    // the stopped product's room is posted at once.
    OVHPHelperSocketLink other(kHelperId, "4000", "1.0", "com.zadovizo.other");
    ASSERT_TRUE(offMain([&] { return other.start(QCoreApplication::applicationPid()); }));
    OVHPHelperSocketLink link(kHelperId, "3571", "2.0", kClientId);
    countThroughTheLink(link);
    const QString folder = productFolder("2.0");
    ASSERT_TRUE(offMain([&] { return link.stop(); }));
    waitForThePost(1);
    const auto posts = service.requestsOfKind("upload");
    ASSERT_EQ(posts.size(), 1);
    const auto entries = postedArchive(posts[0].body, QStringLiteral("stop-") + c.what);
    const QString day = "data/" + today() + ".xml";
    EXPECT_TRUE(entries.contains("head.xml"));
    // The counts of this run (added to what an earlier case left behind).
    EXPECT_EQ(countIn(entries.value(day), "MainFeature", "predefine", "Convert"),
              c.taken ? "6" : "3")
        << entries.value(day).constData();
    if (c.taken) {
      ASSERT_TRUE(testsupport::waitFor([&] { return !QFileInfo::exists(folder); }, 60000));
      EXPECT_EQ(uploadRecord(), today());
    } else {
      EXPECT_EQ(filesBelow(folder), entries);
      EXPECT_EQ(uploadRecord(), "");
    }
    EXPECT_EQ(helperProcess().state(), QProcess::Running);
    endHelper();
  }
}

}  // namespace
