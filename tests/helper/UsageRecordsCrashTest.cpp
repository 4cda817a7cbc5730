// Usage records under a hard kill: a child records counts with frequent
// write passes and is killed with SIGKILL at random moments; every day file
// and "head.xml" must still parse, and no count that a finished pass wrote
// may be missing.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDirIterator>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include "ProcessHandle.h"
#include "TestSupport.h"

namespace {

QString childProgram() { return testsupport::binDir() + QStringLiteral("/zivezoz-record-child"); }

// Files that must parse, by kind: the day files ("<day>.xml") of every
// "data" folder and every "head.xml". (A write cut short may leave its
// temporary file beside them; that is no day file.)
struct RecordFiles {
  QStringList dayFiles;
  QStringList heads;
};

RecordFiles recordFiles(const QString& room) {
  RecordFiles files;
  QDirIterator it(room, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.fileName() == QStringLiteral("head.xml"))
      files.heads << path;
    else if (info.dir().dirName() == QStringLiteral("data") &&
             info.fileName().endsWith(QStringLiteral(".xml")))
      files.dayFiles << path;
  }
  return files;
}

QString parseError(const QString& path, QDomDocument* out) {
  const QByteArray bytes = testsupport::readFile(path);
  QXmlStreamReader reader(bytes);
  while (!reader.atEnd()) reader.readNext();
  if (reader.hasError()) return reader.errorString();
  QDomDocument doc;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
  const QDomDocument::ParseResult parsed =
      doc.setContent(bytes, QDomDocument::ParseOption::Default);
  const QString error = parsed.errorMessage;
  if (!parsed) return error.isEmpty() ? QStringLiteral("unreadable") : error;
#else
  QString error;
  if (!doc.setContent(bytes, &error)) return error.isEmpty() ? QStringLiteral("unreadable") : error;
#endif
  *out = doc;
  return {};
}

// The count of "hit" in the "Tracked" target over all day files of 3571/1.0.
qint64 trackedCount(const QString& room) {
  qint64 total = 0;
  QDirIterator it(room + QStringLiteral("/3571/1.0/data"), {QStringLiteral("*.xml")}, QDir::Files);
  while (it.hasNext()) {
    QDomDocument doc;
    if (!parseError(it.next(), &doc).isEmpty()) continue;
    for (QDomElement t = doc.documentElement().firstChildElement(QStringLiteral("Target"));
         !t.isNull(); t = t.nextSiblingElement(QStringLiteral("Target"))) {
      if (t.attribute(QStringLiteral("name")) != QStringLiteral("Tracked")) continue;
      for (QDomElement p = t.firstChildElement(QStringLiteral("Param")); !p.isNull();
           p = p.nextSiblingElement(QStringLiteral("Param")))
        if (p.attribute(QStringLiteral("name")) == QStringLiteral("hit"))
          total += p.text().toLongLong();
    }
  }
  return total;
}

// The last "saved N" line of the child's output; -1 when there is none.
qint64 lastSaved(const QByteArray& output) {
  qint64 saved = -1;
  for (const QByteArray& line : output.split('\n'))
    if (line.startsWith("saved ")) saved = line.mid(6).toLongLong();
  return saved;
}

TEST(UsageRecordsCrash, KilledAtRandomMomentsEveryDayFileAndHeadStillParses) {
  ASSERT_TRUE(QFileInfo(childProgram()).isExecutable()) << qPrintable(childProgram());
  QTemporaryDir tmp(testsupport::homeDir() + QStringLiteral("/crash-XXXXXX"));
  ASSERT_TRUE(tmp.isValid());
  const QString data = tmp.path() + QStringLiteral("/Data");
  const QString room = data + QStringLiteral("/Room");
  // The child keeps its settings apart from this process's.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), tmp.path());
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), tmp.path() + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path() + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_STATE_HOME"), tmp.path() + QStringLiteral("/.local/state"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), tmp.path() + QStringLiteral("/.cache"));

  QRandomGenerator rng(QRandomGenerator::global()->generate());
  qint64 expectedAtLeast = 0;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(childProgram(), {data, QString::number(round + 1)});
    ASSERT_TRUE(child.waitForStarted(30000));
    // Kill after a random number of write passes, then a random bit into the next one.
    const int passes = 1 + int(rng.bounded(40));
    QByteArray output;
    const bool reached = testsupport::waitFor(
        [&] {
          output += child.readAllStandardOutput();
          return output.count("saved ") >= passes || child.state() == QProcess::NotRunning;
        },
        120000);
    ASSERT_TRUE(reached);
    ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
    QThread::usleep(rng.bounded(4000));
    testsupport::signalChild(child, SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    output += child.readAllStandardOutput();

    const RecordFiles files = recordFiles(room);
    ASSERT_FALSE(files.dayFiles.isEmpty());
    ASSERT_FALSE(files.heads.isEmpty());
    for (const QString& path : files.dayFiles) {
      QDomDocument doc;
      EXPECT_EQ(parseError(path, &doc), QString()) << qPrintable(path);
      EXPECT_EQ(doc.documentElement().tagName(), QStringLiteral("Data")) << qPrintable(path);
    }
    for (const QString& path : files.heads) {
      QDomDocument doc;
      EXPECT_EQ(parseError(path, &doc), QString()) << qPrintable(path);
      EXPECT_EQ(doc.documentElement().firstChildElement(QStringLiteral("PID")).text(),
                QFileInfo(path).dir().path().section(QLatin1Char('/'), -2, -2))
          << qPrintable(path);
    }
    // Every count a finished pass reported is on disk; at most the pass the
    // kill interrupted may have added one more.
    const qint64 saved = lastSaved(output);
    ASSERT_GE(saved, passes);
    const qint64 onDisk = trackedCount(room);
    EXPECT_GE(onDisk, expectedAtLeast + saved);
    EXPECT_LE(onDisk, expectedAtLeast + saved + 1);
    expectedAtLeast = onDisk;
  }
}

TEST(UsageRecordsCrash, AProgramWithoutScreensDescribesItsScreenAsNone) {
  QByteArray out;
  ASSERT_EQ(testsupport::runProgram(childProgram(), {QStringLiteral("--describe")}, &out), 0);
  const QList<QByteArray> lines = out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_FALSE(lines[0].isEmpty());
  EXPECT_TRUE(lines[1].startsWith("PhysicalMemory Size = ")) << lines[1].constData();
  EXPECT_TRUE(lines[2].startsWith("Hard Disk Size = ")) << lines[2].constData();
  EXPECT_EQ(lines[3], "Screen Resolution = 0 * 0");
}

}  // namespace
