/*
 * Runs a separate tool that crashes on request, then reads the reports it leaves through a
 * CrashReporter of the same name in this process. A crash test goes through runTool(), which gives
 * the exit status and output, and then looks at pendingReports() and the text of the report. The
 * tool and the test meet only in the reports folder, so the fixture empties it before each test.
 * The last test needs no tool: it installs reporters in the test process itself and compares the
 * signal and terminate handlers before, during and after.
 */
#include "CrashReporter.h"
#include "Paths.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <exception>

using platform::CrashReporter;

namespace {

QString tool() { return testsupport::binDir() + QStringLiteral("/platform-testtool"); }

// The tool's reporter is "CrashTool"; a reporter of the same name here sees its reports.
CrashReporter toolReporter() {
  return CrashReporter(QStringLiteral("testtool-db"), QStringLiteral("CrashTool"), QStringLiteral("1.2.3"));
}

// The defaults describe a run that failed: a normal exit with code -1. No test here accepts that
// pair, so a tool that did not start or hung cannot pass for a crash.
struct ToolRun {
  QProcess::ExitStatus status = QProcess::NormalExit;
  int code = -1;  // the exit code, or the signal for a crash
  QByteArray out, err;
};

// Runs the tool to its end and collects what it wrote. It waits up to 5 seconds for the start and
// 30 for the end; past either limit the tool is killed and the default ToolRun comes back.
ToolRun runTool(const QStringList& args) {
  QProcess p;
  // Starts from the test's own environment, so that the tool inherits its settings, such as the
  // home folder, and looks for the reports folder in the same place.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Under the sanitizers the tool's own handlers must be the ones that run.
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             QStringLiteral("allow_user_segv_handler=1:handle_segv=0:handle_abort=0:handle_sigbus=0:"
                            "handle_sigfpe=0:handle_sigill=0:handle_sigtrap=0:detect_leaks=0"));
  env.insert(QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                                                             "handle_sigill=0:handle_abort=0"));
  p.setProcessEnvironment(env);
  p.start(tool(), args);
  ToolRun r;
  if (!p.waitForStarted(5000) || !p.waitForFinished(30000)) {
    p.kill();
    // Waits for the killed process to end before the QProcess goes out of scope.
    p.waitForFinished();
    return r;
  }
  r.status = p.exitStatus();
  // After a crash QProcess gives the signal number here on Unix, which is why the tests compare
  // code with SIGSEGV or SIGABRT.
  r.code = p.exitCode();
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  return r;
}

// Takes the reports known before the run from those pending now. Anything but exactly one new
// report gives an empty string, so both a missing and a doubled report fail the caller's check.
QString onlyNewReport(CrashReporter& reporter, const QStringList& before) {
  QStringList now = reporter.pendingReports();
  for (const QString& b : before) now.removeAll(b);
  return now.size() == 1 ? now.first() : QString();
}

// Every test starts without reports of the tool (tests may share a home folder).
class CrashReporterTool : public ::testing::Test {
 protected:
  // The removal takes the "Seen" subfolder along, which the count of seen files in a later test
  // relies on.
  void SetUp() override { QDir(toolReporter().reportsFolder()).removeRecursively(); }
};

}  // namespace

TEST_F(CrashReporterTool, FatalSignalsWriteAReportAndStillEndTheProcess) {
  CrashReporter reporter = toolReporter();
  const QString log = testsupport::homeDir() + QStringLiteral("/logs/app.log");
  // The log must exist before the tool runs, since its content is expected inside the report.
  ASSERT_TRUE(testsupport::writeFile(log, "2026-01-01 12:00:00 [INFO] last words before the crash\n"));

  const struct {
    const char* arg;
    int sig;
    const char* name;
  } cases[] = {{"SEGV", SIGSEGV, "SIGSEGV"}, {"BUS", SIGBUS, "SIGBUS"}, {"FPE", SIGFPE, "SIGFPE"},
               {"ILL", SIGILL, "SIGILL"},    {"ABRT", SIGABRT, "SIGABRT"}, {"TRAP", SIGTRAP, "SIGTRAP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Reports pile up over the loop, as nothing marks them seen; this snapshot is what singles out
    // the one of this round.
    const QStringList before = reporter.pendingReports();
    const ToolRun run = runTool({"crash", c.arg, log});
    // Standard output must hold this word and nothing else: the handler is in place before the
    // crash, and the report does not go to this stream.
    EXPECT_EQ(run.out.trimmed(), QByteArray("installed"));
    EXPECT_EQ(run.status, QProcess::CrashExit);
    EXPECT_EQ(run.code, c.sig) << "the process must die of the same signal";

    const QString report = onlyNewReport(reporter, before);
    ASSERT_FALSE(report.isEmpty()) << reporter.pendingReports().join(' ').toStdString();
    EXPECT_TRUE(QFileInfo(report).fileName().startsWith("CrashTool-"));
    EXPECT_TRUE(QFileInfo(report).absolutePath() ==
                platform::Paths::logs() + QStringLiteral("/CrashTool/CrashReports"));
    const QString text = QString::fromUtf8(testsupport::readFile(report));
    // For the first case this looks for "Signal: 11 (SIGSEGV)" on Linux x86.
    EXPECT_TRUE(text.contains(QStringLiteral("Signal: %1 (%2)").arg(c.sig).arg(c.name))) << text.toStdString();
    EXPECT_TRUE(text.contains("Application: CrashTool\nVersion: 1.2.3\nDatabase: testtool-db\n"));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Process: [1-9][0-9]*"))));
    // A backtrace line naming the tool's own binary: "program(+offset)[address]",
    // or with a space before the address as newer C libraries (glibc 2.41) write it.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("\nBacktrace:\n(.*\n)*.*platform-testtool\\([^)\n]*\\) ?\\[0x[0-9a-f]+\\]\n"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Attached file: " + log));
    EXPECT_TRUE(text.contains("last words before the crash"));
  }
  // No half-written report is left around.
  EXPECT_TRUE(QDir(reporter.reportsFolder()).entryList({"*.partial"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(CrashReporterTool, EachReportIsFoundOnceThenMovedToSeen) {
  CrashReporter reporter = toolReporter();
  ASSERT_TRUE(reporter.pendingReports().isEmpty());
  // The attachment does not exist, so the run also shows that a report is still written without
  // it.
  ASSERT_EQ(runTool({"crash", "SEGV", "/nonexistent/file.log"}).status, QProcess::CrashExit);

  const QStringList first = reporter.pendingReports();
  ASSERT_EQ(first.size(), 1);
  EXPECT_FALSE(QString::fromUtf8(testsupport::readFile(first[0])).contains("Attached file"))
      << "a missing attachment is left out";
  EXPECT_TRUE(reporter.markReportsSeen());
  EXPECT_TRUE(reporter.pendingReports().isEmpty());
  // A seen report keeps its file name and only changes folder.
  const QString seen = reporter.reportsFolder() + "/Seen/" + QFileInfo(first[0]).fileName();
  EXPECT_TRUE(QFileInfo::exists(seen));

  ASSERT_EQ(runTool({"crash", "ABRT", "/nonexistent/file.log"}).status, QProcess::CrashExit);
  const QStringList second = reporter.pendingReports();
  ASSERT_EQ(second.size(), 1);
  // The second name must differ although the first report has already left the folder; with equal
  // names the two would collide in "Seen".
  EXPECT_NE(second[0], first[0]);
  EXPECT_TRUE(reporter.markReportsSeen());
  EXPECT_EQ(QDir(reporter.reportsFolder() + "/Seen").entryList(QDir::Files).size(), 2);
}

TEST_F(CrashReporterTool, AttachesTheTailOfLargeFilesAndTheFilesOfFolders) {
  CrashReporter reporter = toolReporter();
  const QString folder = testsupport::homeDir() + QStringLiteral("/Logs/Vuvavador");
  // The markers sit at the two ends of a file of more than 200 KiB. With a tail of 64 KiB the last
  // marker must be in the report and the first cannot be.
  QByteArray big = "BEGINNING-MARKER\n";
  while (big.size() < 200 * 1024) big += "filler line of the application log ..........\n";
  big += "ENDING-MARKER\n";
  ASSERT_TRUE(testsupport::writeFile(folder + "/big.log", big));
  ASSERT_TRUE(testsupport::writeFile(folder + "/small.log", "small log text\n"));
  ASSERT_TRUE(testsupport::writeFile(folder + "/nested/deeper.log", "NESTED-MARKER\n"));

  ASSERT_EQ(runTool({"crash", "SEGV", folder}).status, QProcess::CrashExit);
  const QStringList reports = reporter.pendingReports();
  ASSERT_EQ(reports.size(), 1);
  const QByteArray text = testsupport::readFile(reports[0]);
  EXPECT_TRUE(text.contains("ENDING-MARKER"));
  EXPECT_FALSE(text.contains("BEGINNING-MARKER")) << "only the last 64 KiB are attached";
  // The note gives both the attached and the full size, so a reader of the report can tell that
  // the beginning is cut.
  EXPECT_TRUE(text.contains(QStringLiteral("(last 65536 of %1 bytes)").arg(big.size()).toUtf8()));
  EXPECT_TRUE(text.contains("small log text"));
  EXPECT_FALSE(text.contains("NESTED-MARKER")) << "subfolders are not attached";
  // The bound is 147456 bytes: two full tails plus 16 KiB for the rest of the report. Attaching
  // the big file whole would exceed it.
  EXPECT_LT(text.size(), 2 * 65536 + 16 * 1024);
}

TEST_F(CrashReporterTool, StackOverflowIsReportedFromTheAlternateStack) {
  CrashReporter reporter = toolReporter();
  const QString log = testsupport::homeDir() + QStringLiteral("/overflow.log");
  ASSERT_TRUE(testsupport::writeFile(log, "before the overflow\n"));
  const ToolRun run = runTool({"crash", "overflow", log});
  EXPECT_EQ(run.status, QProcess::CrashExit);
  // On an exhausted stack a handler has no room to run, and the process would die of the same
  // SIGSEGV without a report. The signal alone therefore proves little; the report checked below
  // does.
  EXPECT_EQ(run.code, SIGSEGV);
  const QStringList reports = reporter.pendingReports();
  ASSERT_EQ(reports.size(), 1);
  const QByteArray text = testsupport::readFile(reports[0]);
  EXPECT_TRUE(text.contains("Signal: 11 (SIGSEGV), code ")) << text.left(600).toStdString();
  EXPECT_TRUE(text.contains("before the overflow"));
}

TEST_F(CrashReporterTool, UncaughtExceptionReachesTheDelegateAndTheReport) {
  CrashReporter reporter = toolReporter();
  const ToolRun run = runTool({"throw", "the queue file vanished"});
  EXPECT_EQ(run.status, QProcess::CrashExit);
  // An exception nobody catches ends in std::terminate and abort, hence SIGABRT rather than a
  // signal of its own.
  EXPECT_EQ(run.code, SIGABRT);
  EXPECT_TRUE(run.out.contains("delegate: the queue file vanished app: CrashTool version: 1.2.3"))
      << run.out.toStdString();
  const QStringList reports = reporter.pendingReports();
  ASSERT_EQ(reports.size(), 1);
  const QByteArray text = testsupport::readFile(reports[0]);
  // The report carries both the exception's type with its message and the signal that followed
  // from it.
  EXPECT_TRUE(text.contains("Exception: std::runtime_error: the queue file vanished\n"));
  EXPECT_TRUE(text.contains("Signal: 6 (SIGABRT)"));
}

TEST_F(CrashReporterTool, QuietModeKeepsStandardErrorSilent) {
  CrashReporter reporter = toolReporter();
  const ToolRun quiet = runTool({"crash", "SEGV", "/nonexistent"});
  EXPECT_FALSE(quiet.err.contains("crash report")) << quiet.err.toStdString();
  // The extra argument "loud" is the only difference between the two runs, and both must leave a
  // report.
  const ToolRun loud = runTool({"crash", "SEGV", "/nonexistent", "loud"});
  EXPECT_TRUE(loud.err.contains("CrashTool crashed (SIGSEGV). A crash report was written to " +
                                QFile::encodeName(reporter.reportsFolder())))
      << loud.err.toStdString();
  EXPECT_EQ(reporter.pendingReports().size(), 2);
}

TEST(CrashReporter, InstallReplacesAndUninstallRestoresTheHandlers) {
  struct sigaction before {};
  // With a null new action sigaction() only reads the current handler, so this changes nothing.
  ASSERT_EQ(::sigaction(SIGBUS, nullptr, &before), 0);
  const std::terminate_handler terminateBefore = std::get_terminate();

  CrashReporter reporter(QStringLiteral("db"), QStringLiteral("Razodev"), QStringLiteral("3.0.0.1"));
  EXPECT_EQ(reporter.database(), "db");
  EXPECT_EQ(reporter.appName(), "Razodev");
  EXPECT_EQ(reporter.version(), "3.0.0.1");
  reporter.setQuietMode(true);
  reporter.setSuppressReply(false);
  EXPECT_TRUE(reporter.quietMode());
  EXPECT_FALSE(reporter.suppressReply());
  reporter.addAdditionalFile(QStringLiteral("relative/log.txt"));
  reporter.addAdditionalFile(QStringLiteral("relative/log.txt"));  // once only
  // The path was given relative and comes back absolute, and the second identical call added no
  // entry.
  EXPECT_EQ(reporter.additionalFiles(), QStringList{QFileInfo("relative/log.txt").absoluteFilePath()});
  EXPECT_EQ(reporter.reportsFolder(), platform::Paths::logs() + "/Razodev/CrashReports");

  ASSERT_TRUE(reporter.install());
  EXPECT_TRUE(reporter.isInstalled());
  EXPECT_TRUE(QFileInfo(reporter.reportsFolder()).isDir());
  struct sigaction during {};
  ::sigaction(SIGBUS, nullptr, &during);
  // SA_ONSTACK makes the handler run on the alternate stack, and SA_SIGINFO passes it the details
  // of the signal. The first has an effect only if such a stack is set, which the check of
  // SS_DISABLE below covers.
  EXPECT_TRUE(during.sa_flags & SA_ONSTACK);
  EXPECT_TRUE(during.sa_flags & SA_SIGINFO);
  EXPECT_NE(std::get_terminate(), terminateBefore);
  stack_t alt {};
  ::sigaltstack(nullptr, &alt);
  EXPECT_FALSE(alt.ss_flags & SS_DISABLE);

  // A second reporter takes over; the first no longer counts as installed.
  {
    CrashReporter other(QStringLiteral("db"), QStringLiteral("Other"), QStringLiteral("1"));
    ASSERT_TRUE(other.install());
    // Only one reporter is installed at a time, since a process has one handler for a signal and
    // one terminate handler.
    EXPECT_FALSE(reporter.isInstalled());
  }
  struct sigaction after {};
  ::sigaction(SIGBUS, nullptr, &after);
  // The second reporter has been destroyed by now, while the first still exists. The handlers are
  // those from before the first install(), not the first reporter's.
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  EXPECT_EQ(std::get_terminate(), terminateBefore);
}
