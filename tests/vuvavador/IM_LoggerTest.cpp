#include "IM_Logger.h"
#include "TestSupport.h"
#include "Vuvavador.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <thread>
#include <vector>

namespace {
QStringList readLines(const QString& path) {
  return QString::fromUtf8(testsupport::readFile(path)).split('\n', Qt::SkipEmptyParts);
}

// Points the logger back at standard error when a test ends.
struct LogFileReset {
  ~LogFileReset() { IM_Logger::share().setLogFilePath(QString()); }
};
}  // namespace

TEST(IM_Logger, InitLogCreatesTheFolder) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/.local/state/Vuvavador/Razodev/engine.log";
  ASSERT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
  ASSERT_TRUE(Vuvavador::initLog(path));
  IM_Logger::share().info("first");
  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].endsWith("] first"));
}

TEST(IM_Logger, InitLogAppendsInTheLineFormat) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/logs/engine.log";
  ASSERT_TRUE(testsupport::writeFile(path, "kept line\n"));

  ASSERT_TRUE(Vuvavador::initLog(path));
  EXPECT_EQ(IM_Logger::share().logFilePath(), path);
  IM_Logger::share().info("converted %d files to %s", 3, "mp4");
  IM_Logger::share().error(QStringLiteral("disk full"));
  IM_Logger::share().debug("trailing newline is not doubled\n");

  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "kept line");
  const QRegularExpression format(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(INFO|DEBUG|ERROR)\] \[tid \d+\] (.*)$)");
  const struct { const char* level; const char* text; } expected[] = {
      {"INFO", "converted 3 files to mp4"},
      {"ERROR", "disk full"},
      {"DEBUG", "trailing newline is not doubled"},
  };
  for (int i = 0; i < 3; ++i) {
    const auto m = format.match(lines[i + 1]);
    ASSERT_TRUE(m.hasMatch()) << lines[i + 1].toStdString();
    EXPECT_EQ(m.captured(1), expected[i].level);
    EXPECT_EQ(m.captured(2), expected[i].text);
  }
  // The raw file has no blank line (split above skips empty parts).
  EXPECT_FALSE(testsupport::readFile(path).contains("\n\n"));
}

TEST(IM_Logger, InitLogFailsWhenTheFileCannotBeOpened) {
  LogFileReset reset;
  const QString blocker = testsupport::homeDir() + "/not-a-folder";
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  EXPECT_FALSE(Vuvavador::initLog(blocker + "/log.txt"));  // its "folder" is a file
  EXPECT_FALSE(Vuvavador::initLog(QString()));
  EXPECT_EQ(IM_Logger::share().logFilePath(), "");
}

TEST(IM_Logger, LinesFromSeveralThreadsDoNotInterleave) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/threads/log.txt";
  ASSERT_TRUE(Vuvavador::initLog(path));

  constexpr int kThreads = 8;
  constexpr int kLines = 300;
  const std::string payload(200, 'x');  // long lines make torn writes likely if unguarded
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &payload] {
      for (int i = 0; i < kLines; ++i) {
        if (i % 2)
          IM_Logger::share().info("thread %d line %d %s", t, i, payload.c_str());
        else
          IM_Logger::share().debug(QStringLiteral("thread %1 line %2 %3")
                                       .arg(t).arg(i).arg(QString::fromStdString(payload)));
      }
    });
  }
  for (auto& th : threads) th.join();

  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), kThreads * kLines);
  const QRegularExpression format(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(INFO|DEBUG)\] \[tid \d+\] thread (\d) line (\d+) x{200}$)");
  std::vector<std::vector<int>> seen(kThreads);
  for (const QString& line : lines) {
    const auto m = format.match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    seen[m.captured(2).toInt()].push_back(m.captured(3).toInt());
  }
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(static_cast<int>(seen[t].size()), kLines);
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], i) << "thread " << t;  // in order per thread
  }
}

TEST(IM_Logger, LogScopeWritesEnterAndLeave) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/scope/log.txt";
  ASSERT_TRUE(Vuvavador::initLog(path));
  {
    IM_LogScope scope("startConvert");
    IM_Logger::share().info("inside");
  }
  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("] startConvert Enter"));
  EXPECT_TRUE(lines[1].endsWith("] inside"));
  EXPECT_TRUE(lines[2].endsWith("] startConvert Leave"));
}
