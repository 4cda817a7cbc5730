// Answers of a service that are JSON of a hostile shape (nested without end,
// long keys deep over many numbers, repeated keys, long arrays), at each step
// whose answer the sharing script reads, as a success or as an error: the
// sign-in or the upload ends with the script's ordinary reason for an answer
// it cannot use, never an internal error, and reading the answer takes no
// more than a moment of processor time. A saved sign-in record of such a
// shape is refused as unreadable.

#include <gtest/gtest.h>

#include <ostream>

#include "ScriptDriver.h"

namespace sharingtest {
namespace {

using Service = FakeSharingService::Service;
using Step = FakeSharingService::Step;
using Fault = FakeSharingService::Fault;

constexpr qint64 kKiB = 1024;

enum class Shape { DeepArrays, DeepObjects, DeepUnderAKey, LongKeysDeep, RepeatedKeys, LongArray };

QByteArray repeat(const QByteArray& part, int count, const QByteArray& separator = {}) {
  QByteArray out;
  out.reserve((part.size() + separator.size()) * count);
  for (int i = 0; i < count; ++i) {
    if (i) out += separator;
    out += part;
  }
  return out;
}

QByteArray body(Shape shape) {
  switch (shape) {
    case Shape::DeepArrays:
      return QByteArray(100000, '[') + QByteArray(100000, ']');
    case Shape::DeepObjects:
      return repeat("{\"a\":", 100000) + "1" + QByteArray(100000, '}');
    case Shape::DeepUnderAKey:
      // Where an error text or the answer's fields are looked for.
      return "{\"error\":{\"message\":" + QByteArray(50000, '[') + QByteArray(50000, ']') +
             "},\"items\":" + QByteArray(50000, '[') + QByteArray(50000, ']') + "}";
    case Shape::LongKeysDeep:
      return repeat("{\"" + QByteArray(1000, 'k') + "\":", 150) + "[" + repeat("1", 75000, ",") +
             "]" + QByteArray(150, '}');
    case Shape::RepeatedKeys:
      return "{" + repeat("\"error\":\"again\"", 25000, ",") + "}";
    case Shape::LongArray:
      return "[" + repeat("1", 150000, ",") + "]";
  }
  return {};
}

QString toString(Shape shape) {
  switch (shape) {
    case Shape::DeepArrays:
      return QStringLiteral("DeepArrays");
    case Shape::DeepObjects:
      return QStringLiteral("DeepObjects");
    case Shape::DeepUnderAKey:
      return QStringLiteral("DeepUnderAKey");
    case Shape::LongKeysDeep:
      return QStringLiteral("LongKeysDeep");
    case Shape::RepeatedKeys:
      return QStringLiteral("RepeatedKeys");
    case Shape::LongArray:
      return QStringLiteral("LongArray");
  }
  return {};
}

struct Case {
  Service service;
  Step step;
  int status;  // of the hostile answer
  Shape shape;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << qPrintable(testsupport::toString(c.service)) << ' '
      << qPrintable(testsupport::toString(c.step)) << ' ' << c.status << ' '
      << qPrintable(toString(c.shape));
}

bool atSignIn(Step step) {
  return step == Step::Token || step == Step::User || step == Step::Categories;
}

QList<Case> allCases() {
  // Each step whose answer is read, as a success and as an error (the token
  // steps answer a refused grant with 400).
  const QList<QPair<Service, QList<Step>>> steps{
      {Service::YouTube,
       {Step::Token, Step::User, Step::Categories, Step::UploadStart, Step::Finish}},
      {Service::Vimeo, {Step::Token, Step::User, Step::UploadStart, Step::Finish}},
      {Service::Facebook,
       {Step::Token, Step::User, Step::UploadStart, Step::UploadTransfer, Step::Finish}},
  };
  QList<Case> out;
  for (const auto& s : steps)
    for (Step step : s.second) {
      const int error = step == Step::Token ? 400 : 403;
      out << Case{s.first, step, 200, Shape::DeepArrays}
          << Case{s.first, step, error, Shape::DeepUnderAKey};
    }
  // Every other shape where the account is read and where a refusal's
  // reason is.
  for (Shape shape :
       {Shape::DeepObjects, Shape::LongKeysDeep, Shape::RepeatedKeys, Shape::LongArray}) {
    out << Case{Service::Vimeo, Step::User, 200, shape}
        << Case{Service::YouTube, Step::Token, 400, shape};
  }
  out << Case{Service::Vimeo, Step::User, 200, Shape::DeepUnderAKey}
      << Case{Service::YouTube, Step::Token, 400, Shape::DeepArrays};
  return out;
}

// The ordinary reasons for an answer the script cannot use.
bool namesAnUnusableAnswer(const QString& reason) {
  for (const char* part : {"not JSON", "unexpected shape", "HTTP 400", "HTTP 403", "unreadable",
                           "no usable", "refused"})
    if (reason.contains(QLatin1String(part))) return true;
  return false;
}

class HostileJson : public ::testing::TestWithParam<Case> {};

TEST_P(HostileJson, EndsWithTheOrdinaryReasonInAMoment) {
  const Case c = GetParam();
  FakeSharingService fake(c.service);
  ASSERT_TRUE(fake.start());
  fake.setChunkSize(512 * kKiB);
  fake.setGivenAnswer(c.status, body(c.shape));
  fake.setFault(c.step, Fault::Given, -1);
  ScriptDriver driver(fake);

  const VideoFile file = makeVideoFile(QStringLiteral("hostile.mp4"), 1024 * kKiB);
  const DriverRun run = driver.run(
      {QStringLiteral("--signin"), QStringLiteral("allow"), QStringLiteral("--upload"), file.path,
       QStringLiteral("--title"), QStringLiteral("Hostile"), QStringLiteral("--tags"),
       QStringLiteral("a, b"), QStringLiteral("--wait"), QStringLiteral("70")});
  ASSERT_EQ(run.exitCode, 0) << run.transcript().toStdString();

  QString reason;
  if (atSignIn(c.step)) {
    const auto verify = run.all(QStringLiteral("verify"));
    ASSERT_FALSE(verify.isEmpty()) << run.transcript().toStdString();
    EXPECT_EQ(verify.last().value(QStringLiteral("result")).toInt(), 2)
        << run.transcript().toStdString();
    reason = verify.last().value(QStringLiteral("error")).toString();
  } else {
    ASSERT_EQ(run.all(QStringLiteral("verify")).last().value(QStringLiteral("result")).toInt(), 0)
        << run.transcript().toStdString();
    const auto outcome = run.outcome();
    ASSERT_TRUE(outcome) << run.transcript().toStdString();
    EXPECT_EQ(outcome->value(QStringLiteral("code")).toInt(), 3) << run.transcript().toStdString();
    reason = outcome->value(QStringLiteral("text")).toString();
  }
  EXPECT_FALSE(reason.contains(QLatin1String("nternal error"), Qt::CaseInsensitive))
      << reason.toStdString();
  EXPECT_TRUE(namesAnUnusableAnswer(reason)) << reason.toStdString();
  EXPECT_TRUE(run.otherOutput.isEmpty()) << run.otherOutput.toStdString();

  // The whole run of the harness (starting Python, signing in, a failed
  // step tried again up to six times) stays within a few seconds of
  // processor time: each reading of a hostile answer is a moment.
  const auto end = run.first(QStringLiteral("end"));
  ASSERT_TRUE(end) << run.transcript().toStdString();
  const double cpu = end->value(QStringLiteral("cpu")).toDouble();
  std::printf("processor time of the run: %.3f s\n", cpu);
  EXPECT_LT(cpu, 3.0);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return (testsupport::toString(info.param.service) + QLatin1Char('_') +
          testsupport::toString(info.param.step) + QLatin1Char('_') +
          QString::number(info.param.status) + QLatin1Char('_') + toString(info.param.shape))
      .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Answers, HostileJson, ::testing::ValuesIn(allCases()), caseName);

// A saved sign-in record is outside data too: one nested without end is
// refused as unreadable, like any record that is not one.
TEST(HostileJsonRecord, ASavedSignInNestedWithoutEndIsNotReadable) {
  for (Service service : {Service::YouTube, Service::Vimeo, Service::Facebook}) {
    SCOPED_TRACE(testsupport::toString(service).toStdString());
    FakeSharingService fake(service);
    ASSERT_TRUE(fake.start());
    ScriptDriver driver(fake);
    // A command-line argument holds at most 128 KiB.
    const QString record =
        QString::fromLatin1(repeat("{\"access_token\":", 5000) + "\"x\"" + QByteArray(5000, '}'));
    const DriverRun run =
        driver.run({QStringLiteral("--token"), record, QStringLiteral("--account")});
    const auto set = run.first(QStringLiteral("set_token"));
    ASSERT_TRUE(set) << run.transcript().toStdString();
    EXPECT_EQ(set->value(QStringLiteral("result")).toInt(), 0);
    const QString error = set->value(QStringLiteral("error")).toString();
    EXPECT_TRUE(error.contains(QLatin1String("not readable"))) << error.toStdString();
    EXPECT_FALSE(error.contains(QLatin1String("nternal error"), Qt::CaseInsensitive))
        << error.toStdString();
  }
}

}  // namespace
}  // namespace sharingtest
