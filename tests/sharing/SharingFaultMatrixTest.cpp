// Every fault of the fakes at every step the script goes through, on each
// service: the sign-in or the upload ends (failing, or renewing the
// authorization once where the service allows it) within the time limit,
// with the reason in the text, and transient failures are tried again at
// most five times.

#include <gtest/gtest.h>

#include <ostream>

#include "ScriptDriver.h"

namespace sharingtest {
namespace {

using Service = FakeSharingService::Service;
using Step = FakeSharingService::Step;
using Fault = FakeSharingService::Fault;

constexpr qint64 kKiB = 1024;

// How a run may end. SignInFails is read from the last verify event, the others from the code of
// the upload's outcome: 3 for UploadFails, 4 for Expired and 2 for Succeeds.
enum class Outcome { SignInFails, UploadFails, Expired, Succeeds };

struct Case {
  Service service;
  Step step;
  Fault fault;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << qPrintable(testsupport::toString(c.service)) << ' '
      << qPrintable(testsupport::toString(c.step)) << ' '
      << qPrintable(testsupport::toString(c.fault));
}

bool atSignIn(Step step) {
  return step == Step::Token || step == Step::User || step == Step::Categories;
}

// The order of the checks matters. A refused token at a sign-in step is a failed sign-in, not an
// expiry, so the step is looked at first. After that a single 401 ends well only on YouTube: at
// UploadStart it gives Succeeds there and Expired on Vimeo, while at Refresh itself nothing is
// left to renew with and the result is Expired.
Outcome expected(const Case& c) {
  if (atSignIn(c.step)) return Outcome::SignInFails;
  if (c.fault == Fault::TokenExpired)
    return c.service == Service::YouTube && c.step != Step::Refresh ? Outcome::Succeeds
                                                                    : Outcome::Expired;
  // A renewal refused with a 4xx is final, so the user has to sign in again. Any other fault at
  // the same step, such as a 503, says nothing about the authorization and counts as a failed
  // upload.
  if (c.step == Step::Refresh && c.fault == Fault::Status4xx) return Outcome::Expired;
  return Outcome::UploadFails;
}

// Faults that are worth another try. In the upload branch of the test these must end with the text
// about giving up, so a fault added here must also be one the script repeats.
bool transient(Fault f) {
  return f == Fault::Status5xx || f == Fault::Trickle || f == Fault::NoAnswer ||
         f == Fault::DropMidBody;
}

// Parts of the text, one of which names the reason.
QStringList reasons(const Case& c) {
  // The test passes when one of the returned parts is in the text. None and Given return an empty
  // list, which no text can satisfy; allCases() uses neither.
  switch (c.fault) {
    case Fault::Status4xx:
      return {c.step == Step::Token || c.step == Step::Refresh ? QStringLiteral("HTTP 400")
                                                               : QStringLiteral("HTTP 403")};
    case Fault::Status5xx:
      return {QStringLiteral("HTTP 503")};
    case Fault::NotJson:
      return {QStringLiteral("not JSON"), QStringLiteral("unreadable"),
              QStringLiteral("no usable")};
    case Fault::WrongShape:
      return {QStringLiteral("unexpected shape"), QStringLiteral("unreadable"),
              QStringLiteral("no usable")};
    case Fault::HugeBody:
      return {QStringLiteral("too large"), QStringLiteral("unreadable")};
    case Fault::ManyHeaders:
      return {QStringLiteral("too many headers")};
    case Fault::Trickle:
    case Fault::NoAnswer:
      return {QStringLiteral("timed out")};
    case Fault::DropMidBody:
      return {QStringLiteral("connection")};
    case Fault::TokenExpired:
      return {atSignIn(c.step) ? QStringLiteral("HTTP 401") : QStringLiteral("expired")};
    case Fault::None:
    case Fault::Given:
      break;
  }
  return {};
}

QList<Case> allCases() {
  const QList<Fault> faults{Fault::Status4xx,   Fault::Status5xx, Fault::NotJson,
                            Fault::WrongShape,  Fault::HugeBody,  Fault::ManyHeaders,
                            Fault::Trickle,     Fault::NoAnswer,  Fault::DropMidBody,
                            Fault::TokenExpired};
  // Only the steps a service really goes through are listed: Categories and Refresh are YouTube's
  // alone, and Facebook has no UploadStatus. That makes 8 + 6 + 5 steps with ten faults each, 190
  // cases.
  const QList<QPair<Service, QList<Step>>> steps{
      {Service::YouTube,
       {Step::Token, Step::User, Step::Categories, Step::Refresh, Step::UploadStart,
        Step::UploadTransfer, Step::UploadStatus, Step::Finish}},
      {Service::Vimeo,
       {Step::Token, Step::User, Step::UploadStart, Step::UploadTransfer, Step::UploadStatus,
        Step::Finish}},
      {Service::Facebook,
       {Step::Token, Step::User, Step::UploadStart, Step::UploadTransfer, Step::Finish}},
  };
  QList<Case> out;
  for (const auto& s : steps)
    for (Step step : s.second)
      for (Fault f : faults) out << Case{s.first, step, f};
  return out;
}

class FaultMatrix : public ::testing::TestWithParam<Case> {};

TEST_P(FaultMatrix, EndsInTimeWithTheReason) {
  const Case c = GetParam();
  FakeSharingService fake(c.service);
  ASSERT_TRUE(fake.start());
  fake.setChunkSize(512 * kKiB);
  // The cut comes at half a chunk, and the 2 MiB file is larger than both numbers, so a dropped
  // transfer always leaves part of the file to send.
  fake.setDropAfterBytes(256 * kKiB);
  ScriptDriver driver(fake);
  // "401 once" is what an expiring token looks like; the other faults stay.
  fake.setFault(c.step, c.fault, c.fault == Fault::TokenExpired ? 1 : -1);
  // Steps that only come after something went wrong: a status query after a
  // cut transfer, a renewal after a refused token.
  if (c.step == Step::UploadStatus) fake.setFault(Step::UploadTransfer, Fault::DropMidBody, 1);
  // The one refused start makes the script ask for a renewal, and that request then meets the
  // fault under test.
  if (c.step == Step::Refresh) fake.setFault(Step::UploadStart, Fault::TokenExpired, 1);

  const VideoFile file = makeVideoFile(QStringLiteral("matrix.mp4"), 2 * 1024 * kKiB);
  // One run signs in and then uploads. The upload is asked for even when the sign-in fails, which
  // is why the sign-in branch below finds an outcome too.
  const DriverRun run = driver.run(
      {QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"), file.path,
       QStringLiteral("--title"), QStringLiteral("Matrix"), QStringLiteral("--tags"),
       QStringLiteral("a, b"), QStringLiteral("--wait"), QStringLiteral("70")});
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();
  // The limit is lower than the 70 given to --wait, so a run that merely sat out the whole wait
  // would not pass.
  EXPECT_LT(run.seconds, 60.0);

  QString reason;
  const Outcome want = expected(c);
  if (want == Outcome::SignInFails) {
    const auto verify = run.all(QStringLiteral("verify"));
    ASSERT_FALSE(verify.isEmpty()) << run.transcript().toStdString();
    EXPECT_EQ(verify.last().value(QStringLiteral("result")).toInt(), 2)
        << run.transcript().toStdString();
    reason = verify.last().value(QStringLiteral("error")).toString();
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 4) << "an upload without a sign-in";
  } else {
    ASSERT_EQ(run.all(QStringLiteral("verify")).last().value(QStringLiteral("result")).toInt(), 0)
        << run.transcript().toStdString();
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome) << run.transcript().toStdString();
    const int code = outcome->value(QStringLiteral("code")).toInt();
    reason = outcome->value(QStringLiteral("text")).toString();
    switch (want) {
      case Outcome::Succeeds:
        EXPECT_EQ(code, 2) << run.transcript().toStdString();
        // A renewal in the middle must neither lose nor repeat anything: the digest proves that
        // the file is complete, the zero that no byte was sent again.
        EXPECT_EQ(fake.receivedSha256(), file.sha256);
        EXPECT_EQ(fake.resentBytes(), 0);
        // A finished upload has no failure reason to look for, so the checks after the switch are
        // left out.
        return;
      case Outcome::Expired:
        EXPECT_EQ(code, 4) << run.transcript().toStdString();
        break;
      default:
        EXPECT_EQ(code, 3) << run.transcript().toStdString();
        break;
    }
    if (transient(c.fault)) {
      EXPECT_TRUE(reason.contains(QLatin1String("gave up after 6 tries"))) << reason.toStdString();
      int tries = 0;
      // Only requests of the faulty step count. Six is the first try and five more, the same
      // number as in the text.
      for (const auto& r : fake.requests()) tries += r.step == c.step;
      EXPECT_LE(tries, 6);
    }
  }
  bool named = false;
  for (const QString& part : reasons(c)) named = named || reason.contains(part);
  EXPECT_TRUE(named) << "the text names the reason: " << reason.toStdString();
  EXPECT_FALSE(reason.contains(QLatin1String("fa."))) << "no token in the text";
  EXPECT_TRUE(run.otherOutput.isEmpty())
      << "the script prints nothing: " << run.otherOutput.toStdString();
}

// GoogleTest needs a unique name of letters, digits and underscores for each case. Service, step
// and fault together are unique because allCases() lists no combination twice.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return (testsupport::toString(info.param.service) + QLatin1Char('_') +
          testsupport::toString(info.param.step) + QLatin1Char('_') +
          testsupport::toString(info.param.fault))
      .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Everything, FaultMatrix, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace sharingtest
