// A helper killed in the middle of an unpack or an install: the installed
// application stays whole and starts, no staging folder survives the next
// start's clean-up, and the download can be installed again. And the
// helper's own update, handed to the install tool as the helper quits.

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTemporaryDir>
#include <vector>

#include "InstallTestSupport.h"
#include "OVHPComm.h"
#include "OVHPInstaller.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "ProcessHandle.h"

using namespace installtest;

namespace {

QString childProgram() { return testsupport::binDir() + QStringLiteral("/zivezoz-installchild"); }
QString realInstallTool() {
  return testsupport::binDir() + QStringLiteral("/zivezoz/resources/install");
}

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid) {
  QList<qint64> out;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool ok = false;
    const qint64 candidate = entry.toLongLong(&ok);
    if (!ok) continue;
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(candidate));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) continue;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() > 1 && fields.at(1).toLongLong() == pid) out << candidate;
  }
  return out;
}

class InstallKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    work_ = dir_.path();
    downloads_ = work_ + QStringLiteral("/downloads");
    QDir().mkpath(downloads_);
    apps_ = platform::Paths::home() + QStringLiteral("/Applications");
    QDir(apps_).removeRecursively();
    ASSERT_TRUE(QFileInfo(childProgram()).isExecutable());
  }
  void TearDown() override { QDir(apps_).removeRecursively(); }

  QString makeDownload(const QString& file, const QString& name, const QString& bundleId,
                       const QString& version) {
    const QString payload = work_ + QStringLiteral("/payload-") + file;
    QDir(payload).removeRecursively();
    const QString app = makeApplication(payload + QLatin1Char('/') + name, bundleId, version);
    for (int i = 0; i < 12; ++i)
      testsupport::writeFile(app + QStringLiteral("/lib/part%1.bin").arg(i), noise(20000));
    const QString path = downloads_ + QLatin1Char('/') + file;
    const QString ext = QFileInfo(file).suffix();
    EXPECT_TRUE(ext == QLatin1String("dmg") ? makeIso(path, payload)
                                            : bsdtarPack(path, payload, {name}));
    return path;
  }

  // Runs the child to its end; its exit code, or -1 when it was killed.
  int runChild(const QStringList& args, int killAtEntry, QByteArray* out = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (killAtEntry > 0)
      env.insert(QStringLiteral("INSTALLCHILD_KILL_AT_ENTRY"), QString::number(killAtEntry));
    p.setProcessEnvironment(env);
    p.start(childProgram(), args);
    EXPECT_TRUE(p.waitForStarted(30000));
    EXPECT_TRUE(p.waitForFinished(180000));
    if (out) *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

  QTemporaryDir dir_{testsupport::homeDir() + QStringLiteral("/kill-XXXXXX")};
  QString work_;
  QString downloads_;
  QString apps_;
};

TEST_F(InstallKillTest, KilledWhileUnpackingLeavesTheInstalledCopyAndNoStaging) {
  for (const char* file : {"update.tar.gz", "update.dmg"}) {
    const QString download =
        makeDownload(QString::fromLatin1(file), QStringLiteral("player"),
                     QStringLiteral("com.zadovizo.player"), QStringLiteral("2.0"));
    for (const int killAt : {1, 4, 9}) {
      SCOPED_TRACE(std::string(file) + " killed at entry " + std::to_string(killAt));
      const QString app =
          makeApplication(apps_ + QStringLiteral("/player"), QStringLiteral("com.zadovizo.player"),
                          QStringLiteral("1.0"));
      const std::string before = tree(app);
      EXPECT_EQ(runChild({QStringLiteral("install"), download,
                          QStringLiteral("com.zadovizo.player"), realInstallTool()},
                         killAt),
                -1);
      EXPECT_EQ(tree(app), before);
      EXPECT_TRUE(QFileInfo(app + QStringLiteral("/program")).isExecutable());
      // The next start clears what the killed unpack left.
      OVHPInstaller::removeLeftoverStaging(downloads_);
      EXPECT_EQ(stagingLeft(downloads_), "");
      EXPECT_EQ(QDir(downloads_)
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .join(' ')
                    .toStdString(),
                file);
    }
    // The download is still good: installed at the next try.
    QByteArray out;
    EXPECT_EQ(runChild({QStringLiteral("install"), download, QStringLiteral("com.zadovizo.player"),
                        realInstallTool()},
                       0, &out),
              0)
        << out.toStdString();
    EXPECT_EQ(OVHPComm::getVersionByBundlePath(apps_ + QStringLiteral("/player")),
              QStringLiteral("2.0"));
    EXPECT_EQ(tree(apps_ + QStringLiteral("/player")),
              tree(work_ + QStringLiteral("/payload-") + file + "/player"));
    QFile::remove(download);
    QDir(apps_).removeRecursively();
  }
}

TEST_F(InstallKillTest, KilledWhileTheToolWaitsLeavesTheInstalledCopy) {
  const QString app = makeApplication(apps_ + QStringLiteral("/player"),
                                      QStringLiteral("com.zadovizo.player"), QStringLiteral("1.0"));
  const std::string before = tree(app);
  const QString download =
      makeDownload(QStringLiteral("update.tar.gz"), QStringLiteral("player"),
                   QStringLiteral("com.zadovizo.player"), QStringLiteral("2.0"));
  // The product runs: the tool waits for it to quit.
  platform::SingleInstance running(
      platform::SingleInstance::keyForIdentifier(QStringLiteral("com.zadovizo.player")));
  ASSERT_TRUE(running.tryBecomePrimary());

  QProcess p;
  p.start(childProgram(), {QStringLiteral("install"), download,
                           QStringLiteral("com.zadovizo.player"), realInstallTool()});
  ASSERT_TRUE(p.waitForStarted(30000));
  // The child's tools, held while they are seen to be its: once one has
  // ended and been reaped (by whoever adopts it), its number may go to any
  // process. (The child's own number is its own while p has not reaped it,
  // which processId() turning 0 would tell.)
  std::vector<testsupport::ProcessHandle> tools;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const qint64 pid : childrenOf(p.processId())) {
          testsupport::ProcessHandle tool(pid, [&](qint64 candidate) {
            const qint64 parent = p.processId();
            return parent > 0 && childrenOf(parent).contains(candidate);
          });
          if (tool.isValid()) tools.push_back(std::move(tool));
        }
        return !tools.empty();
      },
      120000));
  testsupport::signalChild(p, SIGKILL);
  ASSERT_TRUE(p.waitForFinished(60000));
  // The tool ends with the helper that started it.
  for (const testsupport::ProcessHandle& tool : tools)
    EXPECT_TRUE(tool.hasEnded(60000)) << "tool " << tool.pid() << " outlived the helper";
  EXPECT_EQ(tree(app), before);
  OVHPInstaller::removeLeftoverStaging(downloads_);
  EXPECT_EQ(stagingLeft(downloads_), "");
  // Nothing but the application under its name.
  EXPECT_EQ(QDir(apps_)
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .join(' ')
                .toStdString(),
            "player");
}

TEST_F(InstallKillTest, HelperUpdateIsInstalledOnceTheHelperHasQuit) {
  const QString self =
      makeApplication(work_ + QStringLiteral("/zivezoz"),
                      QStringLiteral("com.zadovizo.helper_compact"), QStringLiteral("1.0"));
  const QString download =
      makeDownload(QStringLiteral("helper.dmg"), QStringLiteral("zivezoz"),
                   QStringLiteral("com.zadovizo.helper_compact"), QStringLiteral("1.1"));
  const std::string expected = tree(work_ + QStringLiteral("/payload-helper.dmg/zivezoz"));
  QByteArray out;
  ASSERT_EQ(runChild({QStringLiteral("self"), download, self, realInstallTool()}, 0, &out), 0)
      << out.toStdString();
  EXPECT_TRUE(out.contains("handed over"));
  // The tool swaps the helper's folder after the child ended, then removes
  // the emptied unpacked folder: only the download stays.
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return OVHPComm::getVersionByBundlePath(self) == QLatin1String("1.1") &&
               QDir(downloads_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) ==
                   QStringList{QStringLiteral("helper.dmg")};
      },
      120000));
  EXPECT_EQ(tree(self), expected);
}

}  // namespace
