// Zivezoz Helper: the suite's background program. It serves the client
// products over the local event channel, keeps their usage counts and quits
// by the main controller's rules.
//
//   zivezoz-helper [--from-client] [--settings]   (any other option is refused, status 2)
//   zivezoz-helper --call CLASS SELECTOR ARG...   (one event to the running helper)
//
// One copy runs per user: a second start hands its arguments to the running
// one and exits 0. SIGTERM is a forced quit (the usage data saved, the
// clients told, exit 0).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Bundle.h"
#include "CommandLine.h"
#include "DisplayCheck.h"
#include "IM_Logger.h"
#include "MainController.h"
#include "OVHPConfig.h"
#include "OVHPEventCall.h"
#include "Paths.h"
#include "SingleInstance.h"
#include "Vuvavador.h"
#include "WebEngineSetup.h"

namespace {
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Only the pipe: the event loop does the rest.
  [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
  errno = saved;
}

// The first argument before "--" that looks like an option and is neither
// the helper's nor the toolkit's ("--help" is answered by the program
// before the helper loads).
QString unknownOption(const platform::CommandLine& line) {
  for (const QString& a : line.arguments()) {
    if (a.size() < 2 || !a.startsWith(QLatin1Char('-'))) continue;
    if (a == QLatin1String("--from-client") || a == QLatin1String("--settings")) continue;
    return a;
  }
  return QString();
}

// A background program runs without a display too (started at log-in before
// the desktop, or over ssh): its windows then draw nowhere.
void chooseDisplay() {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void openLog() {
  const QString folder = platform::Paths::logs() + QLatin1Char('/') + OVHPConfig::brandName() +
                         QStringLiteral("/Helper");
  QDir().mkpath(folder);
  Vuvavador::initLog(folder + QStringLiteral("/zivezoz-helper.log"));
}

bool installTerminationSignal(MainController& controller) {
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &controller);
  QObject::connect(notifier, &QSocketNotifier::activated, &controller, [&controller] {
    char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    IM_Logger::share().info("termination signal received");
    controller.forcedQuit();
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  return ::sigaction(SIGTERM, &sa, nullptr) == 0;
}
}  // namespace

extern "C" Q_DECL_EXPORT int zivezozHelperMain(int argc, char** argv) {
  // The helper's own resources folder lies beside it; razodev's (inherited
  // when razodev starts it) must not be taken for it.
  ::unsetenv("RAZODEV_RESOURCES");
  if (argc > 1 && std::strcmp(argv[1], "--call") == 0) {
    // A call's arguments are the call's own, whatever they look like.
    QStringList call;
    for (int i = 2; i < argc; ++i) call << QString::fromLocal8Bit(argv[i]);
    QCoreApplication app(argc, argv);
    return OVHPEventCall::run(call);
  }
  // Read before the application object: an unknown option is refused
  // without a display, and the application object gets only the toolkit's
  // own options. The helper takes no names: what follows "--" is neither an
  // option of the helper's nor of the toolkit's, and is left alone.
  platform::CommandLine line(argc, argv);
  const QStringList args = line.arguments();

  // Refused before anything starts or reaches the running copy.
  const QString unknown = unknownOption(line);
  if (!unknown.isEmpty()) {
    std::fprintf(
        stderr, "zivezoz-helper: unknown option \"%s\" (zivezoz-helper --help lists the options)\n",
        unknown.toLocal8Bit().constData());
    return 2;
  }
  chooseDisplay();
  // A display asked for (QT_QPA_PLATFORM, -platform) but not there would
  // make the application object abort the process.
  const QString howToRun = QStringLiteral(
      "zivezoz-helper runs without a display when none is named (no DISPLAY, WAYLAND_DISPLAY,\n"
      "QT_QPA_PLATFORM or -platform), and shows its windows in a desktop session.\n");
  if (platform::DisplayCheck::reportMissingDisplay(line, QStringLiteral("zivezoz-helper"), howToRun))
    return platform::DisplayCheck::kNoDisplayStatus;
  platform::WebEngineSetup::prepareBeforeApplication();
  std::optional<platform::DisplayCheck::StartGuard> displayGuard(
      std::in_place, QStringLiteral("zivezoz-helper"), howToRun);
  QApplication app(line.toolkitArgc(), line.toolkitArgv());
  displayGuard.reset();
  app.setQuitOnLastWindowClosed(false);
  openLog();

  const QString bundleId = platform::Bundle::main().bundleIdentifier();
  platform::SingleInstance instance(platform::SingleInstance::keyForIdentifier(bundleId));
  if (!instance.tryBecomePrimary()) {
    if (instance.anotherInstanceRuns()) {
      QString error;
      if (instance.sendToPrimary(args, 5000, &error)) return 0;
      // The running copy went away meanwhile: this one takes over.
      if (!instance.tryBecomePrimary()) {
        IM_Logger::share().error(
            QStringLiteral("another copy of the helper runs and did not answer: %1").arg(error));
        return 1;
      }
    } else {
      IM_Logger::share().error(
          QStringLiteral("running without the one-copy lock: %1").arg(instance.lastError()));
    }
  }
  IM_Logger::share().info(
      QStringLiteral("helper started (pid %1)").arg(QCoreApplication::applicationPid()));

  MainController controller;
  QObject::connect(&instance, &platform::SingleInstance::messageReceived, &controller,
                   &MainController::handleArguments);
  if (!installTerminationSignal(controller))
    IM_Logger::share().error("SIGTERM is not handled: it ends the helper without saving");
  controller.awakeFromNib();
  controller.applicationDidFinishLaunching();
  controller.handleArguments(args);
  const int rc = app.exec();
  IM_Logger::share().info("helper ended");
  return rc;
}
