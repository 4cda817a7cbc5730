#pragma once
// The helper program run as its clients meet it: an application folder of
// the test's own (every service a loopback fake), the channel's calls made
// from a thread of their own while this thread serves the event loop, the
// client's endpoint for the helper's events, and small file helpers.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <chrono>
#include <csignal>
#include <future>

#include "../helper/HelperAppTestEnv.h"
#include "OVHPEventConnection.h"
#include "OVHPHelperEventDelegate.h"
#include "Paths.h"
#include "TestSupport.h"

namespace endtoend {

inline const QString kHelperId = QStringLiteral("com.zadovizo.helper_compact");
inline const QString kClientId = QStringLiteral("com.zadovizo.razodev");

// Runs fn on a thread of its own while this thread serves its event loop.
template <class F>
auto offMain(F fn, int timeoutMs = 120000) {
  auto future = std::async(std::launch::async, std::move(fn));
  if (!testsupport::waitFor(
          [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
          timeoutMs))
    ADD_FAILURE() << "a call off the main thread ran over " << timeoutMs << " ms";
  return future.get();
}

inline QByteArray randomBytes(qint64 size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator gen(seed);
  gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  return bytes;
}

// Every file below root by its path relative to root, with its bytes.
inline QMap<QString, QByteArray> filesBelow(const QString& root) {
  QMap<QString, QByteArray> out;
  QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    out.insert(QDir(root).relativeFilePath(path), testsupport::readFile(path));
  }
  return out;
}

// The first file named name below root ("" when none).
inline QString findFile(const QString& root, const QString& name) {
  QDirIterator it(root, {name}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

// What a client hears from the helper on its own endpoint.
struct ClientEvent {
  QString className;
  QString selector;
  QStringList args;
};

class ClientEvents : public OVHPHelperEventDelegate {
 public:
  QList<ClientEvent> events;  // main thread
  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString&) override {
    events.append({className, selector, args});
    return std::nullopt;
  }
  QList<ClientEvent> named(const QString& selector) const {
    QList<ClientEvent> out;
    for (const ClientEvent& e : events)
      if (e.selector == selector) out << e;
    return out;
  }
};

// One running helper program per test (or per case of a table).
class HelperRun : public ::testing::Test {
 protected:
  void TearDown() override { endHelper(); }

  // The helper in an application folder of its own with the information-list
  // overrides; its timers far away unless a test names them, its temporary
  // folder its own. Waits until it answers on the channel.
  void startHelper(const QVariantMap& overrides) {
    endHelper();
    QVariantMap info{{"Check Auto App Terminate Interval", 600},
                     {"DataAutoSaveTime", 600},
                     {"DataBeginCheck", 600}};
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
      info.insert(it.key(), it.value());
    const int n = ++runs_;
    program_ = helperapp::makeHelperApplication(
        testsupport::homeDir() + QStringLiteral("/EndToEndApp-%1").arg(n), info);
    helperTemp_ = testsupport::homeDir() + QStringLiteral("/helper-tmp-%1").arg(n);
    QDir().mkpath(helperTemp_);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), helperTemp_);
    helper_.setProcessEnvironment(env);
    helper_.setProcessChannelMode(QProcess::ForwardedChannels);
    helper_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    helper_.start(program_, {QStringLiteral("--from-client")});
    ASSERT_TRUE(helper_.waitForStarted(20000));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          return call("OVHPHelperControl", "isAlive:prodeuctVersion:", {"3571", "2.0"}) ==
                 OVHPEventConnection::Status::Ok;
        },
        60000))
        << "the helper does not answer";
  }

  // SIGTERM (a forced quit), and SIGKILL when it has not ended in time or
  // when asked to kill at once.
  void endHelper(bool kill = false) {
    if (helper_.state() == QProcess::NotRunning) return;
    if (!kill) {
      helper_.terminate();
      if (helper_.waitForFinished(30000)) return;
    }
    helper_.kill();
    helper_.waitForFinished(30000);
  }

  // One event to the running helper through a fresh connection.
  OVHPEventConnection::Status call(const QString& className, const QString& selector,
                                   const QStringList& args,
                                   OVHPEventFrame::Reply* reply = nullptr) {
    const qint64 pid = helper_.processId();
    return offMain([&] {
      OVHPEventConnection c;
      OVHPEventConnection::Status s = c.open(kHelperId, pid, 10000);
      OVHPEventFrame::Reply r;
      if (s == OVHPEventConnection::Status::Ok)
        s = c.call({className, selector, args, kClientId}, &r, 30000);
      if (reply) *reply = r;
      return s;
    });
  }

  void announceClient(const QString& productId, const QString& version) {
    ASSERT_EQ(call("OVHPHelperControl", "start:prodeuctVersion:processId:",
                   {productId, version, QString::number(QCoreApplication::applicationPid())}),
              OVHPEventConnection::Status::Ok);
  }

  QString helperLog() const {
    return QString::fromUtf8(
        testsupport::readFile(platform::Paths::logs() + "/zadovizo/Helper/zivezoz-helper.log"));
  }
  // The helper's own user defaults, as it wrote them.
  static QVariantMap helperDefaults() {
    return helperapp::readPlist(platform::Paths::preferences() + "/" + kHelperId + ".plist");
  }
  QString helperTemp() const { return helperTemp_; }
  QProcess& helperProcess() { return helper_; }

 private:
  QProcess helper_;
  QString program_;
  QString helperTemp_;
  int runs_ = 0;
};

}  // namespace endtoend
