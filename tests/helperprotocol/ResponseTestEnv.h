#pragma once
// Surroundings of the response handler's tests: the helper's information
// list pointed at loopback addresses, what the handler showed (pages, stand-in
// lines), the outbound events the registry sent, and answers fed to real
// parsers whose delegate is the shared handler.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "../helper/HelperAppTestEnv.h"
#include "IM_Logger.h"
#include "OVHPDownloadManager.h"
#include "OVHPProductManager.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "StandInLog.h"
#include "TestSupport.h"

namespace responsetest {

// A loopback address where nothing listens: a transfer started there fails at
// once, without reaching any network.
inline QString closedAddress() { return QStringLiteral("http://127.0.0.1:9/"); }

struct Event {
  QString bundleId, className, selector;
  QStringList args;
};

struct ResponseFixture : ::testing::Test {
  QStringList pages;     // navigateURL, in order
  QStringList standIns;  // "<service> <operation> <args...>"
  QList<Event> events;   // outbound events of the registry

  // overrides: Info.plist values on top of the loopback service addresses.
  void setUpHelper(const QVariantMap& overrides = {}) {
    QVariantMap info{{QStringLiteral("Service URL"), closedAddress()},
                     {QStringLiteral("Org Sevice URL"), true},
                     {QStringLiteral("Check Network Interval"), 2}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
      info.insert(it.key(), it.value());
    helperapp::useHelperBundle(info);
    StandInLog::setObserverForTesting(
        [this](const QString& service, const QString& operation, const QStringList& args) {
          standIns << (service + u' ' + operation + u' ' + args.join(u' ')).trimmed();
        });
    handler().setNavigateHook([this](const QString& url) { pages << url; });
    OVHPProductManager::share().setEventSender(
        [this](const QString& bundleId, const QString& className, const QString& selector,
               const QStringList& args) -> qint16 {
          events << Event{bundleId, className, selector, args};
          return 0;
        });
  }

  void TearDown() override {
    // No transfer may outlive the test.
    OVHPDownloadManager::shareDownloadManager().stopCurrentTask();
    StandInLog::setObserverForTesting({});
    handler().setNavigateHook({});
    OVHPProductManager::share().setEventSender(nullptr);
  }

  static OVHPWebCommunicateDelegateImpl& handler() {
    return OVHPWebCommunicateDelegateImpl::share();
  }

  // A client product of the family, known to the registry at once.
  static QString addProduct(const QString& bundleId, const QString& pid, const QString& version) {
    const QString app = helperapp::installFakeProduct(bundleId, pid, version, std::nullopt);
    OVHPProductManager::share().reStartGetProductInfo();
    return app;
  }

  QList<Event> eventsNamed(const QString& selector) const {
    QList<Event> out;
    for (const Event& e : events)
      if (e.selector == selector) out << e;
    return out;
  }
};

// A real parser of the kind P whose delegate is the shared handler, made
// ready by prepare and then given the answer.
template <class P, class Prepare>
std::shared_ptr<P> answer(const QByteArray& xml, Prepare prepare) {
  auto parser = std::make_shared<P>(&OVHPWebCommunicateDelegateImpl::share());
  prepare(*parser);
  parser->beginParseWithData(xml);
  return parser;
}
template <class P>
std::shared_ptr<P> answer(const QByteArray& xml) {
  return answer<P>(xml, [](P&) {});
}

// The same parser after an exchange that failed with error: the front's
// order (webConnectFail, then no data).
template <class P, class Prepare>
std::shared_ptr<P> failure(const OVHPWebError& error, Prepare prepare) {
  auto parser = std::make_shared<P>(&OVHPWebCommunicateDelegateImpl::share());
  prepare(*parser);
  parser->webConnectFail(error);
  parser->beginParseWithNoData();
  return parser;
}
template <class P>
std::shared_ptr<P> failure(const OVHPWebError& error) {
  return failure<P>(error, [](P&) {});
}

// The text that the service's FTP answer carries for plain: the key's
// characters interleaved with the first ones of the Base64 text.
inline QString mixCode(const QString& plain, const QString& key) {
  const QString text = QString::fromLatin1(plain.toUtf8().toBase64());
  QString coded;
  for (qsizetype j = 0; j < key.size(); ++j) coded += QString(text.at(j)) + key.at(j);
  return coded + text.mid(key.size());
}

// Lines of the helper's log from here on (the log goes to a file of the test).
struct LogCapture {
  QString path = testsupport::homeDir() + QStringLiteral("/response-test.log");
  LogCapture() {
    QFile::remove(path);
    IM_Logger::share().setLogFilePath(path);
  }
  ~LogCapture() { IM_Logger::share().setLogFilePath(QString()); }
  QString text() const { return QString::fromUtf8(testsupport::readFile(path)); }
};

}  // namespace responsetest
