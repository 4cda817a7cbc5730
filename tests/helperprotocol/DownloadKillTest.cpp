// A download whose program is killed (SIGKILL) in the middle of the
// transfer goes on by range at the next start and ends byte-identical.

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>

#include "DownloadTestSupport.h"
#include "MediaHttpServer.h"
#include "OVHPURLDownload.h"
#include "ProcessHandle.h"

using namespace downloadtest;

TEST(DownloadKill, AKilledTransferResumesByRangeAtTheNextStart) {
  testsupport::MediaHttpServer server;
  const QString home = testsupport::homeDir();
  const QString servedPath = home + QStringLiteral("/served/product.iso");
  const QByteArray bytes = payload(6 << 20, 101);
  ASSERT_TRUE(testsupport::writeFile(servedPath, bytes));
  testsupport::MediaResource r;
  r.filePath = servedPath;
  server.addResource("/product.iso", r);
  server.setThrottle(1 << 20);

  const QString program = testsupport::binDir() + QStringLiteral("/zivezoz-downloadchild");
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
  const QString stateFile = home + QStringLiteral("/state/downloadInfo.xml");
  QDir().mkpath(QFileInfo(stateFile).absolutePath());
  const QString dest = home + QStringLiteral("/downloads/product.iso");
  QDir().mkpath(QFileInfo(dest).absolutePath());
  const QString part = dest + QStringLiteral(".part");
  const QStringList args{stateFile, QStringLiteral("1001"),
                         server.url(QStringLiteral("/product.iso")), dest};

  QProcess child;
  child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  child.start(program, args);
  ASSERT_TRUE(child.waitForStarted(30000));
  // Killed once a good part is on disk and the state file knows the transfer.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return fileSize(part) >= (1 << 20) &&
               testsupport::readFile(stateFile).contains("<resumeData>");
      },
      60000));
  testsupport::signalChild(child, SIGKILL);
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  const qint64 left = fileSize(part);
  ASSERT_GT(left, 0);
  ASSERT_LT(left, bytes.size());
  EXPECT_FALSE(QFile::exists(dest));
  const QByteArray state = testsupport::readFile(stateFile);
  EXPECT_TRUE(state.contains("<state>Downloading</state>")) << state.constData();

  server.setThrottle(0);
  QByteArray out;
  ASSERT_EQ(testsupport::runProgram(program, args, &out, nullptr, 120000), 0) << out.constData();
  EXPECT_TRUE(out.contains("finished")) << out.constData();
  EXPECT_EQ(sha256(testsupport::readFile(dest)), sha256(bytes));
  EXPECT_FALSE(QFile::exists(part));
  const auto requests = server.requestsFor("/product.iso");
  ASSERT_EQ(requests.size(), 2);
  EXPECT_TRUE(requests[0].range().isEmpty());
  EXPECT_EQ(requests[1].range(), "bytes=" + QByteArray::number(left) + "-");
  EXPECT_FALSE(requests[1].headers.value("if-range").isEmpty());
  EXPECT_TRUE(testsupport::readFile(stateFile).contains("<state>WaitForInstall</state>"));
}
