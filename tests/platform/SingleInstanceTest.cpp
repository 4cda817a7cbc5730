#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QThread>
#include <QUuid>
#include <QtEndian>
#include <iostream>
#include <memory>
#include <vector>

#include "SingleInstance.h"
#include "TestSupport.h"

using platform::SingleInstance;

namespace {

QString tool() { return testsupport::binDir() + QStringLiteral("/platform-testtool"); }

QString uniqueKey() {
  return QStringLiteral("com.zadovizo.test.") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// True once the process has ended (also when that was noticed earlier).
bool finished(QProcess& p, int timeoutMs = 5000) {
  return p.state() == QProcess::NotRunning || p.waitForFinished(timeoutMs);
}

QStringList outputLines(QProcess& p) {
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString messageLine(const QStringList& args) {
  return QStringLiteral("message ") +
         QString::fromUtf8(
             QJsonDocument(QJsonArray::fromStringList(args)).toJson(QJsonDocument::Compact));
}

// A tool process acting as the primary instance, with its output collected;
// started through `wrapper` (a program and its arguments) when one is given.
struct ToolPrimary {
  QProcess process;
  QStringList lines;

  bool start(const QString& key, int seconds, int quitAfter, const QStringList& wrapper = {}) {
    const QStringList args = {QStringLiteral("single"), key, QString::number(seconds),
                              QString::number(quitAfter)};
    if (wrapper.isEmpty())
      process.start(tool(), args);
    else
      process.start(wrapper[0], wrapper.mid(1) + QStringList{tool()} + args);
    if (!process.waitForStarted(5000)) return false;
    return waitForLine(QStringLiteral("primary"));
  }
  void collect() { lines += outputLines(process); }
  bool waitForLine(const QString& line, int timeoutMs = 10000) {
    return testsupport::waitFor(
        [&] {
          process.waitForReadyRead(10);
          collect();
          return lines.contains(line);
        },
        timeoutMs);
  }
  ~ToolPrimary() {
    if (process.state() != QProcess::NotRunning) {
      process.kill();
      finished(process, 5000);
    }
  }
};

// The highest process number plus one: no process here has it.
QByteArray pidMax() {
  QFile f(QStringLiteral("/proc/sys/kernel/pid_max"));
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
}

// Makes the file's modification time lie secondsAgo in the past.
bool age(const QString& path, int secondsAgo) {
  QFile f(path);
  return f.open(QIODevice::ReadWrite) &&
         f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                       QFileDevice::FileModificationTime);
}

// The children of one of this process's own children (or of theirs, while
// that one waits for them), from /proc.
QList<qint64> childrenOf(qint64 pid) {
  QList<qint64> children;
  QFile f(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return children;
  for (const QByteArray& n : f.readAll().simplified().split(' '))
    if (!n.isEmpty()) children.append(n.toLongLong());
  return children;
}

}  // namespace

TEST(SingleInstance, SecondProcessHandsItsArgumentsToThePrimaryAndExits) {
  const QString key = uniqueKey();
  ToolPrimary primary;
  ASSERT_TRUE(primary.start(key, 20, 1)) << primary.lines.join('\n').toStdString();

  const QStringList args = {QStringLiteral("/home/u/My Movies/clip one.mp4"),
                            QStringLiteral("ravededa://cGFnZVVybD1odHRwOi8vZXhhbXBsZS5jb20="),
                            QStringLiteral("Überraschung – ünïcödé.mkv"), QString()};
  QElapsedTimer clock;
  clock.start();
  QByteArray out, err;
  const int rc = testsupport::runProgram(
      tool(),
      QStringList{QStringLiteral("single"), key, QStringLiteral("20"), QStringLiteral("0")} + args,
      &out, &err, 15000);
  EXPECT_EQ(rc, 0) << err.toStdString();
  EXPECT_EQ(out.trimmed(), QByteArray("sent"));
  EXPECT_LT(clock.elapsed(), 5000) << "the second process must not linger";

  ASSERT_TRUE(primary.waitForLine(messageLine(args))) << primary.lines.join('\n').toStdString();
  // The primary quits after its one message; it was still primary all along.
  ASSERT_TRUE(finished(primary.process, 10000));
  EXPECT_EQ(primary.process.exitCode(), 0);
  EXPECT_EQ(primary.lines.count(QStringLiteral("primary")), 1);
}

TEST(SingleInstance, PrimaryInThisProcessReceivesOnTheMainThread) {
  SingleInstance instance(uniqueKey());
  ASSERT_TRUE(instance.tryBecomePrimary()) << instance.lastError().toStdString();
  EXPECT_TRUE(instance.isPrimary());
  EXPECT_TRUE(instance.tryBecomePrimary());  // asking again changes nothing
  EXPECT_TRUE(QFileInfo::exists(instance.lockFilePath()));

  QList<QStringList> received;
  bool onMainThread = true;
  QObject::connect(&instance, &SingleInstance::messageReceived, [&](const QStringList& args) {
    onMainThread = onMainThread && QThread::currentThread() == qApp->thread();
    received.append(args);
  });

  // Two tool processes hand over one after the other.
  QProcess a, b;
  a.start(tool(), {"single", instance.key(), "5", "0", "first.mov"});
  ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 1; }, 10000));
  b.start(tool(), {"single", instance.key(), "5", "0", "second.mov", "third.mov"});
  ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 2; }, 10000));
  ASSERT_TRUE(finished(a, 5000));
  ASSERT_TRUE(finished(b, 5000));
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);
  EXPECT_EQ(received[0], QStringList{"first.mov"});
  EXPECT_EQ(received[1], (QStringList{"second.mov", "third.mov"}));
  EXPECT_TRUE(onMainThread);
}

TEST(SingleInstance, FiveProcessesStartedTogetherElectExactlyOnePrimary) {
  const QString key = uniqueKey();
  constexpr int kCount = 5;
  std::vector<std::unique_ptr<QProcess>> procs;
  for (int i = 0; i < kCount; ++i) {
    auto p = std::make_unique<QProcess>();
    // The primary leaves once it has the other four messages.
    p->start(tool(), {"single", key, "30", QString::number(kCount - 1),
                      QStringLiteral("arg-%1").arg(i), QStringLiteral("extra %1").arg(i)});
    procs.push_back(std::move(p));
  }
  std::vector<QStringList> lines(kCount);
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(finished(*procs[i], 40000)) << "process " << i << " did not finish";
    lines[i] = outputLines(*procs[i]);
    EXPECT_EQ(procs[i]->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(procs[i]->exitCode(), 0) << procs[i]->readAllStandardError().toStdString();
  }

  int primaries = 0, senders = 0;
  QStringList messages;
  for (int i = 0; i < kCount; ++i) {
    if (lines[i].value(0) == QLatin1String("primary")) {
      ++primaries;
      messages = lines[i].mid(1);
    } else if (lines[i] == QStringList{"sent"}) {
      ++senders;
    }
  }
  EXPECT_EQ(primaries, 1);
  EXPECT_EQ(senders, kCount - 1);
  // Every other process's arguments arrived, each once.
  ASSERT_EQ(messages.size(), kCount - 1) << messages.join('\n').toStdString();
  for (int i = 0; i < kCount; ++i) {
    if (lines[i].value(0) == QLatin1String("primary")) continue;
    EXPECT_EQ(messages.count(messageLine(
                  {QStringLiteral("arg-%1").arg(i), QStringLiteral("extra %1").arg(i)})),
              1)
        << "arguments of process " << i;
  }
}

TEST(SingleInstance, LockOfAKilledPrimaryIsTakenOver) {
  const QString key = uniqueKey();
  SingleInstance instance(key);
  {
    ToolPrimary primary;
    ASSERT_TRUE(primary.start(key, 30, 0));
    EXPECT_FALSE(instance.tryBecomePrimary());  // a live primary holds it
    primary.process.kill();                     // SIGKILL: no clean-up at all
    ASSERT_TRUE(finished(primary.process, 5000));
  }
  // The dead primary left its lock file and socket behind.
  ASSERT_TRUE(QFileInfo::exists(instance.lockFilePath()));
  ASSERT_TRUE(QFileInfo::exists(instance.serverPath()));

  ASSERT_TRUE(instance.tryBecomePrimary()) << instance.lastError().toStdString();
  QStringList got;
  QObject::connect(&instance, &SingleInstance::messageReceived,
                   [&](const QStringList& a) { got = a; });
  QProcess second;
  second.start(tool(), {"single", key, "5", "0", "after-crash"});
  ASSERT_TRUE(testsupport::waitFor([&] { return !got.isEmpty(); }, 10000));
  EXPECT_EQ(got, QStringList{"after-crash"});
  ASSERT_TRUE(finished(second, 5000));
  EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, SecondProcessWaitsForAPrimaryThatIsNotListeningYet) {
  const QString key = uniqueKey();
  SingleInstance names(key);
  // This process plays a primary that holds the lock but opens its socket
  // late; the socket speaks the documented wire format.
  QLockFile lock(names.lockFilePath());
  lock.setStaleLockTime(0);
  ASSERT_TRUE(lock.tryLock(0));

  QProcess second;
  second.start(tool(), {"single", key, "5", "0", "late.mp4"});
  ASSERT_TRUE(second.waitForStarted(5000));
  QThread::msleep(800);
  EXPECT_EQ(second.state(), QProcess::Running) << "gave up instead of waiting";

  QLocalServer server;
  ASSERT_TRUE(server.listen(names.serverPath()));
  ASSERT_TRUE(testsupport::waitFor([&] { return server.hasPendingConnections(); }, 5000));
  QLocalSocket* socket = server.nextPendingConnection();
  QByteArray buffer;
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        buffer += socket->readAll();
        return buffer.size() >= 4 &&
               buffer.size() >= 4 + qsizetype(qFromBigEndian<quint32>(buffer.constData()));
      },
      5000));
  const QJsonDocument request = QJsonDocument::fromJson(buffer.mid(4));
  EXPECT_EQ(request.array().toVariantList(), QVariantList{QStringLiteral("late.mp4")});
  const QByteArray reply = R"({"ack":true})";
  QByteArray framed(4, 0);
  qToBigEndian<quint32>(quint32(reply.size()), framed.data());
  socket->write(framed + reply);
  socket->flush();

  ASSERT_TRUE(finished(second, 5000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().trimmed(), QByteArray("sent"));
  socket->waitForDisconnected(1000);
}

TEST(SingleInstance, MalformedMessagesAreRefusedAndThePrimaryKeepsWorking) {
  SingleInstance instance(uniqueKey());
  ASSERT_TRUE(instance.tryBecomePrimary());
  QList<QStringList> received;
  QObject::connect(&instance, &SingleInstance::messageReceived,
                   [&](const QStringList& a) { received.append(a); });

  auto exchange = [&](const QByteArray& bytes) {
    QLocalSocket s;
    s.connectToServer(instance.serverPath());
    EXPECT_TRUE(s.waitForConnected(2000));
    s.write(bytes);
    s.flush();
    QByteArray reply;
    testsupport::waitFor(
        [&] {
          reply += s.readAll();
          return s.state() == QLocalSocket::UnconnectedState || reply.size() > 4;
        },
        5000);
    reply += s.readAll();
    return QJsonDocument::fromJson(reply.mid(4)).object();
  };
  auto framed = [](const QByteArray& payload) {
    QByteArray out(4, 0);
    qToBigEndian<quint32>(quint32(payload.size()), out.data());
    return out + payload;
  };

  const struct {
    const char* name;
    QByteArray bytes;
  } bad[] = {
      {"not json", framed("{{{")},
      {"object, not array", framed(R"({"a":1})")},
      {"array with a number", framed(R"(["ok", 3])")},
      {"announced size too large", QByteArray("\x7f\xff\xff\xff", 4) + "[]"},
  };
  for (const auto& c : bad) {
    const QJsonObject reply = exchange(c.bytes);
    EXPECT_FALSE(reply.value("ack").toBool(true)) << c.name;
    EXPECT_FALSE(reply.value("error").toString().isEmpty()) << c.name;
  }
  QCoreApplication::processEvents();
  EXPECT_TRUE(received.isEmpty());

  // A proper message still gets through, from another process.
  QProcess other;
  other.start(tool(), {"single", instance.key(), "5", "0", "fine"});
  ASSERT_TRUE(testsupport::waitFor([&] { return received.size() == 1; }, 10000));
  EXPECT_EQ(received[0], QStringList{"fine"});
  ASSERT_TRUE(testsupport::waitFor([&] { return other.state() == QProcess::NotRunning; }, 5000));
  EXPECT_EQ(other.exitCode(), 0);
}

TEST(SingleInstance, OnlyALockHeldByAnotherProcessMeansAnotherInstanceRuns) {
  const QString key = uniqueKey();
  {
    ToolPrimary primary;
    ASSERT_TRUE(primary.start(key, 20, 0));
    SingleInstance second(key);
    EXPECT_FALSE(second.tryBecomePrimary());
    EXPECT_TRUE(second.anotherInstanceRuns());
    EXPECT_TRUE(second.lastError().isEmpty()) << second.lastError().toStdString();
  }

  // Runtime folders where no lock file can be made: one that cannot be
  // created (its parent is a file) and one where nobody, root included, may
  // create a file.
  const QString blocker = testsupport::homeDir() + QStringLiteral("/not-a-folder");
  ASSERT_TRUE(testsupport::writeFile(blocker, "x"));
  for (const QString& runtime : {blocker + QStringLiteral("/run"), QStringLiteral("/proc")}) {
    testsupport::EnvGuard guard("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    SingleInstance s(key);
    EXPECT_FALSE(s.tryBecomePrimary()) << runtime.toStdString();
    EXPECT_FALSE(s.anotherInstanceRuns()) << runtime.toStdString();
    EXPECT_FALSE(s.lastError().isEmpty()) << runtime.toStdString();
  }

  SingleInstance free(uniqueKey());
  ASSERT_TRUE(free.tryBecomePrimary());
  EXPECT_FALSE(free.anotherInstanceRuns());
}

TEST(SingleInstance, SendingWithoutAPrimaryFailsAtOnce) {
  SingleInstance instance(uniqueKey());
  QString error;
  // A send that waited for a primary would wait all of its time-out.
  constexpr int kTimeoutMs = 20000;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(instance.sendToPrimary({"x"}, kTimeoutMs, &error));
  EXPECT_LT(clock.elapsed(), testsupport::stallBound(kTimeoutMs));
  EXPECT_FALSE(error.isEmpty());
}

TEST(SingleInstance, KeysMapToDistinctPathsInTheRuntimeFolder) {
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString id = QStringLiteral("com.zadovizo.razodev");
  EXPECT_EQ(SingleInstance::keyForIdentifier(id), id + QStringLiteral("-%1").arg(::getuid()));

  const QString keys[] = {id,
                          QStringLiteral("com/zadovizo razodev"),
                          QStringLiteral("com_zadovizo_razodev"),
                          QString(300, QLatin1Char('k')),
                          QStringLiteral("../../etc/passwd"),
                          QString()};
  QStringList seen;
  for (const QString& k : keys) {
    SingleInstance s(k);
    EXPECT_EQ(QFileInfo(s.lockFilePath()).absolutePath(), runtime) << k.toStdString();
    EXPECT_EQ(QFileInfo(s.serverPath()).absolutePath(), runtime) << k.toStdString();
    EXPECT_LT(QFile::encodeName(s.serverPath()).size(), 108);
    EXPECT_FALSE(seen.contains(s.lockFilePath())) << k.toStdString();
    seen.append(s.lockFilePath());
    EXPECT_TRUE(s.tryBecomePrimary()) << k.toStdString() << " " << s.lastError().toStdString();
  }
}

TEST(SingleInstance, ALockFileLeftHalfWrittenIsTakenOver) {
  // A copy that died between creating its lock file and writing into it
  // leaves a file that names no owner and that nobody holds.
  for (const QByteArray& content : {QByteArray(), QByteArray("\x01\x02garbage\n\n")}) {
    SingleInstance s(uniqueKey());
    ASSERT_TRUE(testsupport::writeFile(s.lockFilePath(), content));
    {
      QFile f(s.lockFilePath());
      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
      ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                                QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(s.tryBecomePrimary()) << s.lastError().toStdString();
    EXPECT_TRUE(s.isPrimary());
  }

  // One just made may belong to a copy that is taking the lock right now.
  SingleInstance fresh(uniqueKey());
  ASSERT_TRUE(testsupport::writeFile(fresh.lockFilePath(), QByteArray()));
  EXPECT_FALSE(fresh.tryBecomePrimary());
  EXPECT_TRUE(fresh.anotherInstanceRuns());

  // A live owner's lock is never taken, however old, even when what it
  // wrote into the file cannot be read.
  SingleInstance held(uniqueKey());
  QLockFile owner(held.lockFilePath());
  owner.setStaleLockTime(0);
  ASSERT_TRUE(owner.tryLock(0));
  ASSERT_TRUE(testsupport::writeFile(held.lockFilePath(), "\x01\x02garbage"));
  {
    QFile f(held.lockFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(held.tryBecomePrimary());
  EXPECT_TRUE(held.anotherInstanceRuns());
  EXPECT_TRUE(QFileInfo::exists(held.lockFilePath()));

  const QString key = uniqueKey();
  ToolPrimary primary;
  ASSERT_TRUE(primary.start(key, 20, 0));
  SingleInstance second(key);
  {
    QFile f(second.lockFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(second.tryBecomePrimary());
  EXPECT_TRUE(second.anotherInstanceRuns());
}

TEST(SingleInstance, WhetherALiveProcessHoldsTheLockIsToldWithoutTakingIt) {
  const QString key = uniqueKey();
  const QString lockPath = SingleInstance(key).lockFilePath();
  EXPECT_FALSE(SingleInstance::isHeldByLiveProcess(key));
  EXPECT_FALSE(QFileInfo::exists(lockPath)) << "asking made a lock file";

  // Held in this process, and released.
  {
    SingleInstance primary(key);
    ASSERT_TRUE(primary.tryBecomePrimary());
    EXPECT_TRUE(SingleInstance::isHeldByLiveProcess(key));
    EXPECT_EQ(SingleInstance::holderPid(key), qint64(::getpid()));
  }
  EXPECT_FALSE(SingleInstance::isHeldByLiveProcess(key));
  EXPECT_EQ(SingleInstance::holderPid(key), 0);

  // Held by another process, for as long as it lives; killed, its file stays
  // behind and counts for nothing once it is no longer fresh (until then a
  // starting primary may be about to lock it, whatever number it names).
  {
    ToolPrimary primary;
    ASSERT_TRUE(primary.start(key, 30, 0));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(SingleInstance::isHeldByLiveProcess(key));
    EXPECT_EQ(SingleInstance::holderPid(key), primary.process.processId());
    SingleInstance other(key);
    EXPECT_FALSE(other.tryBecomePrimary()) << "asking let go of the lock";
    primary.process.kill();
    ASSERT_TRUE(finished(primary.process, 5000));
  }
  ASSERT_TRUE(QFileInfo::exists(lockPath));
  EXPECT_EQ(SingleInstance::holderPid(key), 0) << "a dead holder's number was given";
  EXPECT_TRUE(
      testsupport::waitFor([&] { return !SingleInstance::isHeldByLiveProcess(key); }, 10000));
  EXPECT_TRUE(QFileInfo::exists(lockPath)) << "asking removed the file";
  SingleInstance next(key);
  EXPECT_TRUE(next.tryBecomePrimary()) << next.lastError().toStdString();
}

TEST(SingleInstance, ALeftoverLockNamingALiveProcessIsNotHeld) {
  // The file of a dead primary whose process id has since gone to another
  // process (here: this one) names a live pid, but nobody holds it.
  const QString key = uniqueKey();
  SingleInstance s(key);
  ASSERT_TRUE(testsupport::writeFile(s.lockFilePath(),
                                     QByteArray::number(qint64(::getpid())) + "\nrazodev\n" +
                                         QSysInfo::machineHostName().toUtf8() + "\n"));
  {
    QFile f(s.lockFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-60),
                              QFileDevice::FileModificationTime));
  }
  EXPECT_FALSE(SingleInstance::isHeldByLiveProcess(key));
  EXPECT_EQ(SingleInstance::holderPid(key), 0) << "a file naming this process made it the holder";

  // Just made, not locked yet: a primary is starting.
  const QString fresh = uniqueKey();
  ASSERT_TRUE(testsupport::writeFile(SingleInstance(fresh).lockFilePath(), QByteArray()));
  EXPECT_TRUE(SingleInstance::isHeldByLiveProcess(fresh));
}

// A lock file that nobody holds is judged by its age alone, never by the
// process number it names: that number may be one a primary in another PID
// namespace has there (naming nothing here, or another process), or that
// of a dead primary, passed on to a live process. Fresh, its maker may be
// about to lock it; stale, it is left over, and a sender does not wait for
// anybody.
TEST(SingleInstance, AFreeLockFileIsJudgedByItsAgeNotByTheNumberItNames) {
  const QByteArray nobody = pidMax();
  ASSERT_FALSE(nobody.isEmpty());
  const QByteArray self = QByteArray::number(qint64(::getpid()));
  const QByteArray host = QSysInfo::machineHostName().toUtf8();
  // What this program writes into a lock file, naming this process: the
  // file of a dead copy of this program whose number has come to this one.
  QByteArray ownLeftover;
  {
    const QString scratch = testsupport::homeDir() + QStringLiteral("/scratch.lock");
    QLockFile made(scratch);
    ASSERT_TRUE(made.tryLock(0));
    ownLeftover = testsupport::readFile(scratch);
    made.unlock();
  }
  ASSERT_TRUE(ownLeftover.startsWith(self + '\n')) << ownLeftover.toStdString();
  const struct {
    const char* name;
    QByteArray content;
    bool fresh;
  } cases[] = {
      {"fresh, naming no process here", nobody + "\nrazodev\n" + host + "\n", true},
      {"fresh, naming a live process", self + "\nrazodev\n" + host + "\n", true},
      {"stale, naming no process here", nobody + "\nrazodev\n" + host + "\n", false},
      {"stale, naming a live process", self + "\nrazodev\n" + host + "\n", false},
      {"stale, naming this very process", ownLeftover, false},
  };
  constexpr int kTimeoutMs = 20000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SingleInstance s(uniqueKey());
    if (c.fresh) {
      // Asked well within the time a file counts as fresh (tried again on a
      // machine so loaded that it was not).
      bool held = false;
      qint64 holder = -1;
      for (int attempt = 0; attempt < 5; ++attempt) {
        QElapsedTimer since;
        since.start();
        ASSERT_TRUE(testsupport::writeFile(s.lockFilePath(), c.content));
        held = SingleInstance::isHeldByLiveProcess(s.key());
        holder = SingleInstance::holderPid(s.key());
        if (since.elapsed() < 1000) break;
      }
      EXPECT_TRUE(held) << "a primary taking its lock was missed";
      EXPECT_EQ(holder, 0);
      continue;
    }
    ASSERT_TRUE(testsupport::writeFile(s.lockFilePath(), c.content));
    ASSERT_TRUE(age(s.lockFilePath(), 60));
    EXPECT_FALSE(SingleInstance::isHeldByLiveProcess(s.key()));
    EXPECT_EQ(SingleInstance::holderPid(s.key()), 0);
    QString error;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(s.sendToPrimary({"x"}, kTimeoutMs, &error));
    EXPECT_LT(clock.elapsed(), testsupport::stallBound(kTimeoutMs)) << "waited for nobody";
    EXPECT_EQ(error, QStringLiteral("No running instance was found.")) << error.toStdString();
    EXPECT_TRUE(s.tryBecomePrimary()) << s.lastError().toStdString();
  }
}

// A primary in another PID namespace (a sandboxed copy sharing the runtime
// folder) wrote its number there into its lock file, one that names nothing
// here. It holds the lock all the same: it counts as running, it is named by
// the number it has here, a sender waits for it, and it keeps its lock.
TEST(SingleInstance, APrimaryInAnotherPidNamespaceIsHeldAndNamedByItsNumberHere) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a PID namespace needs root";
  QByteArray err;
  if (testsupport::runProgram("unshare", {"--pid", "--fork", "--mount-proc", "true"}, nullptr, &err,
                              15000) != 0)
    GTEST_SKIP() << "no PID namespace can be made here: " << err.trimmed().toStdString();
  // The namespace's first process starts the tool with the number after
  // pid_max's there, which (where namespaces have their own limit) no
  // process here can have.
  const QByteArray beyond = QByteArray::number(pidMax().toLongLong() - 1);
  const QString key = uniqueKey();
  const SingleInstance names(key);
  ToolPrimary primary;
  ASSERT_TRUE(primary.start(key, 60, 0,
                            {"unshare", "--pid", "--fork", "--mount-proc", "--kill-child", "sh",
                             "-c", "echo \"$0\" > /proc/sys/kernel/ns_last_pid; \"$@\" & wait $!",
                             QString::fromLatin1(beyond)}))
      << primary.lines.join('\n').toStdString()
      << primary.process.readAllStandardError().toStdString();

  // unshare, the namespace's first process, the tool.
  const QList<qint64> first = childrenOf(primary.process.processId());
  ASSERT_EQ(first.size(), 1);
  const QList<qint64> tools = childrenOf(first[0]);
  ASSERT_EQ(tools.size(), 1);
  const qint64 hostPid = tools[0];
  QLockFile reader(names.lockFilePath());
  qint64 written = 0;
  ASSERT_TRUE(reader.getLockInfo(&written, nullptr, nullptr));
  EXPECT_EQ(testsupport::namespacePids(hostPid), (QList<qint64>{hostPid, written}));
  ASSERT_NE(written, hostPid);
  if (written < pidMax().toLongLong())
    std::cout << "note: the primary's number in its namespace, " << written
              << ", may name a process here too\n";

  EXPECT_TRUE(SingleInstance::isHeldByLiveProcess(key));
  EXPECT_EQ(SingleInstance::holderPid(key), hostPid);
  SingleInstance second(key);
  EXPECT_FALSE(second.tryBecomePrimary());
  EXPECT_TRUE(second.anotherInstanceRuns());

  // Arguments reach it from here.
  QByteArray out;
  EXPECT_EQ(
      testsupport::runProgram(tool(), {"single", key, "5", "0", "across.mkv"}, &out, &err, 30000),
      0)
      << err.toStdString();
  EXPECT_EQ(out.trimmed(), QByteArray("sent"));
  EXPECT_TRUE(primary.waitForLine(messageLine({"across.mkv"})))
      << primary.lines.join('\n').toStdString();

  // Not listening (its socket gone): a sender waits for it all its time
  // instead of taking it for gone.
  ASSERT_TRUE(QFile::remove(names.serverPath()));
  QString error;
  EXPECT_FALSE(second.sendToPrimary({"late.mkv"}, 1500, &error));
  EXPECT_TRUE(error.startsWith(QStringLiteral("The running instance does not answer")))
      << error.toStdString();

  // Once it has gone, its lock is free and taken over.
  primary.process.kill();
  ASSERT_TRUE(finished(primary.process, 10000));
  EXPECT_TRUE(testsupport::waitFor(
      [&] {
        return SingleInstance::holderPid(key) == 0 && !SingleInstance::isHeldByLiveProcess(key);
      },
      20000));
  EXPECT_TRUE(second.tryBecomePrimary()) << second.lastError().toStdString();
}
