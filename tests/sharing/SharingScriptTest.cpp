// The sharing script against loopback fakes of YouTube, Vimeo and Facebook:
// sign-in, uploads, resuming, renewing the authorization, stopping, and the
// files and addresses it must refuse.

#include "ScriptDriver.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

namespace sharingtest {
namespace {

using Service = FakeSharingService::Service;
using Step = FakeSharingService::Step;
using Fault = FakeSharingService::Fault;

constexpr qint64 kMiB = 1024 * 1024;

struct Started {
  std::unique_ptr<FakeSharingService> fake;
  std::unique_ptr<ScriptDriver> driver;
};

Started startFake(Service service) {
  Started s;
  s.fake = std::make_unique<FakeSharingService>(service);
  EXPECT_TRUE(s.fake->start());
  if (service == Service::Facebook) s.fake->setChunkSize(kMiB);  // several chunks per test file
  s.driver = std::make_unique<ScriptDriver>(*s.fake);
  return s;
}

QStringList uploadArgs(const VideoFile& file) {
  return {QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"), file.path,
          QStringLiteral("--title"), QStringLiteral("Harbour at dawn ☀"),
          QStringLiteral("--description"), QStringLiteral("Two lines\nof description"),
          QStringLiteral("--privacy"), QStringLiteral("private"),
          QStringLiteral("--tags"), QStringLiteral("harbour, dawn"),
          QStringLiteral("--category"), QStringLiteral("Music")};
}

QString text(const std::optional<QJsonObject>& o, const char* key = "text") {
  return o ? o->value(QLatin1String(key)).toString() : QString();
}

int countSteps(const FakeSharingService& fake, Step step) {
  int n = 0;
  for (const auto& r : fake.requests()) n += r.step == step;
  return n;
}

class PerService : public ::testing::TestWithParam<Service> {};

std::string serviceParamName(const ::testing::TestParamInfo<Service>& info) {
  return testsupport::toString(info.param).toStdString();
}

// -- sign-in -------------------------------------------------------------------

TEST_P(PerService, SignInWithAllowGivesTheAccount) {
  auto [fake, driver] = startFake(GetParam());
  fake->setQuota(5 * 1024 * kMiB + 123, false, true);
  const DriverRun run = driver->run({QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--account")});
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();

  const QUrl login(text(run.first(QStringLiteral("login_url")), "url"));
  EXPECT_EQ(login.toString(QUrl::RemoveQuery), fake->authorizePageUrl());
  const QUrlQuery q(login);
  EXPECT_EQ(q.queryItemValue(QStringLiteral("client_id")), fake->clientId());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded), driver->redirect());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
  EXPECT_GE(q.queryItemValue(QStringLiteral("state")).size(), 16);

  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[0].value(QStringLiteral("result")).toInt(), 1) << "the login page is not the redirect page";
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 0) << run.transcript().toStdString();
  EXPECT_EQ(verify[1].value(QStringLiteral("error")).toString(), QString());

  const auto account = run.first(QStringLiteral("account"));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->value(QStringLiteral("name")).toString(), QString::fromUtf8(FakeSharingService::kUserName));
  EXPECT_EQ(account->value(QStringLiteral("error")).toString(), QString());
  const QJsonObject record = QJsonDocument::fromJson(account->value(QStringLiteral("token")).toString().toUtf8()).object();
  EXPECT_FALSE(record.value(QStringLiteral("access_token")).toString().isEmpty());
  EXPECT_TRUE(record.contains(QStringLiteral("expires_at")));
  switch (GetParam()) {
    case Service::YouTube:
      EXPECT_EQ(account->value(QStringLiteral("categories")).toString(),
                FakeSharingService::assignableCategories().join(QLatin1Char('|')));
      EXPECT_FALSE(record.value(QStringLiteral("refresh_token")).toString().isEmpty());
      break;
    case Service::Vimeo:
      EXPECT_EQ(account->value(QStringLiteral("limit")).toInt(), 5 * 1024);
      EXPECT_EQ(account->value(QStringLiteral("hd")).toInt(), 0);
      EXPECT_EQ(account->value(QStringLiteral("sd")).toInt(), 1);
      EXPECT_EQ(account->value(QStringLiteral("categories")).toString(), QString());
      break;
    case Service::Facebook:
      EXPECT_EQ(account->value(QStringLiteral("hd")).toInt(), 1);
      break;
  }
  // Nothing secret reaches the output except the token record itself.
  const QByteArray secret = fake->clientSecret().toUtf8();
  for (const QJsonObject& e : run.events)
    if (e.value(QStringLiteral("event")) != QLatin1String("account"))
      EXPECT_FALSE(QJsonDocument(e).toJson().contains(secret));
}

TEST_P(PerService, SignInWithDenyIsRefusedWithTheReason) {
  auto [fake, driver] = startFake(GetParam());
  const DriverRun run = driver->run({QStringLiteral("--signin"), QStringLiteral("deny"), QStringLiteral("--account")});
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 2);
  EXPECT_TRUE(verify[1].value(QStringLiteral("error")).toString().contains(QLatin1String("access_denied")))
      << run.transcript().toStdString();
  EXPECT_EQ(text(run.first(QStringLiteral("account")), "token"), QStringLiteral("error"));
  EXPECT_EQ(countSteps(*fake, Step::Token), 0);
}

TEST_P(PerService, ARedirectThatDoesNotBelongToTheSignInIsRefused) {
  auto [fake, driver] = startFake(GetParam());
  const QString forged = driver->redirect() + QStringLiteral("?code=abc&state=not-the-state");
  // Without a sign-in in progress, and with one whose state differs.
  const DriverRun run = driver->run({QStringLiteral("--verify-first"), forged, QStringLiteral("--login-only"),
                                     QStringLiteral("--verify"), forged, QStringLiteral("--account")});
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  for (const QJsonObject& v : verify) {
    EXPECT_EQ(v.value(QStringLiteral("result")).toInt(), 2) << run.transcript().toStdString();
    EXPECT_FALSE(v.value(QStringLiteral("error")).toString().isEmpty());
  }
  EXPECT_EQ(countSteps(*fake, Step::Token), 0) << "no code exchange for a forged redirect";
  EXPECT_EQ(text(run.first(QStringLiteral("account")), "token"), QStringLiteral("error"));
}

// -- uploads -------------------------------------------------------------------------

TEST_P(PerService, UploadArrivesWholeWithItsDetails) {
  auto [fake, driver] = startFake(GetParam());
  const VideoFile file = makeVideoFile(QStringLiteral("whole.mp4"), 3 * kMiB + 12345);
  QStringList args = uploadArgs(file);
  if (GetParam() == Service::Vimeo) args << QStringLiteral("--privacy") << QStringLiteral("Only Me");
  const DriverRun run = driver->run(args);
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();
  EXPECT_LT(run.first(QStringLiteral("started"))->value(QStringLiteral("returned_after")).toDouble(), 1.0)
      << "StartUpload returns at once";

  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  ASSERT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("user")).toInt(), 4242);
  const QList<FakeSharingService::Video> videos = fake->videos();
  ASSERT_EQ(videos.size(), 1);
  const FakeSharingService::Video& v = videos.first();
  EXPECT_EQ(v.size, file.size);
  EXPECT_EQ(v.sha256, file.sha256);
  EXPECT_EQ(fake->receivedSha256(), file.sha256);
  EXPECT_EQ(fake->resentBytes(), 0);
  EXPECT_EQ(v.title, QStringLiteral("Harbour at dawn ☀"));
  EXPECT_EQ(v.description, QStringLiteral("Two lines\nof description"));
  switch (GetParam()) {
    case Service::YouTube:
      EXPECT_EQ(outcome->value(QStringLiteral("text")).toString(),
                fake->endpoints().value(QStringLiteral("watch")).toString() + v.id);
      EXPECT_EQ(v.privacy, QStringLiteral("private"));
      EXPECT_EQ(v.categoryId, QStringLiteral("10"));
      EXPECT_EQ(v.tags, (QStringList{QStringLiteral("harbour"), QStringLiteral("dawn")}));
      break;
    case Service::Vimeo:
      EXPECT_EQ(outcome->value(QStringLiteral("text")).toString(), fake->baseUrl() + QLatin1Char('/') + v.id);
      EXPECT_EQ(v.privacy, QStringLiteral("nobody"));
      EXPECT_EQ(v.tags, (QStringList{QStringLiteral("harbour"), QStringLiteral("dawn")}));
      break;
    case Service::Facebook:
      EXPECT_EQ(outcome->value(QStringLiteral("text")).toString(),
                fake->endpoints().value(QStringLiteral("watch")).toString() + v.id);
      break;
  }

  // Progress: whole percents that only grow, ending at 100, before the outcome.
  int last = -1;
  for (const QJsonObject& p : run.callbacks(1)) {
    bool ok = false;
    const int percent = p.value(QStringLiteral("text")).toString().toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(percent, last);
    last = percent;
  }
  EXPECT_EQ(last, 100);
  EXPECT_EQ(run.events.indexOf(*outcome), run.events.indexOf(run.callbacks(1).last()) + 1);
}

// -- resuming --------------------------------------------------------------------------

struct ResumeCase {
  Service service;
  Fault fault;
};

class Resume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(Resume, GoesOnWhereTheServiceStoppedWithoutSendingAByteTwice) {
  auto [fake, driver] = startFake(GetParam().service);
  fake->setDropAfterBytes(kMiB / 2 + 777);  // inside the first request (a Facebook chunk is 1 MiB)
  fake->setFault(Step::UploadTransfer, GetParam().fault, 1);
  const VideoFile file = makeVideoFile(QStringLiteral("resume.mp4"), 3 * kMiB + 5);
  const DriverRun run = driver->run(uploadArgs(file));
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  ASSERT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
  ASSERT_EQ(fake->videos().size(), 1);
  EXPECT_EQ(fake->videos().first().sha256, file.sha256);
  EXPECT_EQ(fake->resentBytes(), 0);
  EXPECT_LE(countSteps(*fake, Step::UploadTransfer), 6) << "at most five tries after the first";
  if (GetParam().service != Service::Facebook)
    EXPECT_GE(countSteps(*fake, Step::UploadStatus), 1) << "the service is asked where to go on";
}

std::string resumeName(const ::testing::TestParamInfo<ResumeCase>& info) {
  return (testsupport::toString(info.param.service) + testsupport::toString(info.param.fault)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Resume,
    ::testing::Values(ResumeCase{Service::YouTube, Fault::DropMidBody}, ResumeCase{Service::YouTube, Fault::Status5xx},
                      ResumeCase{Service::Vimeo, Fault::DropMidBody}, ResumeCase{Service::Vimeo, Fault::Status5xx},
                      ResumeCase{Service::Facebook, Fault::DropMidBody},
                      ResumeCase{Service::Facebook, Fault::Status5xx}),
    resumeName);

TEST(FacebookResume, AChunkStoredWhoseAnswerWasLostIsStoredOnce) {
  // The connection breaks after the whole second chunk arrived; the script
  // sends that chunk again and the service answers where to go on.
  auto [fake, driver] = startFake(Service::Facebook);
  const VideoFile file = makeVideoFile(QStringLiteral("fb.mp4"), 3 * kMiB);
  fake->setDropAfterBytes(8 * kMiB);
  fake->setFault(Step::UploadTransfer, Fault::DropMidBody, 1);
  const DriverRun run = driver->run(uploadArgs(file));
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  ASSERT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
  ASSERT_EQ(fake->videos().size(), 1);
  EXPECT_EQ(fake->videos().first().size, file.size);
  EXPECT_EQ(fake->videos().first().sha256, file.sha256);
  EXPECT_EQ(fake->resentBytes(), kMiB) << "the one chunk whose answer was lost, refused by the service";
}

// -- the authorization expiring during an upload --------------------------------------

struct ExpiryCase {
  Service service;
  Fault refreshFault;  // None: the refresh works
  int expectedCode;
};

class Expiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(Expiry, RenewsWhereItCanElseReportsTheExpiry) {
  const ExpiryCase c = GetParam();
  auto [fake, driver] = startFake(c.service);
  fake->setDropAfterBytes(kMiB);
  fake->setFault(Step::UploadTransfer, Fault::TokenExpired, 1);
  if (c.refreshFault != Fault::None) fake->setFault(Step::Refresh, c.refreshFault, -1);
  const VideoFile file = makeVideoFile(QStringLiteral("expiry.mp4"), 3 * kMiB);
  const DriverRun run = driver->run(uploadArgs(file));
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), c.expectedCode) << run.transcript().toStdString();
  if (c.expectedCode == 2) {
    EXPECT_GE(countSteps(*fake, Step::Refresh), 1);
    EXPECT_EQ(fake->videos().value(0).sha256, file.sha256);
    EXPECT_EQ(fake->resentBytes(), 0);
  } else {
    EXPECT_TRUE(fake->videos().isEmpty());
    EXPECT_TRUE(outcome->value(QStringLiteral("text")).toString().contains(QLatin1String("expired")))
        << run.transcript().toStdString();
  }
  const QByteArray all = run.transcript().toUtf8();
  EXPECT_FALSE(all.contains("fa.")) << "no access token in any text";
  EXPECT_FALSE(all.contains("fr.")) << "no refresh token in any text";
}

std::string expiryName(const ::testing::TestParamInfo<ExpiryCase>& info) {
  return (testsupport::toString(info.param.service) + QStringLiteral("Refresh") +
          testsupport::toString(info.param.refreshFault))
      .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Services, Expiry,
                         ::testing::Values(ExpiryCase{Service::YouTube, Fault::None, 2},
                                           ExpiryCase{Service::YouTube, Fault::Status4xx, 4},
                                           ExpiryCase{Service::Vimeo, Fault::None, 4},
                                           ExpiryCase{Service::Facebook, Fault::None, 4}),
                         expiryName);

INSTANTIATE_TEST_SUITE_P(Services, PerService,
                         ::testing::Values(Service::YouTube, Service::Vimeo, Service::Facebook), serviceParamName);

}  // namespace
}  // namespace sharingtest
