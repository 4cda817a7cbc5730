/*
 * Drives the process-wide logger through real files: a test points it at a path with
 * Vuvavador::initLog, logs through IM_Logger::share(), then reads the file back and checks its
 * lines. The path and the rotation limits live in that shared logger and outlast a test, so each
 * test declares a LogFileReset first. The rotation tests also look at the numbered sibling files,
 * where ".1" is the newest of the older ones.
 */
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
  // The final newline would otherwise add an empty last element: "a\nb\n" gives 2 entries, not 3,
  // so sizes equal line counts.
  return QString::fromUtf8(testsupport::readFile(path)).split('\n', Qt::SkipEmptyParts);
}

// Points the logger back at standard error when a test ends.
struct LogFileReset {
  // Runs during scope exit, so it also takes effect when a failed ASSERT returns early from the
  // test body.
  ~LogFileReset() {
    IM_Logger::share().setLogFilePath(QString());
    IM_Logger::share().setRotation(IM_Logger::kDefaultMaxFileBytes, IM_Logger::kDefaultKeptFiles);
  }
};

// The numbers of "line <n>" lines of a file, in file order.
QList<int> lineNumbers(const QString& path) {
  static const QRegularExpression number(R"(\] line (\d+) )");
  QList<int> numbers;
  for (const QString& line : readLines(path)) {
    const auto m = number.match(line);
    if (m.hasMatch()) numbers << m.captured(1).toInt();
  }
  return numbers;
}
}  // namespace

TEST(IM_Logger, InitLogCreatesTheFolder) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/.local/state/Vuvavador/Razodev/engine.log";
  // Shows the folder is really absent beforehand, so the success below proves that initLog made
  // it.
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
  // The text already ends in a newline; the raw check for "\n\n" below would catch a second one.
  IM_Logger::share().debug("trailing newline is not doubled\n");

  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "kept line");
  // Group 1 is the level and group 2 the message; time and thread id are checked for shape only,
  // since their values vary.
  const QRegularExpression format(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(INFO|DEBUG|ERROR)\] \[tid \d+\] (.*)$)");
  const struct { const char* level; const char* text; } expected[] = {
      {"INFO", "converted 3 files to mp4"},
      {"ERROR", "disk full"},
      {"DEBUG", "trailing newline is not doubled"},
  };
  for (int i = 0; i < 3; ++i) {
    // Offset by one because lines[0] is the line that was there before initLog.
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
  // An empty path counts as a failure for initLog, although setLogFilePath takes one in the reset.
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
    // t is copied because the loop changes it; payload can be a reference because the threads are
    // joined before it is destroyed.
    threads.emplace_back([t, &payload] {
      for (int i = 0; i < kLines; ++i) {
        // Odd lines use the printf-style overload and even ones the QString overload, so both
        // compete for the same file.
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
  // A single digit is enough for thread numbers 0 to 7, and x{200} must match the payload length;
  // raising kThreads past 10 or resizing the payload means changing this pattern.
  const QRegularExpression format(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[(INFO|DEBUG)\] \[tid \d+\] thread (\d) line (\d+) x{200}$)");
  std::vector<std::vector<int>> seen(kThreads);
  for (const QString& line : lines) {
    const auto m = format.match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    seen[m.captured(2).toInt()].push_back(m.captured(3).toInt());
  }
  for (int t = 0; t < kThreads; ++t) {
    // Checked with ASSERT so that the indexing below stays in range.
    ASSERT_EQ(static_cast<int>(seen[t].size()), kLines);
    for (int i = 0; i < kLines; ++i) EXPECT_EQ(seen[t][i], i) << "thread " << t;  // in order per thread
  }
}

TEST(IM_Logger, LogScopeWritesEnterAndLeave) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/scope/log.txt";
  ASSERT_TRUE(Vuvavador::initLog(path));
  {
    // The inner block ends the scope object's life before the file is read, which is what writes
    // the Leave line.
    IM_LogScope scope("startConvert");
    IM_Logger::share().info("inside");
  }
  const QStringList lines = readLines(path);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("] startConvert Enter"));
  EXPECT_TRUE(lines[1].endsWith("] inside"));
  EXPECT_TRUE(lines[2].endsWith("] startConvert Leave"));
}

TEST(IM_Logger, FullFilesAreRotatedKeepingTheNewestLines) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/rotate/engine.log";
  constexpr qint64 kLimit = 4096;
  constexpr int kKept = 3;
  IM_Logger::share().setRotation(kLimit, kKept);
  ASSERT_TRUE(Vuvavador::initLog(path));
  const std::string payload(100, 'y');
  // The payload alone comes to 40,000 bytes, while four files of 4096 bytes hold 16,384, so early
  // lines have to be dropped.
  constexpr int kLines = 400;  // about 40 files' worth
  for (int i = 0; i < kLines; ++i) IM_Logger::share().info("line %d %s", i, payload.c_str());

  // The current file and three older ones, each within the limit.
  const QStringList files{path + ".3", path + ".2", path + ".1", path};
  QList<int> numbers;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_LE(QFileInfo(file).size(), kLimit);
    numbers += lineNumbers(file);
  }
  EXPECT_FALSE(QFileInfo::exists(path + ".4"));
  EXPECT_EQ(IM_Logger::share().logFilePath(), path);
  // The newest line is in the current file, and from the oldest kept file
  // on no line is missing or out of order.
  ASSERT_FALSE(lineNumbers(path).isEmpty());
  EXPECT_EQ(lineNumbers(path).last(), kLines - 1);
  // first() must not be called on an empty list.
  ASSERT_FALSE(numbers.isEmpty());
  EXPECT_GT(numbers.first(), 0) << "the oldest lines were dropped";
  for (int i = 1; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], numbers[i - 1] + 1);
}

TEST(IM_Logger, AnOversizedLogIsRotatedBeforeItsNextLine) {
  LogFileReset reset;
  const QString path = testsupport::homeDir() + "/big/engine.log";
  // Eleven bytes over the limit with the newline, and without any text that lineNumbers would
  // match.
  const QByteArray old = QByteArray(IM_Logger::kDefaultMaxFileBytes + 10, 'o') + '\n';
  ASSERT_TRUE(testsupport::writeFile(path, old));
  ASSERT_TRUE(Vuvavador::initLog(path));
  IM_Logger::share().info("line 1 after the start");
  EXPECT_EQ(lineNumbers(path), QList<int>{1});
  // An equal size shows the old content was moved whole, not cut down to the limit.
  EXPECT_EQ(QFileInfo(path + ".1").size(), old.size());
}

TEST(IM_Logger, TheDefaultLimitIsAFewMegabytes) {
  LogFileReset reset;
  EXPECT_GE(IM_Logger::kDefaultMaxFileBytes, 1 << 20);
  EXPECT_LE(IM_Logger::kDefaultMaxFileBytes, 16 << 20);
  EXPECT_GE(IM_Logger::kDefaultKeptFiles, 1);
  EXPECT_LE(IM_Logger::kDefaultKeptFiles, 9);
  const QString path = testsupport::homeDir() + "/default/engine.log";
  ASSERT_TRUE(Vuvavador::initLog(path));
  const std::string payload(1000, 'z');
  // Each line exceeds 1000 bytes, so this count always passes the limit: a limit of 2,000,000
  // would give 2100 lines with 2,100,000 payload bytes.
  const int lines = int(IM_Logger::kDefaultMaxFileBytes / 1000) + 100;
  for (int i = 0; i < lines; ++i) IM_Logger::share().info("line %d %s", i, payload.c_str());
  EXPECT_TRUE(QFileInfo::exists(path + ".1"));
  EXPECT_LE(QFileInfo(path).size(), IM_Logger::kDefaultMaxFileBytes);
  EXPECT_EQ(lineNumbers(path).last(), lines - 1);
}
