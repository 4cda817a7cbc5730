// Product download tasks without the network: the state machine, the
// percentage, the record in the state file (written byte for byte, read
// back with its filters), the resume data and the file names a server may
// suggest.

#include <gtest/gtest.h>

#include <QDomDocument>
#include <QTemporaryDir>

#include "../helper/HelperAppTestEnv.h"
#include "DownloadTestSupport.h"
#include "OVHPComm.h"
#include "OVHPDownloadList.h"
#include "OVHPDownloadManager.h"
#include "OVHPDownloadTask.h"
#include "OVHPURLDownload.h"

using namespace downloadtest;

namespace {

// What a task told its delegate, one word per message.
struct TaskLog : OVHPDownloadTaskDelegate {
  QStringList said;
  void downloadDidBegined(OVHPDownloadTask*) override { said << "begin"; }
  void downloadFailWithError(OVHPDownloadTask*, const OVHPWebError&) override { said << "fail"; }
  void downloadDidStoped(OVHPDownloadTask*) override { said << "stopped"; }
  void downloadWaitForInstallDidStoped(OVHPDownloadTask*) override { said << "installStopped"; }
  void downloadDidFinished(OVHPDownloadTask*, const QString& path) override {
    said << "finished " + path;
  }
  void downloadTaskDidInstalled(OVHPDownloadTask*) override { said << "installed"; }
  void downloadTaskDidInstallNextTime(OVHPDownloadTask*) override { said << "nextTime"; }
};

// Text as it stands in an XML element ("&" and "<" escaped).
QString xmlText(const QString& text) {
  QString out = text;
  out.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
  return out;
}

}  // namespace

TEST(DownloadTaskStates, OperationsMoveAndReportAsTheTableSays) {
  enum Op { Start, Stop, Clear, Waiting, Continue, WaitForInstall, Installed, NextTime };
  struct Case {
    qint32 from;
    Op op;
    qint32 to;
    const char* said;  // messages, "|"-separated; "finished" stands for "finished <destination>"
  } cases[] = {
      // start acts in 1, 4 and 6 only
      {0, Start, 0, ""},
      {1, Start, 2, ""},
      {4, Start, 2, ""},  // no resume data: from the beginning
      {6, Start, 6, "finished"},
      {3, Start, 3, ""},
      {5, Start, 5, ""},
      {7, Start, 7, ""},
      {8, Start, 8, ""},
      {9, Start, 9, ""},
      // stop
      {1, Stop, 3, ""},
      {4, Stop, 3, ""},
      {2, Stop, 2, ""},  // no running transfer: nothing happens
      {6, Stop, 8, "installStopped"},
      {0, Stop, 0, ""},
      {3, Stop, 3, ""},
      {7, Stop, 7, ""},
      {8, Stop, 8, ""},
      {9, Stop, 9, ""},
      // the plain setters
      {6, Clear, 1, ""},
      {9, Waiting, 1, ""},
      {3, Continue, 4, ""},
      {8, WaitForInstall, 6, ""},
      {6, Installed, 7, "installed"},
      {6, NextTime, 8, "nextTime"},
  };
  const QString destination = testsupport::homeDir() + QStringLiteral("/dl/product.iso");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " operation " << int(c.op));
    // Nothing listens at port 9: a started transfer fails later, never here.
    OVHPDownloadTask task(QStringLiteral("1001"), QStringLiteral("2.0"),
                          QStringLiteral("http://127.0.0.1:9/product.iso"), destination);
    TaskLog log;
    task.setDelegate(&log);
    task.setStateForTesting(c.from);
    task.setExpectedContentLength(100);
    task.setDownloadedSoFar(40);
    switch (c.op) {
      case Start:
        task.start();
        break;
      case Stop:
        task.stop();
        break;
      case Clear:
        task.clear();
        break;
      case Waiting:
        task.waiting();
        break;
      case Continue:
        task.continue_();
        break;
      case WaitForInstall:
        task.waitForInstall();
        break;
      case Installed:
        task.installed();
        break;
      case NextTime:
        task.installedNextTime();
        break;
    }
    EXPECT_EQ(task.state(), c.to);
    QString expected = QString::fromLatin1(c.said);
    expected.replace(QStringLiteral("finished"), QStringLiteral("finished ") + destination);
    EXPECT_EQ(log.said.join(u'|'), expected);
    const bool started = c.op == Start && c.to == 2;
    EXPECT_EQ(task.urlDownload() != nullptr, started);
    if (c.op == Clear || started) {
      EXPECT_EQ(task.expectedContentLength(), 0);
      EXPECT_EQ(task.downloadedSoFar(), 0);
    }
    task.setDelegate(nullptr);
  }
}

TEST(DownloadTaskStates, NamesAndPercentages) {
  const struct {
    qint32 state;
    const char* name;
  } names[] = {{1, "Waiting"},         {2, "Downloading"},       {3, "Stop"},
               {4, "WaitForContinue"}, {5, "DownloadFinished"},  {6, "WaitForInstall"},
               {7, "InstallFinished"}, {8, "dtInstallNextTime"}, {9, "Error"}};
  for (const auto& n : names) {
    EXPECT_EQ(OVHPDownloadTask::stateToString(n.state), QLatin1String(n.name));
    EXPECT_EQ(OVHPDownloadTask::stringToState(QLatin1String(n.name)), n.state);
  }
  EXPECT_EQ(OVHPDownloadTask::stateToString(0), "Waiting");
  EXPECT_EQ(OVHPDownloadTask::stateToString(42), "Waiting");
  EXPECT_EQ(OVHPDownloadTask::stringToState(QStringLiteral("InstallNextTime")), 1);
  EXPECT_EQ(OVHPDownloadTask::stringToState(QStringLiteral("waiting")), 1);
  EXPECT_EQ(OVHPDownloadTask::stringToState(QString()), 1);

  const struct {
    qint64 expected, soFar;
    float percent;
  } percents[] = {
      {0, 0, 0},
      {0, 500, 0},
      {-1, 500, 0},  // no length: no percentage
      {200, 50, 25},
      {3, 1, 33},
      {3, 2, 66},                              // the integer quotient
      {qint64(1) << 40, qint64(1) << 39, 50},  // 64-bit products
      {100, 100, 100},
  };
  for (const auto& p : percents) {
    OVHPDownloadTask task;
    task.setExpectedContentLength(p.expected);
    task.setDownloadedSoFar(p.soFar);
    EXPECT_EQ(task.progress(), p.percent) << p.expected << " " << p.soFar;
  }

  OVHPDownloadTask a(QStringLiteral("1001"), {}, {}, {});
  OVHPDownloadTask b(QStringLiteral("1001"), QStringLiteral("9"), {}, {});
  OVHPDownloadTask c(QStringLiteral("1002"), {}, {}, {});
  EXPECT_TRUE(a.sameTask(&a));
  EXPECT_TRUE(a.sameTask(&b));
  EXPECT_FALSE(a.sameTask(&c));
  EXPECT_FALSE(a.sameTask(nullptr));
  EXPECT_TRUE(a.sameTaskByProductID(QStringLiteral("1001")));
  EXPECT_FALSE(a.sameTaskByProductID(QStringLiteral("100")));
}

TEST(DownloadStateFile, WritesTheRecordsByteForByteAndReadsThemBack) {
  helperapp::useHelperBundle({{QStringLiteral("PID"), QStringLiteral("3500")}});
  const QString dir = testsupport::homeDir() + QStringLiteral("/state");
  const QString stateFile = dir + QStringLiteral("/downloadInfo.xml");
  const QString dest1 = dir + QStringLiteral("/files/Update 2.iso");
  const QString url1 = QStringLiteral("http://127.0.0.1:9/p/Update%202.iso?a=1&b=2");
  // The stopped download's partial file, as long as its resume data says.
  ASSERT_TRUE(testsupport::writeFile(dest1 + QStringLiteral(".part"), payload(4096, 1)));
  const QByteArray resume1 =
      OVHPURLDownload::makeResumeData({url1, QStringLiteral("\"v1\""), 4096});

  Recorder recorder;
  recorder.vetoed << QStringLiteral("6006");
  {
    OVHPDownloadManager manager;
    manager.setDelegate(&recorder);
    auto& list = manager.downloadList();
    auto t1 = list.addDownloadTaskWithProductInfo(QStringLiteral("1001"), QStringLiteral("2.0.1"),
                                                  url1, dest1);
    t1->setStateForTesting(OVHPDownloadTask::Stop);
    t1->setExpectedContentLength(5000000000);
    t1->setDownloadedSoFar(4096);
    t1->setResumeData(resume1);
    auto t2 =
        list.addDownloadTaskWithProductInfo(QStringLiteral("2002"), QStringLiteral("1.5"),
                                            QStringLiteral("http://h.example/c.zip"), QString());
    t2->setBindAppName(QStringLiteral("Companion <&>"));
    t2->setBindedProductPID(QStringLiteral("1001"));
    t2->setBindAppPID(QStringLiteral("2002"));
    t2->setBindAppVersion(QStringLiteral("1.5"));
    t2->setBindAppAction(QStringLiteral("3"));
    t2->waiting();
    auto t3 =
        list.addDownloadTaskWithProductInfo(QStringLiteral("3003"), QStringLiteral("1"),
                                            QStringLiteral("http://h.example/e.iso"), QString());
    t3->setStateForTesting(OVHPDownloadTask::Error);
    t3->setExpectedContentLength(-1);
    t3->setDownloadError(OVHPWebError::network(-1011, QStringLiteral("status 500")));
    // Never written: a task not queued yet, the helper's own update, a veto.
    list.addDownloadTaskWithProductInfo(QStringLiteral("4004"), {}, {}, {});
    list.addDownloadTaskWithProductInfo(QStringLiteral("3500"), QStringLiteral("9"),
                                        QStringLiteral("http://h.example/helper.iso"), {})
        ->waiting();
    list.addDownloadTaskWithProductInfo(QStringLiteral("6006"), QStringLiteral("1"),
                                        QStringLiteral("http://h.example/v.iso"), {})
        ->waiting();
    auto t7 =
        list.addDownloadTaskWithProductInfo(QStringLiteral("7007"), QStringLiteral("3"),
                                            QStringLiteral("http://h.example/i.iso"), QString());
    t7->setStateForTesting(OVHPDownloadTask::InstallFinished);

    EXPECT_FALSE(manager.saveDownloadInfo(stateFile)) << "nothing changed yet";
    EXPECT_FALSE(QFile::exists(stateFile));
    manager.setDownloadInfoDirty(true);
    ASSERT_TRUE(manager.saveDownloadInfo(stateFile));
    EXPECT_EQ(manager.cacheLastInputDownloadInfoFile(), stateFile);
    EXPECT_FALSE(manager.downloadInfoDirty());
    manager.setDelegate(nullptr);
  }

  const QString expected =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<DownloadTasks>\n"
          "    <downloadTask>\n"
          "        <productID>1001</productID>\n"
          "        <productVersion>2.0.1</productVersion>\n"
          "        <downloadURLString>%1</downloadURLString>\n"
          "        <destination>%2</destination>\n"
          "        <expectedContentLength>5000000000</expectedContentLength>\n"
          "        <downloadedSoFar>4096</downloadedSoFar>\n"
          "        <state>Stop</state>\n"
          "        <resumeData>%3</resumeData>\n"
          "    </downloadTask>\n"
          "    <downloadTask>\n"
          "        <productID>2002</productID>\n"
          "        <productVersion>1.5</productVersion>\n"
          "        <downloadURLString>http://h.example/c.zip</downloadURLString>\n"
          "        <destination/>\n"
          "        <expectedContentLength>0</expectedContentLength>\n"
          "        <downloadedSoFar>0</downloadedSoFar>\n"
          "        <state>Waiting</state>\n"
          "        <bindedAppPID>1001</bindedAppPID>\n"
          "        <bindAppName>Companion &lt;&amp;></bindAppName>\n"
          "    </downloadTask>\n"
          "    <downloadTask>\n"
          "        <productID>3003</productID>\n"
          "        <productVersion>1</productVersion>\n"
          "        <downloadURLString>http://h.example/e.iso</downloadURLString>\n"
          "        <destination/>\n"
          "        <expectedContentLength>-1</expectedContentLength>\n"
          "        <downloadedSoFar>0</downloadedSoFar>\n"
          "        <state>Error</state>\n"
          "        <errorDescription>status 500</errorDescription>\n"
          "    </downloadTask>\n"
          "    <downloadTask>\n"
          "        <productID>7007</productID>\n"
          "        <productVersion>3</productVersion>\n"
          "        <downloadURLString>http://h.example/i.iso</downloadURLString>\n"
          "        <destination/>\n"
          "        <expectedContentLength>0</expectedContentLength>\n"
          "        <downloadedSoFar>0</downloadedSoFar>\n"
          "        <state>InstallFinished</state>\n"
          "    </downloadTask>\n"
          "</DownloadTasks>\n")
          .arg(xmlText(url1), xmlText(dest1), xmlText(QString::fromUtf8(resume1)));
  EXPECT_EQ(testsupport::readFile(stateFile), expected.toUtf8());

  // Read back: the error and the installed task stay out, the stopped one
  // keeps its resume data, the unwritten fields are empty.
  OVHPDownloadManager again;
  EXPECT_TRUE(again.loadDownloadInfo(stateFile));
  const auto& tasks = again.downloadList().downloadList();
  ASSERT_EQ(tasks.size(), 2);
  EXPECT_EQ(tasks[0]->productID(), "1001");
  EXPECT_EQ(tasks[0]->productVersion(), "2.0.1");
  EXPECT_EQ(tasks[0]->downloadURLString(), url1);
  EXPECT_EQ(tasks[0]->destination(), dest1);
  EXPECT_EQ(tasks[0]->state(), OVHPDownloadTask::Stop);
  EXPECT_EQ(tasks[0]->expectedContentLength(), 5000000000);
  EXPECT_EQ(tasks[0]->downloadedSoFar(), 4096);
  EXPECT_EQ(tasks[0]->resumeData(), resume1);
  EXPECT_EQ(tasks[1]->productID(), "2002");
  EXPECT_EQ(tasks[1]->state(), OVHPDownloadTask::Waiting);
  EXPECT_EQ(tasks[1]->bindAppName(), "Companion <&>");
  EXPECT_EQ(tasks[1]->bindedProductPID(), "1001");
  EXPECT_TRUE(tasks[1]->bindAppPID().isEmpty());
  EXPECT_TRUE(tasks[1]->bindAppVersion().isEmpty());
  EXPECT_TRUE(tasks[1]->bindAppAction().isEmpty());
  EXPECT_EQ(again.currentTask(), nullptr) << "loading starts nothing";
  EXPECT_EQ(again.downloadTaskState(QStringLiteral("1001")), 3);
  EXPECT_EQ(again.downloadTaskState(QStringLiteral("3003")), 0);

  // The installed product is still known from the file itself.
  again.setDownloadedStateFileForTesting(stateFile);
  again.getDownloadedState();
  EXPECT_EQ(again.downloadedStateDic(),
            (QMap<QString, QString>{{QStringLiteral("7007"), QStringLiteral("InstallFinished")}}));

  // The next write drops what was not loaded.
  again.setDownloadInfoDirty(true);
  ASSERT_TRUE(again.saveDownloadInfo(stateFile));
  const QByteArray rewritten = testsupport::readFile(stateFile);
  EXPECT_TRUE(rewritten.contains("<productID>1001</productID>"));
  EXPECT_FALSE(rewritten.contains("<productID>3003</productID>"));
  EXPECT_FALSE(rewritten.contains("<productID>7007</productID>"));
}

TEST(DownloadStateFile, KeepsAForeignRootAndNeverReplacesAnUnreadableFile) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/state");
  const QString own = dir + QStringLiteral("/own.xml");
  ASSERT_TRUE(testsupport::writeFile(
      own,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Tasks kind=\"mine\"><old/><older/></Tasks>\n"));
  const QString broken = dir + QStringLiteral("/broken.xml");
  const QByteArray brokenBytes = "<DownloadTasks><downloadTask><productID>1";
  ASSERT_TRUE(testsupport::writeFile(broken, brokenBytes));

  OVHPDownloadManager manager;
  auto task = manager.downloadList().addDownloadTaskWithProductInfo(
      QStringLiteral("1001"), QStringLiteral("1"), QStringLiteral("http://h.example/a"), {});
  task->waiting();
  manager.setDownloadInfoDirty(true);
  ASSERT_TRUE(manager.saveDownloadInfo(own));
  const auto doc = OVHPComm::loadXMLDocument(own);
  ASSERT_TRUE(doc);
  const QDomElement root = doc->documentElement();
  EXPECT_EQ(root.tagName(), "Tasks");
  EXPECT_EQ(root.attribute(QStringLiteral("kind")), "mine");
  EXPECT_TRUE(root.firstChildElement(QStringLiteral("old")).isNull());
  EXPECT_EQ(root.firstChildElement(QStringLiteral("downloadTask"))
                .firstChildElement(QStringLiteral("productID"))
                .text(),
            "1001");

  manager.setDownloadInfoDirty(true);
  EXPECT_FALSE(manager.saveDownloadInfo(broken));
  EXPECT_EQ(testsupport::readFile(broken), brokenBytes);
  EXPECT_TRUE(manager.downloadInfoDirty());

  // A missing or broken file loads nothing.
  OVHPDownloadManager fresh;
  EXPECT_TRUE(fresh.loadDownloadInfo(broken));
  EXPECT_TRUE(fresh.loadDownloadInfo(dir + QStringLiteral("/missing.xml")));
  EXPECT_EQ(fresh.downloadList().count(), 0);
}

TEST(DownloadStateFile, ReadingBackTheStateDependsOnTheFilesLeft) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/readback");
  const QString url = QStringLiteral("http://127.0.0.1:9/f.iso");
  struct Case {
    const char* name;
    const char* state;    // as written
    bool complete;        // a file at the destination
    qint64 partSize;      // -1: no partial file
    qint64 resumeOffset;  // -1: no resume data
    bool otherUrl;        // resume data of another address
    qint32 expectedState;
    bool keepsResume;
  } cases[] = {
      {"downloading, file complete", "Downloading", true, -1, -1, false, 1, false},
      {"downloading, nothing on disk", "Downloading", false, -1, -1, false, 1, false},
      {"downloading, partial fits", "Downloading", false, 3000, 3000, false, 4, true},
      {"downloading, partial grew after the record", "Downloading", false, 5000, 3000, false, 4,
       true},
      {"downloading, partial shorter", "Downloading", false, 2000, 3000, false, 1, false},
      {"downloading, resume of another address", "Downloading", false, 3000, 3000, true, 1, false},
      {"stopped, partial fits", "Stop", false, 3000, 3000, false, 3, true},
      {"stopped, partial grew", "Stop", false, 5000, 3000, false, 1, false},
      {"stopped, no partial", "Stop", false, -1, 3000, false, 1, false},
      {"waiting to continue, partial fits", "WaitForContinue", false, 3000, 3000, false, 4, true},
      {"waiting for install, file complete", "WaitForInstall", true, -1, -1, false, 8, false},
      {"waiting for install, file gone", "WaitForInstall", false, -1, -1, false, 1, false},
      {"put off, file gone", "dtInstallNextTime", false, -1, -1, false, 1, false},
      {"put off, file complete", "dtInstallNextTime", true, -1, -1, false, 8, false},
      {"installed, file gone", "InstallFinished", false, -1, -1, false, 7, false},
      {"failed, file gone", "Error", false, -1, -1, false, 9, false},
      {"unknown state name", "Paused", true, -1, -1, false, 1, false},
      {"no state element", nullptr, true, -1, -1, false, 1, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dest = dir + QStringLiteral("/%1/sub/f.iso").arg(++n);
    QDomDocument doc = OVHPComm::createXMLDocument(QStringLiteral("DownloadTasks"));
    QDomElement element = doc.createElement(QStringLiteral("downloadTask"));
    auto add = [&](const QString& name, const QString& text) {
      QDomElement e = doc.createElement(name);
      e.appendChild(doc.createTextNode(text));
      element.appendChild(e);
    };
    add(QStringLiteral("productID"), QStringLiteral("1001"));
    add(QStringLiteral("productID"), QStringLiteral("1002"));  // the later one counts
    add(QStringLiteral("downloadURLString"), url);
    add(QStringLiteral("destination"), dest);
    add(QStringLiteral("expectedContentLength"), QStringLiteral("9000"));
    add(QStringLiteral("downloadedSoFar"), QStringLiteral("3000"));
    add(QStringLiteral("somethingNew"), QStringLiteral("ignored"));
    if (c.state) add(QStringLiteral("state"), QLatin1String(c.state));
    if (c.resumeOffset >= 0)
      add(QStringLiteral("resumeData"), QString::fromUtf8(OVHPURLDownload::makeResumeData(
                                            {c.otherUrl ? url + QStringLiteral("?other") : url,
                                             QStringLiteral("\"e\""), c.resumeOffset})));
    if (c.complete) {
      ASSERT_TRUE(testsupport::writeFile(dest, "whole file"));
    }
    if (c.partSize >= 0) {
      ASSERT_TRUE(testsupport::writeFile(dest + QStringLiteral(".part"), payload(c.partSize, 2)));
    }

    OVHPDownloadTask task;
    ASSERT_TRUE(task.deSerial(element));
    EXPECT_EQ(task.productID(), "1002");
    EXPECT_EQ(task.state(), c.expectedState);
    EXPECT_EQ(!task.resumeData().isEmpty(), c.keepsResume);
    if (c.keepsResume) {
      const auto info = OVHPURLDownload::parseResumeData(task.resumeData());
      ASSERT_TRUE(info);
      EXPECT_EQ(info->offset, c.partSize) << "the offset is the partial file's size";
    }
    // A task read back as "Waiting" with its file is left as it was.
    const bool untouched = c.complete && (!c.state || QByteArray(c.state) == "Paused");
    if (c.expectedState == 1 && !untouched) {
      EXPECT_EQ(task.downloadedSoFar(), 0);
    }
    // The folder that is to hold the file exists.
    EXPECT_TRUE(QFileInfo(QFileInfo(dest).absolutePath()).isDir());
  }
  OVHPDownloadTask none;
  EXPECT_FALSE(none.deSerial(QDomElement()));
  QDomElement nowhere;
  EXPECT_FALSE(none.serial(nowhere));
}

TEST(DownloadResumeData, IsAPropertyListOfAddressValidatorAndOffset) {
  const OVHPURLDownload::ResumeInfo info{QStringLiteral("https://h.example/a b.iso"),
                                         QStringLiteral("\"etag-1\""), 123456789012};
  const QByteArray data = OVHPURLDownload::makeResumeData(info);
  EXPECT_TRUE(data.startsWith("<?xml")) << data.constData();
  const auto back = OVHPURLDownload::parseResumeData(data);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url, info.url);
  EXPECT_EQ(back->validator, info.validator);
  EXPECT_EQ(back->offset, info.offset);

  const QByteArray refused[] = {
      "",
      "not a property list",
      OVHPURLDownload::makeResumeData({QString(), QStringLiteral("\"e\""), 1}),
      OVHPURLDownload::makeResumeData({QStringLiteral("http://h/a"), QString(), 1}),
      OVHPURLDownload::makeResumeData({QStringLiteral("http://h/a"), QStringLiteral("\"e\""), -5}),
      "<?xml version=\"1.0\"?><plist "
      "version=\"1.0\"><dict><key>URL</key><string>http://h/a</string>"
      "<key>Validator</key><string>\"e\"</string><key>Offset</key><string>12</string></dict></"
      "plist>",
  };
  for (const QByteArray& bad : refused)
    EXPECT_FALSE(OVHPURLDownload::parseResumeData(bad)) << bad.constData();
}

TEST(DownloadFileName, TakesOnlyASafeBaseName) {
  struct Case {
    const char* disposition;
    const char* url;
    const char* name;
  } cases[] = {
      {"attachment; filename=\"Update 2.iso\"", "http://h/x/file.bin", "Update 2.iso"},
      {"attachment; filename=plain.zip", "http://h/x/file.bin", "plain.zip"},
      {"attachment; filename=\"../../../.bashrc\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"../../outside.iso\"", "http://h/x/file.bin", "outside.iso"},
      {"attachment; filename=\"/etc/passwd\"", "http://h/x/file.bin", "passwd"},
      {"attachment; filename=\"C:\\\\temp\\\\win.zip\"", "http://h/x/file.bin", "win.zip"},
      {"attachment; filename=\".hidden\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"..\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"dir/\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"bad\x01name.iso\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"line\nbreak.iso\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename=\"\"", "http://h/x/file.bin", "file.bin"},
      {"attachment; filename*=UTF-8''%C3%A9t%C3%A9.dmg; filename=\"ete.dmg\"", "http://h/x/f",
       "\xC3\xA9t\xC3\xA9.dmg"},
      {"attachment; filename*=UTF-8''..%2F..%2Fx.iso", "http://h/x/f", "x.iso"},
      {"attachment; filename*=UTF-8''%0Aevil", "http://h/x/f", "f"},
      {"", "http://h/path/My%20App.iso?v=2", "My App.iso"},
      {"", "http://h/a%2F..%2F.ssh", "download"},
      {"", "http://h/bad%0Aname", "download"},
      {"", "http://h/.profile", "download"},
      {"", "http://h/", "download"},
      {"", "http://h", "download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.disposition);
    SCOPED_TRACE(c.url);
    EXPECT_EQ(OVHPURLDownload::suggestedFileName(QByteArray(c.disposition),
                                                 QUrl(QString::fromUtf8(c.url))),
              QString::fromUtf8(c.name));
  }
  const QString longName = QString(300, u'a') + QStringLiteral(".iso");
  EXPECT_EQ(OVHPURLDownload::suggestedFileName(
                ("attachment; filename=\"" + longName + "\"").toUtf8(), QUrl("http://h/x/f")),
            "f");
}

TEST(DownloadFileName, ANameTakenByAnotherDownloadGetsANumberBeforeItsEnding) {
  const QString f = QStringLiteral("/d");
  const QString longStem(250, u'a');
  struct Case {
    const char* name;
    QString file;
    QStringList reserved;
    QString expected;
  } cases[] = {
      {"free", "update.dmg", {"/d/other.dmg"}, "/d/update.dmg"},
      {"taken", "update.dmg", {"/d/update.dmg"}, "/d/update-2.dmg"},
      {"taken twice", "update.dmg", {"/d/update.dmg", "/d//update-2.dmg"}, "/d/update-3.dmg"},
      {"a tar archive", "update.tar.gz", {"/d/update.tar.gz"}, "/d/update-2.tar.gz"},
      {"no ending", "download", {"/d/download"}, "/d/download-2"},
      {"another's partial file", "x.dmg.part", {"/d/x.dmg"}, "/d/x.dmg-2.part"},
      {"its partial file another's", "y", {"/d/y.part"}, "/d/y-2"},
      {"within the longest name",
       longStem + ".iso",
       {"/d/" + longStem + ".iso"},
       "/d/" + longStem.left(249) + "-2.iso"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OVHPURLDownload::unreservedPath(f, c.file, c.reserved), c.expected);
  }
}
