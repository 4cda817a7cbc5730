// The owner of a crash journal's entry, and when it counts as alive. A copy
// of the program may run in another PID namespace (a sandbox, a container)
// sharing the same folders: the number its entry names may name nothing
// here, or another process. What tells is the life lock it holds.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSysInfo>
#include <memory>

#include "ProcessOwner.h"
#include "TestSupport.h"

using platform::ProcessOwner;

namespace {

constexpr int kEndTimeoutMs = 60000;  // a child that ends as soon as its input does

QString tool() { return testsupport::binDir() + QStringLiteral("/platform-testtool"); }

qint64 pidMax() {
  return testsupport::readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong();
}

// A child process that names itself as an owner and runs until its input
// ends.
struct OwnerChild {
  QProcess process;
  QVariantMap entry;  // as it would write it into a journal

  bool start() {
    process.start(tool(), {QStringLiteral("owner")});
    if (!process.waitForStarted(kEndTimeoutMs)) return false;
    const bool said = testsupport::waitFor(
        [&] {
          process.waitForReadyRead(10);
          return process.canReadLine() || process.state() != QProcess::Running;
        },
        kEndTimeoutMs);
    const QByteArray line = process.readLine().trimmed();
    if (!said || !line.startsWith("owner ")) return false;
    entry = QJsonDocument::fromJson(line.mid(6)).object().toVariantMap();
    return !entry.isEmpty();
  }
  // Ends it, its input closed, and waits until it has.
  bool end() {
    process.closeWriteChannel();
    return process.state() == QProcess::NotRunning || process.waitForFinished(kEndTimeoutMs);
  }
  ~OwnerChild() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(kEndTimeoutMs);
    }
  }
};

// The entry with some keys put in place of its own.
QVariantMap with(QVariantMap entry, const QVariantMap& changes) {
  for (auto it = changes.cbegin(); it != changes.cend(); ++it) entry.insert(it.key(), it.value());
  return entry;
}

// This machine, as the life files name it.
QByteArray thisMachine() {
  for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
    if (const QByteArray id = testsupport::readFile(QString::fromLatin1(file)).trimmed(); !id.isEmpty())
      return id;
  return "host:" + QSysInfo::machineHostName().toUtf8();
}

QVariantMap entryOf(const ProcessOwner& owner) {
  QVariantMap e;
  owner.writeTo(e);
  return e;
}

}  // namespace

// An owner in another PID namespace writes the number it has there: here it
// names nothing, or another process. While it holds its life lock it is
// alive whatever its number names; once it has ended it is not, even when
// its number and start time have come to name a live process.
TEST(ProcessOwner, AnOwnerLivesExactlyAsLongAsItsLifeLockIsHeld) {
  OwnerChild child;
  ASSERT_TRUE(child.start()) << child.process.readAllStandardError().toStdString();
  EXPECT_FALSE(child.entry.value(QStringLiteral("life")).toString().isEmpty())
      << "the entry names no life lock";
  const qint64 nobody = pidMax();  // numbers stay below it
  ASSERT_GT(nobody, 0);
  const QVariantMap mine = entryOf(ProcessOwner::ofProcess(::getpid()));
  ASSERT_TRUE(ProcessOwner::readFrom(mine).isAlive());

  struct Case {
    const char* name;
    QVariantMap changes;
  };
  const Case whileRunning[] = {
      {"as it wrote it", {}},
      {"a number that names no process here", {{"pid", nobody}, {"started", qint64(0)}}},
      {"a number and start time unknown here", {{"pid", nobody}, {"started", qint64(-1)}}},
  };
  for (const Case& c : whileRunning) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ProcessOwner::readFrom(with(child.entry, c.changes)).isAlive());
  }

  ASSERT_TRUE(child.end());
  const Case afterItsEnd[] = {
      {"as it wrote it", {}},
      {"the number, start time and boot of this live process",
       {{"pid", mine.value("pid")}, {"started", mine.value("started")}, {"boot", mine.value("boot")}}},
  };
  for (const Case& c : afterItsEnd) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(ProcessOwner::readFrom(with(child.entry, c.changes)).isAlive());
  }
}

// Entries of earlier versions name no life lock: they are judged by the
// number, start time and boot they name, as they always were; so is one
// whose token is not one (it could name a path outside the lives folder).
TEST(ProcessOwner, AnEntryWithoutALifeTokenIsJudgedByItsNumber) {
  const QVariantMap mine = entryOf(ProcessOwner::ofProcess(::getpid()));
  ASSERT_FALSE(mine.contains(QStringLiteral("life")));
  QProcess ended;
  ended.start(QStringLiteral("sleep"), {QStringLiteral("600")});
  ASSERT_TRUE(ended.waitForStarted(kEndTimeoutMs));
  const QVariantMap gone = entryOf(ProcessOwner::ofProcess(ended.processId()));
  ended.kill();
  ASSERT_TRUE(ended.waitForFinished(kEndTimeoutMs));

  const struct {
    const char* name;
    QVariantMap entry;
    bool alive;
  } cases[] = {
      {"this live process", mine, true},
      {"a process that has ended", gone, false},
      {"this number, another start time",
       with(mine, {{"started", mine.value("started").toLongLong() + 1}}), false},
      {"this number, an earlier boot",
       with(mine, {{"boot", QStringLiteral("00000000-0000-0000-0000-000000000000")}}), false},
      {"this live process, a token that is none",
       with(mine, {{"life", QStringLiteral("../../../../etc/passwd")}}), true},
      {"a process that has ended, a token that is none",
       with(gone, {{"life", QStringLiteral("../../../../etc/passwd")}}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcessOwner::readFrom(c.entry).isAlive(), c.alive);
  }
}

// The entries a process takes as its own are those that name its life lock:
// another process in another PID namespace may have the same number.
TEST(ProcessOwner, AProcessKnowsItsOwnEntriesByItsLifeLock) {
  const ProcessOwner me = ProcessOwner::current();
  ASSERT_FALSE(me.life.isEmpty());
  EXPECT_EQ(ProcessOwner::current().life, me.life);  // one lock for the process's life
  OwnerChild child;
  ASSERT_TRUE(child.start()) << child.process.readAllStandardError().toStdString();
  const QVariantMap mine = entryOf(me);
  const QVariantMap sameNumber = {{"pid", mine.value("pid")}, {"started", mine.value("started")},
                                  {"boot", mine.value("boot")}};
  const struct {
    const char* name;
    QVariantMap entry;
    bool mine;
  } cases[] = {
      {"its own", mine, true},
      {"its own, under the number it has in another namespace", with(mine, {{"pid", pidMax()}}), true},
      {"another process's, under this one's number", with(child.entry, sameNumber), false},
      {"an earlier version's, under this one's number", sameNumber, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ProcessOwner::readFrom(c.entry).isThisProcess(), c.mine);
  }
}

// The life files of processes that have ended go; those whose lock is held,
// and whatever else lies in the folder, stay.
TEST(ProcessOwner, OnlyTheLifeFilesOfEndedProcessesAreRemoved) {
  const QString folder = ProcessOwner::livesFolder();
  const auto lifeFile = [&](const QVariantMap& entry) {
    return folder + QLatin1Char('/') + entry.value(QStringLiteral("life")).toString() + QStringLiteral(".life");
  };
  const ProcessOwner me = ProcessOwner::current();
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, mode_t(0700));  // nobody else takes or holds a lock there
  OwnerChild running, ended;
  ASSERT_TRUE(running.start() && ended.start());
  ASSERT_TRUE(ended.end());
  ASSERT_TRUE(QFileInfo::exists(lifeFile(ended.entry)));
  // A link under a life file's name, a life file being made, another file.
  const QString precious = testsupport::homeDir() + QStringLiteral("/precious.txt");
  ASSERT_TRUE(testsupport::writeFile(precious, "keep me"));
  const QString link = folder + QStringLiteral("/00000000000000000000000000000000.life");
  ASSERT_TRUE(QFile::link(precious, link));
  const QString beingMade = folder + QStringLiteral("/11111111111111111111111111111111.new");
  ASSERT_TRUE(testsupport::writeFile(beingMade, ""));
  ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/notes.txt"), "x"));
  // Free life files of another boot: one of this machine, and one of another
  // machine sharing the folder, whose lock need not be seen here.
  const QByteArray anotherBoot = "00000000-0000-0000-0000-000000000000\n";
  const QString earlierBoot = folder + QStringLiteral("/22222222222222222222222222222222.life");
  ASSERT_TRUE(testsupport::writeFile(earlierBoot, anotherBoot + thisMachine() + '\n'));
  const QString otherMachine = folder + QStringLiteral("/33333333333333333333333333333333.life");
  ASSERT_TRUE(testsupport::writeFile(otherMachine, anotherBoot + "another-machine\n"));

  EXPECT_GE(ProcessOwner::removeEndedLives(), 2);
  EXPECT_FALSE(QFileInfo::exists(lifeFile(ended.entry)));
  EXPECT_TRUE(QFileInfo::exists(lifeFile(running.entry)));
  EXPECT_TRUE(QFileInfo::exists(lifeFile(entryOf(me))));
  EXPECT_TRUE(ProcessOwner::readFrom(running.entry).isAlive());
  EXPECT_TRUE(me.isAlive());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(testsupport::readFile(precious), QByteArray("keep me"));
  EXPECT_TRUE(QFileInfo::exists(beingMade));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/notes.txt")));
  EXPECT_FALSE(QFileInfo::exists(earlierBoot));
  EXPECT_TRUE(QFileInfo::exists(otherMachine));

  ASSERT_TRUE(running.end());
  EXPECT_GE(ProcessOwner::removeEndedLives(), 1);
  EXPECT_FALSE(QFileInfo::exists(lifeFile(running.entry)));
  EXPECT_FALSE(ProcessOwner::readFrom(running.entry).isAlive());
  EXPECT_TRUE(me.isAlive());
}
