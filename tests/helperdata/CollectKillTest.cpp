// A helper killed (SIGKILL) while it zips or posts usage data loses nothing:
// the product folder stays whole until the service said "ok", and the next
// run posts a whole archive of it.

#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include "CollectTestEnv.h"
#include "OVHPZipFileManager.h"
#include "ProcessHandle.h"

using namespace collecttest;
using testsupport::FakePlatformService;

namespace {

class CollectKill : public CollectTestEnv {
 protected:
  QString folder() const { return OVHPConfig::currentDataRoom() + QStringLiteral("/1001/2.0"); }
  QString program() const {
    return testsupport::binDir() + QStringLiteral("/zivezoz-data-zipchild");
  }
  void startChild(QProcess& child) const {
    platform::UserDefaults::standard().synchronize();
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program(), {QStringLiteral("1001"), QStringLiteral("2.0")});
  }
  // The posted archive unpacks to exactly the product folder's files.
  void expectWholeArchive(const QByteArray& body, const QMap<QString, QByteArray>& files) {
    const int start = body.indexOf("\r\n\r\n") + 4;
    const int end = body.lastIndexOf("\r\n--0xZidivuv--\r\n");
    ASSERT_GT(end, start);
    const QString posted = testsupport::homeDir() + QStringLiteral("/kill-posted.zip");
    ASSERT_TRUE(testsupport::writeFile(posted, body.mid(start, end - start)));
    const QString out = testsupport::homeDir() + QStringLiteral("/kill-posted");
    QDir(out).removeRecursively();
    ASSERT_EQ(testsupport::runProgram(
                  QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\n"
                                  "assert z.testzip() is None\nz.extractall(sys.argv[2])"),
                   posted, out},
                  nullptr, nullptr, 120000),
              0);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      EXPECT_TRUE(testsupport::readFile(out + u'/' + it.key()) == it.value())
          << it.key().toStdString();
  }
};

TEST_F(CollectKill, AKilledUploadKeepsTheDataAndTheNextRunPostsItWhole) {
  ASSERT_TRUE(QFileInfo(program()).isExecutable()) << program().toStdString();
  struct Case {
    const char* what;
    bool whileZipping;  // else while posting (the service holds the answer)
  };
  for (const Case& c : {Case{"while zipping", true}, Case{"while posting", false}}) {
    SCOPED_TRACE(c.what);
    QDir(folder()).removeRecursively();
    QStringList days;
    for (int d = 1; d <= 12; ++d)
      days << QStringLiteral("17.03.%1").arg(d, 2, 10, QLatin1Char('0'));
    // Large enough that zipping takes a while; under the default cap when
    // posting, so nothing is given up. The upload of ~100 MB would give up
    // when no byte moved for the web time-out (20 s), which a machine busy
    // with builds and other suites can stand still for: not what is tried
    // here, so the time-out is long.
    const QVariantMap info{
        {QStringLiteral("DataMaxFileSize"), c.whileZipping ? qint64(1) << 40 : qint64(1) << 30},
        {QStringLiteral("Web Request Timeout interval"), 120}};
    setInfo(info);
    makeProduct(folder(), days, c.whileZipping ? 8 << 20 : 256 << 10);
    QMap<QString, QByteArray> files;
    files.insert(QStringLiteral("head.xml"),
                 testsupport::readFile(folder() + QStringLiteral("/head.xml")));
    for (const QString& d : days)
      files.insert(
          QStringLiteral("data/") + d + QStringLiteral(".xml"),
          testsupport::readFile(folder() + QStringLiteral("/data/") + d + QStringLiteral(".xml")));

    service_.clearRequests();
    service_.clearFaults();
    if (!c.whileZipping)
      service_.setFault(QStringLiteral("upload"), FakePlatformService::Fault::Hang);
    QProcess child;
    startChild(child);
    ASSERT_TRUE(child.waitForStarted(30000));
    if (c.whileZipping) {
      // Killed once the temporary archive is being written.
      const QString room = OVHPConfig::roomLanuchPath();
      ASSERT_TRUE(testsupport::waitFor(
          [&] {
            return !QDir(room)
                        .entryList({QStringLiteral(".1001_2.0_*")}, QDir::Files | QDir::Hidden)
                        .isEmpty() ||
                   child.state() == QProcess::NotRunning;
          },
          60000));
    } else {
      ASSERT_TRUE(service_.waitForRequests(2, 60000));  // the status question and the post
    }
    ASSERT_EQ(child.state(), QProcess::Running) << "the child ended before it could be killed";
    testsupport::signalChild(child, SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));

    // Nothing lost, and nothing half sent under the archive's name.
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      EXPECT_TRUE(testsupport::readFile(folder() + u'/' + it.key()) == it.value())
          << it.key().toStdString();
    if (c.whileZipping) {
      EXPECT_TRUE(service_.requestsOfKind(QStringLiteral("upload")).isEmpty());
      EXPECT_FALSE(QFileInfo::exists(
          OVHPZipFileManager::zipFilePath(QStringLiteral("1001"), QStringLiteral("2.0"))));
    }

    // The next run posts the whole folder and only then lets it go.
    service_.clearFaults();
    service_.clearRequests();
    QProcess again;
    startChild(again);
    ASSERT_TRUE(again.waitForFinished(240000));
    EXPECT_EQ(again.exitCode(), 0);
    const auto uploads = service_.requestsOfKind(QStringLiteral("upload"));
    ASSERT_EQ(uploads.size(), 1);
    expectWholeArchive(uploads[0].body, files);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(QDir(OVHPConfig::roomLanuchPath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  }
}

}  // namespace
