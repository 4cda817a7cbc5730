// A helper program for the platform tests: it plays the second process of
// the single-instance tests and the crashing process of the crash reporter
// tests.
//
//   platform-testtool single <key> <seconds> <quitAfter> [args...]
//       Becomes the primary instance for <key> and prints "primary", then one
//       line "message <json array>" per hand-over, and exits after <seconds>
//       or after <quitAfter> messages (0: no limit). When another process is
//       primary, hands args over, prints "sent" and exits 0; exits 3 when the
//       hand-over failed.
//   platform-testtool crash <SEGV|BUS|FPE|ILL|ABRT|TRAP|overflow> <attachment> [loud]
//       Installs the crash reporter (application "CrashTool"), attaches the
//       file or folder, prints "installed" and dies of the signal (raised,
//       not provoked; "overflow" overflows the stack for real).
//   platform-testtool throw <message>
//       Installs the crash reporter with a delegate that prints
//       "delegate: <text>", then throws an uncaught std::runtime_error.
//   platform-testtool defaults <quit|return> <key> <value>
//       Stores the string in the user defaults, prints "stored", then either
//       runs the event loop until a quit it has posted and ends at once with
//       _Exit (no destructors run), or returns from main without an event
//       loop (destructors run).
//   platform-testtool owner
//       Prints "owner <json object>", the keys a crash journal's entry names
//       this process with, then runs until its standard input ends.

#include "CrashReporter.h"
#include "ProcessOwner.h"
#include "SingleInstance.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <unistd.h>

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int usage() {
  std::fprintf(stderr,
               "usage: platform-testtool single <key> <seconds> <quitAfter> [args...]\n"
               "       platform-testtool crash <signal|overflow> <attachment> [loud]\n"
               "       platform-testtool throw <message>\n"
               "       platform-testtool defaults <quit|return> <key> <value>\n"
               "       platform-testtool owner\n");
  return 2;
}

int runSingle(QCoreApplication& app, const QStringList& a) {
  if (a.size() < 3) return usage();
  const QString key = a[0];
  const int seconds = a[1].toInt();
  const int quitAfter = a[2].toInt();
  const QStringList args = a.mid(3);

  platform::SingleInstance instance(key);
  QString error;
  // A primary that goes away between our failed lock and the hand-over
  // leaves the lock free: try again to take it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (instance.tryBecomePrimary()) {
      say("primary");
      int received = 0;
      QObject::connect(&instance, &platform::SingleInstance::messageReceived, &app,
                       [&](const QStringList& list) {
                         say("message " + QJsonDocument(QJsonArray::fromStringList(list))
                                              .toJson(QJsonDocument::Compact));
                         if (quitAfter > 0 && ++received >= quitAfter) app.quit();
                       });
      QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
      return app.exec();
    }
    if (instance.sendToPrimary(args, 5000, &error)) {
      say("sent");
      return 0;
    }
  }
  std::fprintf(stderr, "hand-over failed: %s\n", qPrintable(error));
  return 3;
}

volatile int g_stopRecursion = 0;

__attribute__((noinline)) int recurse(int depth) {
  volatile char frame[512];
  frame[0] = char(depth);
  if (g_stopRecursion) return 0;
  return recurse(depth + 1) + frame[0];
}

int runCrash(const QStringList& a) {
  if (a.size() < 2) return usage();
  platform::CrashReporter reporter(QStringLiteral("testtool-db"), QStringLiteral("CrashTool"),
                                   QStringLiteral("1.2.3"));
  reporter.setQuietMode(!(a.size() > 2 && a[2] == QLatin1String("loud")));
  reporter.addAdditionalFile(a[1]);
  if (!reporter.install()) return 4;
  say("installed");

  const QString what = a[0];
  if (what == QLatin1String("overflow")) return recurse(0);
  static const struct {
    const char* name;
    int sig;
  } kSignals[] = {{"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE},
                  {"ILL", SIGILL},   {"ABRT", SIGABRT}, {"TRAP", SIGTRAP}};
  for (const auto& s : kSignals)
    if (what == QLatin1String(s.name)) {
      std::raise(s.sig);
      return 5;  // not reached: the reporter lets the signal end the process
    }
  return usage();
}

class PrintingDelegate : public platform::CrashReporterDelegate {
 public:
  void willHandleSystemException(platform::CrashReporter* reporter, const QString& text) override {
    say("delegate: " + text.toUtf8() + " app: " + reporter->appName().toUtf8() +
        " version: " + reporter->version().toUtf8());
  }
};

int runThrow(const QStringList& a) {
  if (a.isEmpty()) return usage();
  platform::CrashReporter reporter(QStringLiteral("testtool-db"), QStringLiteral("CrashTool"),
                                   QStringLiteral("1.2.3"));
  PrintingDelegate delegate;
  reporter.setDelegate(&delegate);
  reporter.setQuietMode(true);
  if (!reporter.install()) return 4;
  say("installed");
  throw std::runtime_error(a[0].toStdString());
}

int runDefaults(QCoreApplication& app, const QStringList& a) {
  if (a.size() != 3) return usage();
  platform::UserDefaults::standard().setString(a[2], a[1]);
  say("stored");
  if (a[0] == QLatin1String("quit")) {
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    const int rc = app.exec();
    std::fflush(stdout);
    std::_Exit(rc);
  }
  return a[0] == QLatin1String("return") ? 0 : usage();
}

int runOwner() {
  QVariantMap entry;
  platform::ProcessOwner::current().writeTo(entry);
  say("owner " + QJsonDocument(QJsonObject::fromVariantMap(entry)).toJson(QJsonDocument::Compact));
  char buffer[256];
  ssize_t n;
  while ((n = ::read(STDIN_FILENO, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  if (command == QLatin1String("single")) return runSingle(app, args);
  if (command == QLatin1String("crash")) return runCrash(args);
  if (command == QLatin1String("throw")) return runThrow(args);
  if (command == QLatin1String("defaults")) return runDefaults(app, args);
  if (command == QLatin1String("owner") && args.isEmpty()) return runOwner();
  return usage();
}
