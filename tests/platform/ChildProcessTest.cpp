#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "TestSupport.h"

using platform::ChildProcess;

namespace {

QByteArray readAll(ChildProcess& child, ChildProcess::Channel channel) {
  QByteArray data;
  while (!child.atEnd(channel)) data += child.read(channel, 5000);
  return data;
}

}  // namespace

TEST(ChildProcess, OutputStatusAndSignals) {
  {
    ChildProcess child;
    ASSERT_TRUE(
        child.start(QStringLiteral("sh"),
                    {QStringLiteral("-c"), QStringLiteral("echo \"$1\"; echo err >&2; exit 3"),
                     QStringLiteral("sh"), QStringLiteral("a \"$(b)\" ü")}));
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Output), "a \"$(b)\" \xc3\xbc\n");
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Error), "err\n");
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_TRUE(child.exitedNormally());
    EXPECT_EQ(child.exitStatus(), 3);
  }
  {
    ChildProcess child;
    ChildProcess::Options options;
    options.mergeErrorIntoOutput = true;
    ASSERT_TRUE(child.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("echo 1; echo 2 >&2; exec sleep 30")}, options));
    EXPECT_FALSE(child.waitForFinished(100));
    ASSERT_TRUE(child.signal(SIGTERM));
    EXPECT_EQ(readAll(child, ChildProcess::Channel::Output), "1\n2\n");
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_FALSE(child.exitedNormally());
    EXPECT_EQ(child.termSignal(), SIGTERM);
  }
  ChildProcess missing;
  QString error;
  EXPECT_FALSE(
      missing.start(testsupport::homeDir() + QStringLiteral("/no-such-program"), {}, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(missing.pid(), -1);
}
