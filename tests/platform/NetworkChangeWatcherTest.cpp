// The network watch against a real change: an address added to and removed
// from the loopback interface (which needs the right to configure the
// network; without it the test is skipped).

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include "NetworkChangeWatcher.h"
#include "TestSupport.h"

namespace {

QString ipProgram() {
  // Passing the directories explicitly makes Qt search just these two and not PATH; the result is
  // empty when neither holds the program.
  return QStandardPaths::findExecutable(QStringLiteral("ip"), {"/usr/sbin", "/sbin"});
}

bool runIp(const QStringList& args) {
  const QString ip = ipProgram();
  if (ip.isEmpty()) return false;
  QProcess process;
  process.start(ip, args);
  // waitForFinished is also false when the program could not start or ran past ten seconds, so
  // true means that ip ran to its end and exited with 0.
  return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

const QStringList kAddress{"addr", "add", "127.0.0.203/32", "dev", "lo"};
const QStringList kRemove{"addr", "del", "127.0.0.203/32", "dev", "lo"};

TEST(NetworkChangeWatcher, AnAddressThatComesAndGoesIsTwoChangesAndQuietIsNone) {
  platform::NetworkChangeWatcher watcher;
  ASSERT_TRUE(watcher.isWatching());
  int changes = 0;
  QObject::connect(&watcher, &platform::NetworkChangeWatcher::changed, [&] { ++changes; });
  // The condition never holds, so this just lets time pass in which a stray signal could arrive.
  testsupport::waitFor([] { return false; }, 300);
  EXPECT_EQ(changes, 0) << "a change reported while nothing changed";

  if (ipProgram().isEmpty()) GTEST_SKIP() << "the ip program (iproute2) is not installed";
  if (!runIp(kAddress)) GTEST_SKIP() << "no right to add an address to the loopback interface";
  const bool added = testsupport::waitFor([&] { return changes > 0; }, 10000);
  const int afterAdd = changes;
  // Removed before any check that can end the test, so that a missing report does not leave the
  // address on the loopback interface.
  const bool removed = runIp(kRemove);
  EXPECT_TRUE(added) << "the new address was not reported";
  ASSERT_TRUE(removed);
  EXPECT_TRUE(testsupport::waitFor([&] { return changes > afterAdd; }, 10000))
      << "the removed address was not reported";
}

}  // namespace
