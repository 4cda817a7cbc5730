// The program's own sharing script, loaded by the framework, against the
// loopback YouTube of the tests.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>
#include <cstring>
#include <memory>

#include "AuthNUploadObj.h"
#include "FakeSharingService.h"
#include "PostwickTestSupport.h"

namespace {

using postwicktest::CallbackLog;
using postwicktest::ScriptTest;
using testsupport::FakeSharingService;

// Takes the program's sharing script through one whole session: sign in, read the account, upload
// a file. The fake service starts first, because its addresses go into the endpoints the script is
// loaded with. The login address from the object then leads to the fake's page, whose "Allow" link
// is handed back as the redirect. After that the upload runs on its own and reports through the
// callback log, and the test compares what the fake received with what was sent.
class RealScriptTest : public ScriptTest {};

// The address behind the sign-in page's "Allow", as a browser would follow it.
QString allowAddress(const QString& loginURL) {
  // The reply is declared after the manager and so is destroyed before it. A page that does not
  // finish within the minute gives an empty address, which the caller asserts on.
  QNetworkAccessManager network;
  std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(loginURL))));
  if (!testsupport::waitFor([&] { return reply->isFinished(); }, 60000)) return {};
  const QString page = QString::fromUtf8(reply->readAll());
  const QRegularExpressionMatch match =
      QRegularExpression(QStringLiteral("<a id=\"allow\" href=\"([^\"]*)\"")).match(page);
  // The link is HTML text, so its ampersands are escaped: "?a=1&amp;b=2" has to become "?a=1&b=2"
  // before it works as an address.
  return match.hasMatch() ? match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"))
                          : QString();
}

TEST_F(RealScriptTest, SignsInAndUploadsWithEndpointsFromTheInformationList) {
  FakeSharingService fake(FakeSharingService::Service::YouTube);
  ASSERT_TRUE(fake.start());
  LOAD_SCRIPT({.endpoints = QVariantMap{{"youtube", fake.endpoints()}}, .realScript = true});

  CAuthNUploadObj object;
  ASSERT_EQ(object.Initialize(kAuthNUploadYouTube), kPostwickOK);
  ASSERT_EQ(object.SetAppIdAndSecret(fake.clientId().toUtf8().constData(),
                                     fake.clientSecret().toUtf8().constData(),
                                     "http://127.0.0.1/oauth2callback"),
            kPostwickOK);
  char url[kPostwickLoginURLSize];
  ASSERT_EQ(object.GetLoginURL(url), kPostwickOK);
  const QUrl login(QString::fromUtf8(url));
  // The query differs from the bare page address, so it is cut off here and its client id is
  // checked separately below.
  EXPECT_EQ(login.adjusted(QUrl::RemoveQuery).toString(), fake.authorizePageUrl());
  EXPECT_EQ(QUrlQuery(login).queryItemValue(QStringLiteral("client_id")), fake.clientId());

  char error[kPostwickErrorSize] = "untouched";
  EXPECT_EQ(object.VerifyRedirectURL(url, error), kPostwickInvalidArgument);  // the login page
  const QString allow = allowAddress(QString::fromUtf8(url));
  ASSERT_FALSE(allow.isEmpty());
  ASSERT_EQ(object.VerifyRedirectURL(allow.toUtf8().constData(), error), kPostwickOK) << error;
  auto info = std::make_unique<AccessInfo>();
  ASSERT_EQ(object.GetAccessInfo(info.get()), kPostwickOK);
  EXPECT_STREQ(info->userName, FakeSharingService::kUserName);

  // A small upload, start to finish.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  // The 17 bytes over 3 MiB keep the length off a round size, so a lost or padded tail would show
  // in the size and hash.
  QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
  QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
  const QString path = folder.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(testsupport::writeFile(path, bytes));
  CallbackLog log;
  object.SetCallBack(&CallbackLog::record, &log);
  UploadParam param{};
  std::strcpy(param.filePath, QFile::encodeName(path).constData());
  std::strcpy(param.title, "Harbour at dusk");
  std::strcpy(param.privacy, "private");
  ASSERT_EQ(object.StartUpload(&param), kPostwickOK);
  // Code 1 does not end the wait, but other codes do. A failed upload therefore stops the wait at
  // once, and the next assertion prints its text.
  ASSERT_TRUE(log.waitUntil([](const auto& events) {
    for (const auto& e : events)
      if (e.code != 1) return true;
    return false;
  }));
  const auto events = log.events();
  ASSERT_EQ(events.back().code, 2u) << events.back().text;
  ASSERT_EQ(fake.videos().size(), 1);
  const FakeSharingService::Video video = fake.videos().first();
  // The closing event carries the address to watch the video at: the "watch" endpoint followed
  // directly by the id the fake gave the video.
  EXPECT_EQ(events.back().text,
            (fake.endpoints().value(QStringLiteral("watch")).toString() + video.id).toStdString());
  EXPECT_EQ(video.title, QStringLiteral("Harbour at dusk"));
  EXPECT_EQ(video.size, bytes.size());
  EXPECT_EQ(video.sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

}  // namespace
