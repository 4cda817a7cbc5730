// The first-paint report the start-up benchmark reads: the real program
// prints it once its window is drawn when the environment asks for it, with
// times that fit the moment it was started, and is silent otherwise.

#include "FirstPaintReporter.h"

#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <ctime>

namespace {

long long monotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

double bootClockMs() {
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

TEST(FirstPaintReporter, TimeSinceProcessStartGrowsWithTheClock) {
  const double clockBefore = bootClockMs();
  const double first = FirstPaintReporter::millisecondsSinceProcessStart();
  ASSERT_GE(first, 0);
  QThread::msleep(300);
  const double second = FirstPaintReporter::millisecondsSinceProcessStart();
  // A loaded machine may sleep longer: the clock says how long it was.
  const double elapsed = bootClockMs() - clockBefore;
  ASSERT_GE(elapsed, 300);
  // The start time is in clock ticks (usually 10 ms); the difference is not.
  EXPECT_GE(second - first, 300);
  EXPECT_LE(second - first, elapsed + 1);
}

struct ReportCase {
  const char* label;
  bool requested;
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.label; }

class FirstPaintReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(FirstPaintReport, TheRunningProgramReportsItsFirstPaintOnlyWhenAsked) {
  const QString program = testsupport::binDir() + "/razodev";
  const QString log = platform::Paths::logs() + "/Vuvavador/Razodev";
  ASSERT_TRUE(QFileInfo(program).isExecutable());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(FirstPaintReporter::kEnvironmentVariable);
  if (GetParam().requested) env.insert(FirstPaintReporter::kEnvironmentVariable, "1");

  QProcess p;
  p.setProcessEnvironment(env);
  p.setStandardOutputFile(QProcess::nullDevice());
  const long long before = monotonicNs();
  p.start(program, {});
  ASSERT_TRUE(p.waitForStarted());

  static const QRegularExpression kLine(
      QStringLiteral("razodev-first-paint: monotonic_ns=(\\d+) since_process_start_ms=(-?[0-9.]+)\\n"));
  QByteArray err;
  QRegularExpressionMatch m;
  QElapsedTimer waited;
  waited.start();
  // Long enough for the window to show even under the sanitizers.
  while (waited.elapsed() < 45000 && p.state() == QProcess::Running) {
    p.waitForReadyRead(100);
    err += p.readAllStandardError();
    m = kLine.match(QString::fromUtf8(err));
    if (m.hasMatch()) break;
    if (!GetParam().requested && testsupport::readFile(log).contains("load format items cost")) {
      // Launched; give the window time to be drawn.
      QElapsedTimer drawn;
      drawn.start();
      while (drawn.elapsed() < 1500) {
        p.waitForReadyRead(100);
        err += p.readAllStandardError();
      }
      m = kLine.match(QString::fromUtf8(err));
      break;
    }
  }
  const long long after = monotonicNs();
  EXPECT_EQ(p.state(), QProcess::Running) << err.toStdString();

  if (GetParam().requested) {
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    const long long paintedNs = m.captured(1).toLongLong();
    EXPECT_GT(paintedNs, before);
    EXPECT_LT(paintedNs, after);
    const double sinceStart = m.captured(2).toDouble();
    // Measured from the process's own start: no later than our clock says,
    // give or take one clock tick of the start time.
    EXPECT_GE(sinceStart, 0);
    EXPECT_LE(sinceStart, (after - before) / 1e6 + 20);
    // Once only.
    EXPECT_EQ(err.count("razodev-first-paint:"), 1);
  } else {
    EXPECT_FALSE(err.contains("razodev-first-paint:")) << err.toStdString();
  }

  p.terminate();
  EXPECT_TRUE(p.waitForFinished(20000));
}

INSTANTIATE_TEST_SUITE_P(Environment, FirstPaintReport,
                         ::testing::Values(ReportCase{"Requested", true}, ReportCase{"NotRequested", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
