// The sharing script against loopback fakes of YouTube, Vimeo and Facebook:
// sign-in, uploads, resuming, renewing the authorization, stopping, and the
// files and addresses it must refuse.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>
#include <ostream>

#include "ScriptDriver.h"
#include "TestSupport.h"

namespace testsupport {
// Test parameters print as the service's name.
void PrintTo(FakeSharingService::Service service, std::ostream* os) {
  *os << qPrintable(toString(service));
}
}  // namespace testsupport

namespace sharingtest {
namespace {

using Service = FakeSharingService::Service;
using Step = FakeSharingService::Step;
using Fault = FakeSharingService::Fault;

constexpr qint64 kMiB = 1024 * 1024;

// A fake and the driver that runs the script against it. The driver keeps a reference to the fake,
// so the order of the members matters: they are destroyed in reverse, the driver first.
struct Started {
  std::unique_ptr<FakeSharingService> fake;
  std::unique_ptr<ScriptDriver> driver;
};

// The fake is started before the driver is made, because the driver takes its endpoints from it.
// The check is an EXPECT since an ASSERT cannot be used in a function that returns a value.
Started startFake(Service service) {
  Started s;
  s.fake = std::make_unique<FakeSharingService>(service);
  EXPECT_TRUE(s.fake->start());
  // With 1 MiB chunks a file of 3 MiB and 12345 bytes goes out as three full chunks and a short
  // one.
  if (service == Service::Facebook) s.fake->setChunkSize(kMiB);  // several chunks per test file
  s.driver = std::make_unique<ScriptDriver>(*s.fake);
  return s;
}

// Signs in and uploads with all details set. The title has a character outside ASCII and the
// description a line break, so both must survive the way to the service unchanged. Tests append
// further options to this list; --account is left out on purpose of no token record being printed.
QStringList uploadArgs(const VideoFile& file) {
  return {QStringLiteral("--signin"),      QStringLiteral("allow"),
          QStringLiteral("--upload"),      file.path,
          QStringLiteral("--title"),       QStringLiteral("Harbour at dawn ☀"),
          QStringLiteral("--description"), QStringLiteral("Two lines\nof description"),
          QStringLiteral("--privacy"),     QStringLiteral("private"),
          QStringLiteral("--tags"),        QStringLiteral("harbour, dawn"),
          QStringLiteral("--category"),    QStringLiteral("Music")};
}

// Gives an empty string both when the event is absent and when the value is missing or not a
// string. A test that has to tell these apart checks the optional first.
QString text(const std::optional<QJsonObject>& o, const char* key = "text") {
  return o ? o->value(QLatin1String(key)).toString() : QString();
}

// Counts over the whole life of the fake, not over one run. A test that runs the driver several
// times against one fake has to compare with the count before the run.
int countSteps(const FakeSharingService& fake, Step step) {
  int n = 0;
  for (const auto& r : fake.requests()) n += r.step == step;
  return n;
}

// Tests of this fixture run once for each service. They are spread over the file, and the
// instantiation at its end gives them their parameters.
class PerService : public ::testing::TestWithParam<Service> {};

std::string serviceParamName(const ::testing::TestParamInfo<Service>& info) {
  return testsupport::toString(info.param).toStdString();
}

// -- sign-in -------------------------------------------------------------------

TEST_P(PerService, SignInWithAllowGivesTheAccount) {
  auto [fake, driver] = startFake(GetParam());
  // The quota is 123 bytes more than 5 GiB. Vimeo's account must report a limit of 5 * 1024 =
  // 5120, so the size is given in whole MiB and the odd bytes are dropped. The two flags come back
  // below as hd 0 and sd 1.
  fake->setQuota(5 * 1024 * kMiB + 123, false, true);
  const DriverRun run = driver->run({QStringLiteral("--signin"), QStringLiteral("allow"),
                                     QStringLiteral("--account"), QStringLiteral("--logout")});
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();

  const QUrl login(text(run.first(QStringLiteral("login_url")), "url"));
  // The query is cut off for this comparison because it holds the state, which the test cannot
  // know beforehand; its items are checked one by one below.
  EXPECT_EQ(login.toString(QUrl::RemoveQuery), fake->authorizePageUrl());
  const QUrlQuery q(login);
  EXPECT_EQ(q.queryItemValue(QStringLiteral("client_id")), fake->clientId());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded),
            driver->redirect());
  EXPECT_EQ(q.queryItemValue(QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
  // The state is what ties the service's answer to this sign-in, so it must be long enough not to
  // be guessed. The tests with forged redirects below depend on it.
  EXPECT_GE(q.queryItemValue(QStringLiteral("state")).size(), 16);

  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  // The harness shows the script two addresses: the login page, then the service's redirect. A
  // verify result of 0 means signed in, 1 means not the awaited answer and keep waiting, 2 means
  // the sign-in failed.
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[0].value(QStringLiteral("result")).toInt(), 1)
      << "the login page is not the redirect page";
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 0) << run.transcript().toStdString();
  EXPECT_EQ(verify[1].value(QStringLiteral("error")).toString(), QString());

  const auto account = run.first(QStringLiteral("account"));
  ASSERT_TRUE(account);
  EXPECT_EQ(account->value(QStringLiteral("name")).toString(),
            QString::fromUtf8(FakeSharingService::kUserName));
  EXPECT_EQ(account->value(QStringLiteral("error")).toString(), QString());
  const QJsonObject record =
      QJsonDocument::fromJson(account->value(QStringLiteral("token")).toString().toUtf8()).object();
  EXPECT_FALSE(record.value(QStringLiteral("access_token")).toString().isEmpty());
  EXPECT_TRUE(record.contains(QStringLiteral("expires_at")));
  switch (GetParam()) {
    case Service::YouTube:
      EXPECT_EQ(account->value(QStringLiteral("categories")).toString(),
                FakeSharingService::assignableCategories().join(QLatin1Char('|')));
      // Only YouTube's record is required to hold a refresh token, which fits the expiry tests
      // below, where YouTube alone can renew.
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
  const QList<QJsonObject> accounts = run.all(QStringLiteral("account"));
  // One account event belongs to --account and one to --logout. The second must show the
  // signed-out state, which the script marks with the word error in place of a token record.
  ASSERT_EQ(accounts.size(), 2);
  EXPECT_EQ(accounts[1].value(QStringLiteral("token")).toString(), QStringLiteral("error"))
      << "signed out";
  EXPECT_EQ(accounts[1].value(QStringLiteral("name")).toString(), QString());

  // Nothing secret reaches the output except the token record itself.
  const QByteArray secret = fake->clientSecret().toUtf8();
  for (const QJsonObject& e : run.events)
    if (e.value(QStringLiteral("event")) != QLatin1String("account")) {
      // The client secret takes part in the sign-in but has no place in a login address, an error
      // text or any other event.
      EXPECT_FALSE(QJsonDocument(e).toJson().contains(secret));
    }
}

TEST_P(PerService, SignInWithDenyIsRefusedWithTheReason) {
  auto [fake, driver] = startFake(GetParam());
  const DriverRun run = driver->run(
      {QStringLiteral("--signin"), QStringLiteral("deny"), QStringLiteral("--account")});
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  // The login page comes first here too, so the refusal is the second event.
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 2);
  EXPECT_TRUE(
      verify[1].value(QStringLiteral("error")).toString().contains(QLatin1String("access_denied")))
      << run.transcript().toStdString();
  EXPECT_EQ(text(run.first(QStringLiteral("account")), "token"), QStringLiteral("error"));
  // A refusal brings no code, so there is nothing to exchange and the token step must not be
  // reached.
  EXPECT_EQ(countSteps(*fake, Step::Token), 0);
}

TEST_P(PerService, ARedirectThatDoesNotBelongToTheSignInIsRefused) {
  auto [fake, driver] = startFake(GetParam());
  // The address itself is the right one; only the state gives the forgery away. A check of the
  // address alone would let it through.
  const QString forged = driver->redirect() + QStringLiteral("?code=abc&state=not-the-state");
  // Without a sign-in in progress it is refused; with one whose state
  // differs it is not the sign-in's answer (1): the sign-in goes on waiting.
  const DriverRun run = driver->run({QStringLiteral("--verify-first"), forged,
                                     QStringLiteral("--login-only"),
                                     QStringLiteral("--verify-during"), forged,
                                     QStringLiteral("--account")});
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[0].value(QStringLiteral("result")).toInt(), 2) << run.transcript().toStdString();
  EXPECT_FALSE(verify[0].value(QStringLiteral("error")).toString().isEmpty());
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 1) << run.transcript().toStdString();
  EXPECT_EQ(countSteps(*fake, Step::Token), 0) << "no code exchange for a forged redirect";
  EXPECT_EQ(text(run.first(QStringLiteral("account")), "token"), QStringLiteral("error"));
}

// Any program on the machine (or a web page through the user's browser) can
// send the redirect address a request. Those without the sign-in's state,
// sent before the service's own answer, leave the sign-in waiting for it.
TEST_P(PerService, ForgedRedirectsBeforeTheRealOneDoNotCancelTheSignIn) {
  auto [fake, driver] = startFake(GetParam());
  const QString r = driver->redirect();
  // One entry for each way an answer can lack the right state: a wrong one, none at all, no query
  // whatsoever, a refusal without a state, a refusal with a wrong one, and a state outside ASCII,
  // which must compare as different instead of raising an error.
  const QStringList forged{
      r + QStringLiteral("?code=abc&state=not-the-state"),
      r + QStringLiteral("?code=abc"),
      r,
      r + QStringLiteral("?error=access_denied&error_description=Forged"),
      r + QStringLiteral("?error=access_denied&state=not-the-state"),
      r + QStringLiteral("?code=abc&state=%C3%A9t%C3%A9"),
  };
  QStringList args{QStringLiteral("--signin"), QStringLiteral("allow")};
  for (const QString& f : forged) args << QStringLiteral("--verify-during") << f;
  args << QStringLiteral("--account");
  const DriverRun run = driver->run(args);
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  // The login page, the forged ones, then the service's own answer.
  ASSERT_EQ(verify.size(), forged.size() + 2) << run.transcript().toStdString();
  // Entry 0 of verify belongs to the login page, so forged address i has its result at i + 1. With
  // six forged addresses the service's own answer is entry 7.
  for (qsizetype i = 0; i < forged.size(); ++i)
    EXPECT_EQ(verify[i + 1].value(QStringLiteral("result")).toInt(), 1)
        << forged[i].toStdString() << "\n" << run.transcript().toStdString();
  EXPECT_EQ(verify.last().value(QStringLiteral("result")).toInt(), 0)
      << run.transcript().toStdString();
  EXPECT_EQ(text(run.first(QStringLiteral("account")), "name"),
            QString::fromUtf8(FakeSharingService::kUserName));
  // Exactly one exchange: the made-up codes were never sent to the service, and the real one was
  // sent once.
  EXPECT_EQ(countSteps(*fake, Step::Token), 1);
}

// -- uploads -------------------------------------------------------------------------

TEST_P(PerService, UploadArrivesWholeWithItsDetails) {
  auto [fake, driver] = startFake(GetParam());
  // The size is no multiple of the chunk size, so the short end of the file is covered as well.
  const VideoFile file = makeVideoFile(QStringLiteral("whole.mp4"), 3 * kMiB + 12345);
  QStringList args = uploadArgs(file);
  // This comes after the --privacy private of the common arguments, and the later value is the one
  // in force: the video must arrive as nobody.
  if (GetParam() == Service::Vimeo)
    args << QStringLiteral("--privacy") << QStringLiteral("Only Me");
  const DriverRun run = driver->run(args);
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();
  // The upload runs on a thread of its own. A start that waited for the network would block the
  // program that embeds the script.
  EXPECT_LT(
      run.first(QStringLiteral("started"))->value(QStringLiteral("returned_after")).toDouble(), 1.0)
      << "StartUpload returns at once";

  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  ASSERT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("user")).toInt(), 4242);
  const QList<FakeSharingService::Video> videos = fake->videos();
  ASSERT_EQ(videos.size(), 1);
  const FakeSharingService::Video& v = videos.first();
  // Size and digest of the finished video are compared with the file on disk, and the digest of
  // the received bytes once more on its own, so a loss while sending and a mistake while finishing
  // would both show.
  EXPECT_EQ(v.size, file.size);
  EXPECT_EQ(v.sha256, file.sha256);
  EXPECT_EQ(fake->receivedSha256(), file.sha256);
  EXPECT_EQ(fake->resentBytes(), 0);
  EXPECT_EQ(v.title, QStringLiteral("Harbour at dawn ☀"));
  EXPECT_EQ(v.description, QStringLiteral("Two lines\nof description"));
  // On success the text of the outcome is the link to the video. The category given as Music must
  // reach YouTube as the id 10, and the tags, split at the comma, must have lost their blanks.
  // Facebook is checked for its link only.
  switch (GetParam()) {
    case Service::YouTube:
      EXPECT_EQ(outcome->value(QStringLiteral("text")).toString(),
                fake->endpoints().value(QStringLiteral("watch")).toString() + v.id);
      EXPECT_EQ(v.privacy, QStringLiteral("private"));
      EXPECT_EQ(v.categoryId, QStringLiteral("10"));
      EXPECT_EQ(v.tags, (QStringList{QStringLiteral("harbour"), QStringLiteral("dawn")}));
      break;
    case Service::Vimeo:
      EXPECT_EQ(outcome->value(QStringLiteral("text")).toString(),
                fake->baseUrl() + QLatin1Char('/') + v.id);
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
  // Starting from -1 allows a first report of 0. The comparison is strict, so reporting the same
  // percent twice fails the test.
  for (const QJsonObject& p : run.callbacks(1)) {
    bool ok = false;
    const int percent = p.value(QStringLiteral("text")).toString().toInt(&ok);
    EXPECT_TRUE(ok);
    EXPECT_GT(percent, last);
    last = percent;
  }
  EXPECT_EQ(last, 100);
  // The outcome must be the very next event after the last progress report; nothing may come
  // between them. Because the percents only grow, no two progress events are equal and indexOf
  // finds the right one.
  EXPECT_EQ(run.events.indexOf(*outcome), run.events.indexOf(run.callbacks(1).last()) + 1);
  EXPECT_TRUE(run.otherOutput.isEmpty())
      << "the script prints nothing: " << run.otherOutput.toStdString();
}

// -- resuming --------------------------------------------------------------------------

struct ResumeCase {
  Service service;
  Fault fault;
};

void PrintTo(const ResumeCase& c, std::ostream* os) {
  *os << qPrintable(testsupport::toString(c.service)) << ' '
      << qPrintable(testsupport::toString(c.fault));
}

class Resume : public ::testing::TestWithParam<ResumeCase> {};

// The first transfer is broken off once and the upload must still finish. A matching digest shows
// that no gap was left, and zero resent bytes show that the script went on from the service's
// position instead of its own count.
TEST_P(Resume, GoesOnWhereTheServiceStoppedWithoutSendingAByteTwice) {
  auto [fake, driver] = startFake(GetParam().service);
  // That is 524288 + 777 = 525065 bytes, an uneven position, so going on from a rounded one would
  // lose or repeat bytes.
  fake->setDropAfterBytes(kMiB / 2 + 777);  // inside the first request (a Facebook chunk is 1 MiB)
  // The fault strikes once only, so the next transfer can go through.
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
  // Facebook has no status step to ask, so the question is expected of YouTube and Vimeo only.
  if (GetParam().service != Service::Facebook) {
    EXPECT_GE(countSteps(*fake, Step::UploadStatus), 1) << "the service is asked where to go on";
  }
}

std::string resumeName(const ::testing::TestParamInfo<ResumeCase>& info) {
  return (testsupport::toString(info.param.service) + testsupport::toString(info.param.fault))
      .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faults, Resume,
                         ::testing::Values(ResumeCase{Service::YouTube, Fault::DropMidBody},
                                           ResumeCase{Service::YouTube, Fault::Status5xx},
                                           ResumeCase{Service::Vimeo, Fault::DropMidBody},
                                           ResumeCase{Service::Vimeo, Fault::Status5xx},
                                           ResumeCase{Service::Facebook, Fault::DropMidBody},
                                           ResumeCase{Service::Facebook, Fault::Status5xx}),
                         resumeName);

TEST(FacebookResume, AChunkStoredWhoseAnswerWasLostIsStoredOnce) {
  // The connection breaks after the whole second chunk arrived; the script
  // sends that chunk again and the service answers where to go on.
  auto [fake, driver] = startFake(Service::Facebook);
  const VideoFile file = makeVideoFile(QStringLiteral("fb.mp4"), 3 * kMiB);
  // The limit lies beyond the whole 3 MiB file, so the body of the request arrives completely
  // before the connection breaks, and only the answer is lost.
  fake->setDropAfterBytes(8 * kMiB);
  fake->setFault(Step::UploadTransfer, Fault::DropMidBody, 1);
  const DriverRun run = driver->run(uploadArgs(file));
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  ASSERT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
  ASSERT_EQ(fake->videos().size(), 1);
  EXPECT_EQ(fake->videos().first().size, file.size);
  EXPECT_EQ(fake->videos().first().sha256, file.sha256);
  // Unlike in the tests above, resending is right here: without an answer the script cannot know
  // that the chunk was stored. Exactly one chunk may be repeated, and the size and digest above
  // show that it was not added twice.
  EXPECT_EQ(fake->resentBytes(), kMiB)
      << "the one chunk whose answer was lost, refused by the service";
}

// -- the authorization expiring during an upload --------------------------------------

struct ExpiryCase {
  Service service;
  Fault refreshFault;  // None: the refresh works
  // 2 when the upload finishes after a renewal, 4 when the user has to sign in again.
  int expectedCode;
};

void PrintTo(const ExpiryCase& c, std::ostream* os) {
  *os << qPrintable(testsupport::toString(c.service)) << " refresh "
      << qPrintable(testsupport::toString(c.refreshFault));
}

class Expiry : public ::testing::TestWithParam<ExpiryCase> {};

// The token is refused once in the middle of the upload. Where a renewal works the upload finishes
// as if nothing had happened; otherwise it ends with code 4, a text that speaks of the expiry, and
// no video at the service.
TEST_P(Expiry, RenewsWhereItCanElseReportsTheExpiry) {
  const ExpiryCase c = GetParam();
  auto [fake, driver] = startFake(c.service);
  fake->setDropAfterBytes(kMiB);
  fake->setFault(Step::UploadTransfer, Fault::TokenExpired, 1);
  // The count of -1 keeps the fault in place, so the renewal is refused however often it is tried.
  if (c.refreshFault != Fault::None) fake->setFault(Step::Refresh, c.refreshFault, -1);
  const VideoFile file = makeVideoFile(QStringLiteral("expiry.mp4"), 3 * kMiB);
  const DriverRun run = driver->run(uploadArgs(file));
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), c.expectedCode)
      << run.transcript().toStdString();
  if (c.expectedCode == 2) {
    EXPECT_GE(countSteps(*fake, Step::Refresh), 1);
    // value(0) gives an empty Video when there is none, so a missing video shows as a wrong digest
    // instead of a crash.
    EXPECT_EQ(fake->videos().value(0).sha256, file.sha256);
    EXPECT_EQ(fake->resentBytes(), 0);
  } else {
    EXPECT_TRUE(fake->videos().isEmpty());
    EXPECT_TRUE(
        outcome->value(QStringLiteral("text")).toString().contains(QLatin1String("expired")))
        << run.transcript().toStdString();
  }
  // The run does not ask for the account, whose event would hold the tokens. Any token found in
  // the transcript has therefore leaked through a text.
  const QByteArray all = run.transcript().toUtf8();
  EXPECT_FALSE(all.contains("fa.")) << "no access token in any text";
  EXPECT_FALSE(all.contains("fr.")) << "no refresh token in any text";
}

std::string expiryName(const ::testing::TestParamInfo<ExpiryCase>& info) {
  return (testsupport::toString(info.param.service) + QStringLiteral("Refresh") +
          testsupport::toString(info.param.refreshFault))
      .toStdString();
}

// With Fault::None the fake does not disturb the renewal, yet Vimeo and Facebook are still
// expected to end with 4, because the script has no renewal for them.
INSTANTIATE_TEST_SUITE_P(Services, Expiry,
                         ::testing::Values(ExpiryCase{Service::YouTube, Fault::None, 2},
                                           ExpiryCase{Service::YouTube, Fault::Status4xx, 4},
                                           ExpiryCase{Service::Vimeo, Fault::None, 4},
                                           ExpiryCase{Service::Facebook, Fault::None, 4}),
                         expiryName);

TEST(ShortLivedToken, IsRenewedBeforeTheUploadWhereTheServiceAllows) {
  for (const Service service : {Service::YouTube, Service::Facebook}) {
    SCOPED_TRACE(testsupport::toString(service).toStdString());
    auto [fake, driver] = startFake(service);
    // The lifetime is in seconds. It is long enough for the small file, so Facebook can finish on
    // the token it has, but short enough that YouTube's is renewed first.
    fake->setAccessTokenLifetime(20);  // about to expire when the upload starts
    const VideoFile file = makeVideoFile(QStringLiteral("short.mp4"), 300 * 1024);
    const DriverRun run = driver->run(uploadArgs(file));
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome) << run.transcript().toStdString();
    EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 2) << run.transcript().toStdString();
    EXPECT_EQ(fake->videos().value(0).sha256, file.sha256);
    const auto log = fake->requests();
    // The positions of the first request of each kind, or -1 if there was none. A run without an
    // upload start fails the comparison below as well, since no position is less than -1.
    int refresh = -1, start = -1;
    for (int i = 0; i < log.size(); ++i) {
      if (log[i].step == Step::Refresh && refresh < 0) refresh = i;
      if (log[i].step == Step::UploadStart && start < 0) start = i;
    }
    // Facebook has no renewal: its token is used while it lasts.
    if (service == Service::YouTube) {
      ASSERT_GE(refresh, 0);
      EXPECT_LT(refresh, start) << "renewed before the upload starts";
    }
  }
}

// Uses two runs against one fake: the first signs in and yields the record, the second knows the
// account only from that record, as after a restart of the program.
TEST(RevokedRefresh, ASavedSignInWhoseRenewalWasRevokedReportsTheExpiry) {
  auto [fake, driver] = startFake(Service::YouTube);
  const DriverRun first = driver->run(
      {QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--account")});
  const QString record = text(first.first(QStringLiteral("account")), "token");
  // A record is a JSON object. After a failed sign-in the text would be the word error, and the
  // rest of the test would prove nothing.
  ASSERT_TRUE(record.startsWith(QLatin1Char('{'))) << first.transcript().toStdString();
  fake->revokeRefreshTokens();
  // The access token in the record is still fresh, so one refusal is needed to make the script try
  // the renewal, which then fails because it was revoked.
  fake->setFault(Step::UploadStart, Fault::TokenExpired, 1);
  const VideoFile file = makeVideoFile(QStringLiteral("revoked.mp4"), 300 * 1024);
  const DriverRun run =
      driver->run({QStringLiteral("--token"), record, QStringLiteral("--upload"), file.path});
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 4) << run.transcript().toStdString();
  EXPECT_TRUE(
      outcome->value(QStringLiteral("text")).toString().contains(QLatin1String("sign in again")));
  EXPECT_GE(countSteps(*fake, Step::Refresh), 1);
  EXPECT_TRUE(fake->videos().isEmpty());
}

// -- stopping ---------------------------------------------------------------------------

TEST_P(PerService, StopWhileSendingEndsTheUploadQuietly) {
  auto [fake, driver] = startFake(GetParam());
  // The file must be large enough that sending is not over when the first progress report triggers
  // the stop.
  const VideoFile file = makeVideoFile(QStringLiteral("stop.mp4"), 4 * kMiB);
  // Each callback takes a while, so the upload is still sending when it stops.
  const DriverRun run = driver->run(
      uploadArgs(file) + QStringList{QStringLiteral("--stop-at-progress"),
                                     QStringLiteral("--callback-delay"), QStringLiteral("0.3"),
                                     QStringLiteral("--linger"), QStringLiteral("1.5")});
  const auto stopped = run.first(QStringLiteral("stopped"));
  ASSERT_TRUE(stopped) << run.transcript().toStdString();
  // Stopping has to be quick and must leave no thread behind: the embedding program may close
  // right after it.
  EXPECT_LT(stopped->value(QStringLiteral("stop_seconds")).toDouble(), 2.0);
  EXPECT_FALSE(stopped->value(QStringLiteral("thread_alive")).toBool())
      << run.transcript().toStdString();
  // A stopped upload is neither a success nor a failure, so no code other than progress may be
  // reported.
  EXPECT_FALSE(run.outcome()) << run.transcript().toStdString();
  EXPECT_EQ(run.events.last().value(QStringLiteral("event")).toString(), QStringLiteral("end"));
  const int at = run.events.indexOf(*stopped);
  // Reports before the stop are fine. Afterwards there must be none, since the receiver may
  // already be gone.
  for (int i = at + 1; i < run.events.size(); ++i)
    EXPECT_NE(run.events[i].value(QStringLiteral("event")).toString(), QStringLiteral("callback"))
        << "nothing is reported after StopUpload";
  EXPECT_TRUE(fake->videos().isEmpty());
}

TEST_P(PerService, StopWhileWaitingForAnAnswerEndsWithinTwoSeconds) {
  auto [fake, driver] = startFake(GetParam());
  // A step may now wait for 30 seconds, far above the 2 allowed for the stop. An upload that ended
  // only through its own time-out would fail the check, so the stop itself has to break off the
  // wait.
  driver->endpoints().insert(QStringLiteral("timeout_s"), QStringLiteral("30"));
  fake->setFault(Step::UploadStart, Fault::NoAnswer, -1);
  const VideoFile file = makeVideoFile(QStringLiteral("hang.mp4"), kMiB);
  const DriverRun run = driver->run(uploadArgs(file) +
                                    QStringList{QStringLiteral("--stop-after"), QStringLiteral("1"),
                                                QStringLiteral("--linger"), QStringLiteral("0.5")});
  const auto stopped = run.first(QStringLiteral("stopped"));
  ASSERT_TRUE(stopped) << run.transcript().toStdString();
  EXPECT_LT(stopped->value(QStringLiteral("stop_seconds")).toDouble(), 2.0);
  EXPECT_FALSE(stopped->value(QStringLiteral("thread_alive")).toBool());
  // Not even progress is expected, because no byte of the file can be sent before the start is
  // answered.
  EXPECT_TRUE(run.all(QStringLiteral("callback")).isEmpty()) << run.transcript().toStdString();
  // Shows that the script was in fact waiting for the service when it was stopped, and had not
  // ended earlier for another reason.
  EXPECT_GE(countSteps(*fake, Step::UploadStart), 1);
}

// -- files that cannot be uploaded --------------------------------------------------

TEST_P(PerService, AMissingFileFails) {
  auto [fake, driver] = startFake(GetParam());
  // The blank in the name checks that the path reaches the script and the failure text in one
  // piece.
  const QString missing = testsupport::homeDir() + QStringLiteral("/no such video.mp4");
  const DriverRun run =
      driver->run({QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"),
                   missing, QStringLiteral("--title"), QStringLiteral("x")});
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3);
  EXPECT_TRUE(outcome->value(QStringLiteral("text")).toString().contains(missing))
      << run.transcript().toStdString();
  EXPECT_TRUE(
      outcome->value(QStringLiteral("text")).toString().contains(QLatin1String("does not exist")));
  // The file is looked at before the service hears of an upload, so no empty video is left behind
  // there.
  EXPECT_EQ(countSteps(*fake, Step::UploadStart), 0);
}

TEST(FileNames, ANameThatIsNotUtf8IsUploadedAndNamedReadably) {
  auto [fake, driver] = startFake(Service::Vimeo);
  const VideoFile file = makeVideoFile(QStringLiteral("plain.mp4"), 300 * 1024);
  // No title: the file's name stands in.
  const DriverRun copied =
      driver->run({QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"),
                   file.path, QStringLiteral("--raw-name"), QStringLiteral("copy")});
  ASSERT_TRUE(copied.outcome()) << copied.transcript().toStdString();
  EXPECT_EQ(copied.outcome()->value(QStringLiteral("code")).toInt(), 2)
      << copied.transcript().toStdString();
  EXPECT_EQ(fake->videos().value(0).sha256, file.sha256);
  // The byte that is not valid UTF-8 arrives as the replacement character, and the rest of the
  // name stays readable.
  EXPECT_EQ(fake->videos().value(0).title, QStringLiteral("\uFFFDraw name"));

  // The second run uses the same fake, which still holds the video of the first, so only the
  // outcome is checked here.
  const DriverRun missing =
      driver->run(uploadArgs(makeVideoFile(QStringLiteral("gone.mp4"), 10)) +
                  QStringList{QStringLiteral("--raw-name"), QStringLiteral("missing")});
  const auto outcome = missing.outcome();
  ASSERT_TRUE(outcome) << missing.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3);
  // Python keeps the undecodable bytes of a file name as lone surrogates, which cannot be encoded
  // as UTF-8. Left in the text, they would make handing it on fail.
  EXPECT_TRUE(outcome->value(QStringLiteral("utf8")).toBool())
      << "the reason can be handed on as UTF-8";
  EXPECT_TRUE(outcome->value(QStringLiteral("text"))
                  .toString()
                  .contains(QStringLiteral("\uFFFDmissing video.mp4")))
      << missing.transcript().toStdString();
}

struct ChangeCase {
  Service service;
  // Goes to the harness as the value of --change-at-progress: shrink, grow or rewrite.
  const char* change;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << qPrintable(testsupport::toString(c.service)) << ' ' << c.change;
}

class ChangingFile : public ::testing::TestWithParam<ChangeCase> {};

// The file is altered after the first progress report, when part of it is already on its way.
// Finishing would leave a video at the service that matches neither the old nor the new file, so
// the upload must fail instead.
TEST_P(ChangingFile, AFileThatChangesDuringTheUploadNeverSucceeds) {
  auto [fake, driver] = startFake(GetParam().service);
  const VideoFile file = makeVideoFile(QStringLiteral("changing.mp4"), 4 * kMiB);
  const DriverRun run =
      driver->run(uploadArgs(file) + QStringList{QStringLiteral("--change-at-progress"),
                                                 QLatin1String(GetParam().change)});
  const auto outcome = run.outcome();
  ASSERT_TRUE(outcome) << run.transcript().toStdString();
  EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3) << run.transcript().toStdString();
  const QString reason = outcome->value(QStringLiteral("text")).toString();
  // Any of the three words will do, since the kind of change decides which check notices it.
  EXPECT_TRUE(reason.contains(QLatin1String("changed")) ||
              reason.contains(QLatin1String("shorter")) || reason.contains(QLatin1String("grew")))
      << reason.toStdString();
  EXPECT_TRUE(fake->videos().isEmpty()) << "the service never completed the changed file";
}

std::string changeName(const ::testing::TestParamInfo<ChangeCase>& info) {
  return testsupport::toString(info.param.service).toStdString() + info.param.change;
}

// A selection, not every pair: grow is not run for Vimeo, nor rewrite for Facebook.
INSTANTIATE_TEST_SUITE_P(Changes, ChangingFile,
                         ::testing::Values(ChangeCase{Service::YouTube, "shrink"},
                                           ChangeCase{Service::YouTube, "grow"},
                                           ChangeCase{Service::YouTube, "rewrite"},
                                           ChangeCase{Service::Vimeo, "shrink"},
                                           ChangeCase{Service::Vimeo, "rewrite"},
                                           ChangeCase{Service::Facebook, "shrink"},
                                           ChangeCase{Service::Facebook, "grow"}),
                         changeName);

// -- addresses ------------------------------------------------------------------------

struct AddressCase {
  // Becomes the name of the test, so it may hold only letters, digits and underscores and must be
  // unique.
  const char* name;
  Service service;
  const char* key;  // the endpoint replaced
  const char* value;
  bool atSignIn;       // the sign-in fails (else the upload)
  const char* reason;  // part of the failure text
};

class Addresses : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addresses, AreRefusedUnlessHttpsOrLoopbackHttp) {
  const AddressCase c = GetParam();
  auto [fake, driver] = startFake(c.service);
  // insert replaces the entry the fake provided. All other endpoints stay valid, so a failure can
  // only come from this one.
  driver->endpoints().insert(QLatin1String(c.key), QLatin1String(c.value));
  const VideoFile file = makeVideoFile(QStringLiteral("address.mp4"), 256 * 1024);
  const DriverRun run =
      driver->run({QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"),
                   file.path, QStringLiteral("--title"), QStringLiteral("x")});
  QString failure;
  if (c.atSignIn) {
    const auto login = run.first(QStringLiteral("login_url"));
    ASSERT_TRUE(login) << run.transcript().toStdString();
    const auto verify = run.all(QStringLiteral("verify"));
    // A bad address can show at two points. A bad auth address gives no login URL at all, and the
    // reason is in the login_url event. With a bad token address the login page still opens, and
    // the failure comes with the last verify event, when the code is to be exchanged.
    if (text(login, "url").isEmpty()) {
      failure = text(login, "error");
    } else {
      ASSERT_FALSE(verify.isEmpty()) << run.transcript().toStdString();
      EXPECT_EQ(verify.last().value(QStringLiteral("result")).toInt(), 2);
      failure = verify.last().value(QStringLiteral("error")).toString();
    }
  } else {
    // A bad watch address ends here too: the link is handed to the user, so one that is not a web
    // address turns the upload into a failure.
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome) << run.transcript().toStdString();
    EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3);
    failure = outcome->value(QStringLiteral("text")).toString();
  }
  EXPECT_TRUE(failure.contains(QLatin1String(c.reason))) << run.transcript().toStdString();
}

void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

std::string addressName(const ::testing::TestParamInfo<AddressCase>& info) {
  return info.param.name;
}

// The ftp case points at the loopback host to show that being local excuses plain http but no
// other scheme. The plain http cases use hosts reserved for documentation, and one is an IPv6
// address in brackets, a form the host check must be able to read.
INSTANTIATE_TEST_SUITE_P(
    Rules, Addresses,
    ::testing::Values(AddressCase{"PlainHttpSignInPage", Service::YouTube, "auth",
                                  "http://example.com/auth", true, "plain http"},
                      AddressCase{"FtpSignInPage", Service::Vimeo, "auth", "ftp://127.0.0.1/auth",
                                  true, "neither http nor https"},
                      AddressCase{"PlainHttpToken", Service::Facebook, "token",
                                  "http://192.0.2.1/token", true, "plain http"},
                      AddressCase{"PlainHttpUpload", Service::YouTube, "upload",
                                  "http://192.0.2.1/upload", false, "plain http"},
                      AddressCase{"PlainHttpVideoGraph", Service::Facebook, "video",
                                  "http://[2001:db8::1]/v", false, "plain http"},
                      AddressCase{"ScriptWatchLink", Service::YouTube, "watch",
                                  "javascript:alert(1)//", false, "no usable link"},
                      AddressCase{"FileWatchLink", Service::Facebook, "watch", "file:///etc/",
                                  false, "no usable link"}),
    addressName);

// -- time limits and other services -------------------------------------------------

TEST(StepTime, ATrickleIsCutOffWithinAMinuteByDefault) {
  auto [fake, driver] = startFake(Service::Vimeo);
  // Without the short time-out of the tests the script falls back on its own default, which is
  // what this test measures.
  driver->endpoints().remove(QStringLiteral("timeout_s"));
  // An answer that keeps coming in small pieces never leaves the connection idle, so a limit on
  // each single read would not end it; the step as a whole needs one.
  fake->setFault(Step::Token, Fault::Trickle, -1);
  const DriverRun run = driver->run({QStringLiteral("--signin"), QStringLiteral("allow")});
  const QList<QJsonObject> verify = run.all(QStringLiteral("verify"));
  ASSERT_EQ(verify.size(), 2) << run.transcript().toStdString();
  EXPECT_EQ(verify[1].value(QStringLiteral("result")).toInt(), 2);
  EXPECT_TRUE(
      verify[1].value(QStringLiteral("error")).toString().contains(QLatin1String("timed out")))
      << run.transcript().toStdString();
  // This is the time of the whole run, so repeated tries of the token step have to fit into the
  // minute as well.
  EXPECT_LT(run.seconds, 60.0);
}

TEST(OtherServices, FlickrAndInstagramSayTheyAreNotSupported) {
  // The fake is there only to notice requests. Which service the script plays is decided by
  // --service.
  auto [fake, driver] = startFake(Service::YouTube);
  const VideoFile file = makeVideoFile(QStringLiteral("other.mp4"), 1024);
  for (const QString& name : {QStringLiteral("flickr"), QStringLiteral("instagram")}) {
    SCOPED_TRACE(name.toStdString());
    const DriverRun run = driver->run(
        {QStringLiteral("--service"), name, QStringLiteral("--signin"), QStringLiteral("allow"),
         QStringLiteral("--account"), QStringLiteral("--upload"), file.path});
    const auto login = run.first(QStringLiteral("login_url"));
    ASSERT_TRUE(login) << run.transcript().toStdString();
    // Each call has to answer in its usual form: an empty login address with a reason, the
    // signed-out account, and an upload that fails with 3.
    EXPECT_EQ(text(login, "url"), QString());
    EXPECT_TRUE(text(login, "error").contains(QLatin1String("not supported")));
    EXPECT_EQ(text(run.first(QStringLiteral("account")), "token"), QStringLiteral("error"));
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome) << run.transcript().toStdString();
    EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3);
  }
  // Checked after both runs: an unsupported service must be turned down without any contact to the
  // network.
  EXPECT_TRUE(fake->requests().isEmpty());
}

// -- a saved sign-in -------------------------------------------------------------------

TEST(SavedSignIn, TheTokenRecordIsCheckedAndTheAccountReadWhenAsked) {
  auto [fake, driver] = startFake(Service::YouTube);
  const DriverRun first = driver->run(
      {QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--account")});
  const QString record = text(first.first(QStringLiteral("account")), "token");
  ASSERT_TRUE(record.startsWith(QLatin1Char('{'))) << first.transcript().toStdString();
  // The real record serves as the pattern for the altered ones, so each differs from a valid
  // record only in the fields the case is about.
  QJsonObject o = QJsonDocument::fromJson(record.toUtf8()).object();

  struct Case {
    const char* name;
    QString token;
    // 1 if the record is accepted and 0 if not. This is the other way round from verify, where 0
    // is the success.
    int result;
  };
  QJsonObject expiredNoRefresh = o;
  // A time long past. With a refresh token the record is still accepted, as it can be renewed;
  // without one it is worthless.
  expiredNoRefresh.insert(QStringLiteral("expires_at"), 1000);
  expiredNoRefresh.insert(QStringLiteral("refresh_token"), QString());
  QJsonObject expiredWithRefresh = o;
  expiredWithRefresh.insert(QStringLiteral("expires_at"), 1000);
  const QList<Case> cases{
      {"as saved", record, 1},
      {"expired, renewable", QString::fromUtf8(QJsonDocument(expiredWithRefresh).toJson()), 1},
      {"expired, not renewable", QString::fromUtf8(QJsonDocument(expiredNoRefresh).toJson()), 0},
      {"not a record", QStringLiteral("ya29.raw-token-of-an-older-build"), 0},
      {"empty", QString(), 0},
      {"wrong types",
       QStringLiteral(R"({"access_token":7,"refresh_token":"","expires_at":"soon"})"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake's log grows over all cases, so only the difference to this count belongs to the run
    // that follows.
    const int refreshesBefore = countSteps(*fake, Step::Refresh);
    const DriverRun run =
        driver->run({QStringLiteral("--token"), c.token, QStringLiteral("--account")});
    const auto set = run.first(QStringLiteral("set_token"));
    ASSERT_TRUE(set) << run.transcript().toStdString();
    EXPECT_EQ(set->value(QStringLiteral("result")).toInt(), c.result)
        << run.transcript().toStdString();
    const auto account = run.first(QStringLiteral("account"));
    ASSERT_TRUE(account);
    if (c.result) {
      EXPECT_EQ(set->value(QStringLiteral("error")).toString(), QString())
          << "an accepted token reports no error";
      // The record holds no more than the sign-in, so name and categories must have been read from
      // the service during this run.
      EXPECT_EQ(account->value(QStringLiteral("name")).toString(),
                QString::fromUtf8(FakeSharingService::kUserName));
      EXPECT_EQ(account->value(QStringLiteral("categories")).toString(),
                FakeSharingService::assignableCategories().join(QLatin1Char('|')));
      if (QLatin1String(c.name) == QLatin1String("expired, renewable")) {
        // Exactly one renewal: checking the record and reading the account must share the renewed
        // token instead of each asking for one.
        EXPECT_EQ(countSteps(*fake, Step::Refresh), refreshesBefore + 1);
      }
    } else {
      EXPECT_FALSE(set->value(QStringLiteral("error")).toString().isEmpty());
      // A refused record leaves the script signed out, not half signed in.
      EXPECT_EQ(account->value(QStringLiteral("token")).toString(), QStringLiteral("error"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Services, PerService,
                         ::testing::Values(Service::YouTube, Service::Vimeo, Service::Facebook),
                         serviceParamName);

}  // namespace
}  // namespace sharingtest
