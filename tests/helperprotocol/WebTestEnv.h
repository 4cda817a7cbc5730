#pragma once
// The web tests' surroundings: an information list of the test's own for the
// helper (the bundle id is always the helper's), a client id the test
// chooses, and a recorder of what the parsers tell their delegate.

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>
#include <ostream>
#include <vector>

#include "Bundle.h"
#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckRemindResponseParser.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPCheckSuiteInfoResponseParser.h"
#include "OVHPCheckTipsResponseParser.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPDownloadBindAppResponseParser.h"
#include "OVHPDownloadResponseParser.h"
#include "OVHPFTPInformationResponserParser.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpdateFinishResponseParser.h"
#include "OVHPUploadFileResponseParser.h"
#include "OVHPUploadFileStatusResponseParser.h"
#include "OVHPWebCommunicateDelegate.h"
#include "PropertyList.h"
#include "UserDefaults.h"

namespace webtest {

inline const char kClientId[] = "{C1D2-E3F4}";

class WebTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(resources_.isValid());
    setInfo({});
  }
  void TearDown() override {
    OVHPURLBuilder::Instance().setClockForTesting(nullptr);
    OVHPURLBuilder::Instance().setSessionID(QString());
    ::unsetenv("RAZODEV_RESOURCES");
    platform::Bundle::main().reload();
  }
  // The helper's information list: the entries given, plus the bundle id
  // and the test's client id. The builder takes the client id again.
  void setInfo(const QVariantMap& extra) {
    QVariantMap info{
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.zadovizo.helper_compact")},
        {QStringLiteral("CFBundleVersion"), QStringLiteral("1.0.0.1")},
        {QStringLiteral("client ID"), QString::fromLatin1(kClientId)}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) info.insert(it.key(), it.value());
    ASSERT_TRUE(platform::PropertyList::writeFile(resources_.filePath(QStringLiteral("Info.plist")),
                                                  info, platform::PropertyList::Format::Xml));
    ::setenv("RAZODEV_RESOURCES", QFile::encodeName(resources_.path()).constData(), 1);
    platform::Bundle::main().reload();
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("client ID"));
    OVHPURLBuilder::Instance().reloadClientIDForTesting();
  }

  QTemporaryDir resources_;
};

// One callback as the delegate saw it.
struct Event {
  QString name;
  OVHPWebErrorOpt error;
};

// Records every callback (name and error) in order; keeps nothing of the
// parser (tests read the parser they hold).
class RecordingDelegate : public OVHPWebCommunicateDelegate {
 public:
  std::vector<Event> events;
  std::function<void(const QString&)> onEvent;

  QStringList names() const {
    QStringList list;
    for (const Event& e : events) list << e.name;
    return list;
  }
  const Event* find(const QString& name) const {
    for (const Event& e : events)
      if (e.name == name) return &e;
    return nullptr;
  }

  void webConnectFail(OVHPWebResponseParser*, const OVHPWebErrorOpt& e) override {
    add("webConnectFail", e);
  }
  void initServerDidFinish(OVHPInitServerResponseParser*, const OVHPWebErrorOpt& e) override {
    add("initServerDidFinish", e);
  }
  void checkUploadStatusDidFinish(OVHPCheckUploadStatusResponseParser*,
                                  const OVHPWebErrorOpt& e) override {
    add("checkUploadStatusDidFinish", e);
  }
  void uploadFileStatusDidFinish(OVHPUploadFileStatusResponseParser*,
                                 const OVHPWebErrorOpt& e) override {
    add("uploadFileStatusDidFinish", e);
  }
  void uploadFileDidFinish(OVHPUploadFileResponseParser*, const OVHPWebErrorOpt& e) override {
    add("uploadFileDidFinish", e);
  }
  void downloadDidFinish(OVHPDownloadResponseParser*, const OVHPWebErrorOpt& e) override {
    add("downloadDidFinish", e);
  }
  void showTipsDidFinish(OVHPCheckTipsResponseParser*, const OVHPWebErrorOpt& e) override {
    add("showTipsDidFinish", e);
  }
  void uploadFinish(OVHPUpdateFinishResponseParser*, const OVHPWebErrorOpt& e) override {
    add("uploadFinish", e);
  }
  void checkServerStatusDidFinish(OVHPCheckServerStatusResponseParser*,
                                  const OVHPWebErrorOpt& e) override {
    add("checkServerStatusDidFinish", e);
  }
  void checkRemindDidFinish(OVHPCheckRemindResponseParser*, const OVHPWebErrorOpt& e) override {
    add("checkRemindDidFinish", e);
  }
  void checkAdsDidFinish(OVHPCheckAdsResponseParser*, const OVHPWebErrorOpt& e) override {
    add("checkAdsDidFinish", e);
  }
  void checkSuiteDidFinish(OVHPCheckSuiteInfoResponseParser*, const OVHPWebErrorOpt& e) override {
    add("checkSuiteDidFinish", e);
  }
  void bindAppParserDidFinish(OVHPDownloadBindAppResponseParser*,
                              const OVHPWebErrorOpt& e) override {
    add("bindAppParserDidFinish", e);
  }
  void ftpServerParserDidFinish(OVHPFTPInformationResponserParser*,
                                const OVHPWebErrorOpt& e) override {
    add("ftpServerParserDidFinish", e);
  }

 private:
  void add(const char* name, const OVHPWebErrorOpt& e) {
    events.push_back(Event{QString::fromLatin1(name), e});
    if (onEvent) onEvent(QString::fromLatin1(name));
  }
};

}  // namespace webtest

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}
