#pragma once
// Running a test on a screen of a given size: the test is run again in a
// child process of this test program whose offscreen screen is that size
// (the offscreen platform reads its screens from a configuration file), and
// the parent checks that the child passed.
//
//   TEST(Suite, Name) {
//     if (edittest::runOnScreen(1366, 768)) return;  // the child ran it
//     ... the test's body, run in the child ...
//   }

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace edittest {

// True in the parent (after checking the child's run) and in a child run
// for another screen; false in the child of this screen, which then runs
// the body. Several screens in a row:
//   for (const QSize& s : sizes) {
//     if (edittest::runOnScreen(s.width(), s.height())) continue;
//     ... the body for screen s ...
//   }
inline bool runOnScreen(int width, int height) {
  const QByteArray wanted = QByteArray::number(width) + 'x' + QByteArray::number(height);
  const QByteArray running = qgetenv("RAZODEV_TEST_SCREEN");
  if (running == wanted) return false;
  if (!running.isEmpty()) return true;
  QTemporaryDir dir;
  EXPECT_TRUE(dir.isValid());
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile file(config);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("{\"screens\": [{\"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %1, "
                            "\"height\": %2, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, "
                            "\"dpr\": 1}]}")
                 .arg(width)
                 .arg(height)
                 .toUtf8());
  file.close();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                             .arg(QString::fromUtf8(test->test_suite_name()),
                                  QString::fromUtf8(test->name()));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
  env.insert(QStringLiteral("RAZODEV_TEST_SCREEN"), QString::fromLatin1(wanted));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {filter});
  const bool finished = child.waitForStarted(10000) && child.waitForFinished(300000);
  if (!finished) child.kill();
  const QByteArray output = child.readAll();
  EXPECT_TRUE(finished) << "the run on a " << wanted.constData() << " screen did not end";
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << "on a " << wanted.constData() << " screen:\n"
                                 << output.constData();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
  return true;
}

}  // namespace edittest
