#include "AppDelegate.h"

#include "AboutWindowCtrl.h"
#include "AppIcon.h"
#include "Burnhollow.h"
#include "MediaCopyQueue.h"
#include "Bundle.h"
#include "CommandLine.h"
#include "CommonFunUI.h"
#include "DAZGaCollectManager.h"
#include "DefaultValueConfiger.h"
#include "DisplayCheck.h"
#include "EncFormatMgr.h"
#include "FirstPaintReporter.h"
#include "GaCollectManager.h"
#include "IM_Logger.h"
#include "MainMenuTarget.h"
#include "MainWindowCtrl.h"
#include "NotificationCenter.h"
#include "Paths.h"
#include "PreferenceWndCtr.h"
#include "ScrollerStyle.h"
#include "SingleInstance.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Vododeveda.h"
#include "Vuvavador.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSessionManager>
#include <QSet>
#include <QShortcut>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <unistd.h>

namespace {

// How long a DVD job stopped at the quit may take to end before the process
// ends without it.
constexpr qint64 kJobEndAtQuitMs = 10000;

AppDelegate* g_delegate = nullptr;
int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char c = 1;
  [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

QString infoString(const QString& key) { return CommonFunUI::bundleForKey(key).toString(); }

QString localized(const char* english) { return platform::LocalizedString(QString::fromUtf8(english)); }

// A menu item's text as the menu shows it: an ampersand of the text is one
// ("Tutorial & FAQ"), not the mark of the item's Alt key.
QString itemText(const char* english) {
  return localized(english).replace(QLatin1Char('&'), QLatin1String("&&"));
}

// A menu bar title with its Alt key: the first letter or digit that `taken`
// does not hold yet (then added to it); without one the title has no key.
QString withMnemonic(const QString& title, QSet<QChar>* taken) {
  QString out;
  bool marked = false;
  for (const QChar c : title) {
    if (c == QLatin1Char('&')) {
      out += QLatin1String("&&");
      continue;
    }
    if (!marked && c.isLetterOrNumber() && !taken->contains(c.toLower())) {
      taken->insert(c.toLower());
      out += QLatin1Char('&');
      marked = true;
    }
    out += c;
  }
  return out;
}

// "%@/Library/Logs/%@/%@" style names use underscores for spaces.
QString underscored(const QString& s) {
  QString r = s;
  return r.replace(QLatin1Char(' '), QLatin1Char('_'));
}

}  // namespace

AppDelegate* AppDelegate::shared() { return g_delegate; }

AppDelegate::AppDelegate() {
  g_delegate = this;
  setMainWindowProvider(this);
}

AppDelegate::~AppDelegate() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (mainWindowProvider() == this) setMainWindowProvider(nullptr);
  if (g_delegate == this) g_delegate = nullptr;
  delete mainMenu_;
}

void AppDelegate::initialize() {
  DefaultValueConfiger::initDefaultValues();
  Vododeveda::setUserDefaultsConvertedAddFilesToiTunesKey(KUDKeyConvertAddFilesToiTunes);
  Vododeveda::setUserDefaultsConvertedOpenChapterOfDvdKey(KUDKeyConvertOpenChapterOfDvd);
  Vododeveda::setUserDefaultsConvertedKeepMediaMetadataKey(KUDKeyConvertKeepMediaMetadata);
}

QStringList AppDelegate::openArgumentsFor(const QStringList& arguments, const QString& workingDirectory) {
  static const QRegularExpression address(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
  const QDir base(workingDirectory);
  QStringList out;
  out.reserve(arguments.size());
  bool namesOnly = false;
  for (const QString& a : arguments) {
    if (!namesOnly && a == QLatin1String("--")) {
      namesOnly = true;
      continue;
    }
    if (a.isEmpty() ||
        (!namesOnly && (a.startsWith(QLatin1Char('-')) || address.match(a).hasMatch())))
      out << a;
    else
      out << QDir::cleanPath(base.absoluteFilePath(a));
  }
  return out;
}

QString AppDelegate::commandLineHelp() {
  return QStringLiteral(
      "Usage: razodev [FILE | ADDRESS]... [-- FILE...]\n"
      "\n"
      "Razodev converts, plays, downloads and edits video and audio.\n"
      "Files, folders, DVD folders and ISO images given are added to the Convert\n"
      "page; web page addresses (http://, https://, www.) go to the Download page,\n"
      "and ravededa:// addresses are taken as the browser sends them. When razodev\n"
      "runs already, they are handed to the running copy and this start ends.\n"
      "\n"
      "Options:\n"
      "  -h, --help  show this help and exit\n"
      "  --          what follows are file names, also those that begin with \"-\"\n"
      "\n"
      "The toolkit's own options (such as -platform NAME) are taken too.\n");
}

bool AppDelegate::asksForHelp(const QStringList& arguments) {
  const platform::CommandLine line(arguments);
  for (const QString& a : line.arguments())
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) return true;
  return false;
}

QString AppDelegate::unknownOption(const QStringList& arguments) {
  const platform::CommandLine line(arguments);
  for (const QString& a : line.arguments()) {
    if (a.size() < 2 || !a.startsWith(QLatin1Char('-'))) continue;  // "-" alone is a name
    if (a == QLatin1String("--help") || a == QLatin1String("-h")) continue;
    return a;
  }
  return QString();
}

QStringList AppDelegate::argumentsToOpen(const QStringList& arguments) {
  const platform::CommandLine line(arguments);
  QStringList open = line.arguments();
  if (line.hasSeparator()) open << QStringLiteral("--") << line.names();
  return open;
}

bool AppDelegate::checkAppDuplicate(const QStringList& arguments) {
  // The running copy has another working folder: file names go over absolute.
  const QStringList open = openArgumentsFor(arguments, QDir::currentPath());
  handOverStatus_ = 0;
  singleInstance_ = std::make_unique<platform::SingleInstance>(
      platform::SingleInstance::keyForIdentifier(platform::Bundle::main().bundleIdentifier()));
  QString error;
  for (int attempt = 0;; ++attempt) {
    if (singleInstance_->tryBecomePrimary()) {
      connect(singleInstance_.get(), &platform::SingleInstance::messageReceived, this,
              &AppDelegate::receiveArguments);
      pendingArguments_ = open;
      return false;
    }
    if (!singleInstance_->anotherInstanceRuns()) {
      // No lock to be had, so nobody is known to run: start, only without
      // the guard against a second copy.
      IM_Logger::share().error(QStringLiteral("cannot make sure only one copy runs (%1); starting anyway")
                                   .arg(singleInstance_->lastError()));
      pendingArguments_ = open;
      return false;
    }
    // A copy that is still there after a failed hand-over does not answer;
    // one that went away meanwhile left the lock for us to take above.
    if (attempt > 0) break;
    if (singleInstance_->sendToPrimary(open, 10000, &error)) return true;
  }
  std::fprintf(stderr, "razodev: another copy is running but did not take the arguments: %s\n",
               qPrintable(error));
  handOverStatus_ = 1;
  return true;
}

void AppDelegate::receiveArguments(const QStringList& arguments) {
  IM_Logger::share().info(QStringLiteral("arguments from another start: %1")
                              .arg(arguments.isEmpty() ? QStringLiteral("(none)")
                                                       : arguments.join(QStringLiteral(" | "))));
  applicationShouldHandleReopen();
  emit openArgumentsReceived(arguments);
}

void AppDelegate::awakeFromNib() {
  // The main menu; its titles are the localisation keys. Each title of the
  // bar gets an Alt key of its own (its first letter that no earlier title
  // took, so that Alt+E, Alt+X ... each reach one menu).
  mainMenu_ = new QMenuBar;
  QSet<QChar> mnemonics;
  auto titled = [&mnemonics](const QString& title) { return withMnemonic(title, &mnemonics); };
  QMenu* app = mainMenu_->addMenu(titled(infoString(QStringLiteral("CFBundleName"))));
  menuAbout_ = app->addAction(itemText("About Razodev"), this, &AppDelegate::clickAboutMenuItem);
  menuAbout_->setMenuRole(QAction::AboutRole);
  menuPreference_ =
      app->addAction(itemText("Preferences…"), this, &AppDelegate::clickPreferencesMenuItem);
  menuPreference_->setShortcut(QKeySequence::Preferences);
  menuPreference_->setMenuRole(QAction::PreferencesRole);
  menuNewFR_ = app->addAction(itemText("New Feature Request"), this,
                              &AppDelegate::clickNewFeatureRequestMenuItem);
  menuCheckUpdate_ = app->addAction(itemText("Check for Updates..."), this,
                                    &AppDelegate::clickCheckUpdateMenuItem);
  app->addSeparator();
  munuQuitApp_ = app->addAction(itemText("Quit Razodev"), this, &AppDelegate::clickQuitMenuItem);
  munuQuitApp_->setShortcut(QKeySequence::Quit);
  munuQuitApp_->setMenuRole(QAction::QuitRole);

  QMenu* edit = mainMenu_->addMenu(titled(localized("Edit")));
  munuPaste_ = edit->addAction(itemText("Paste"), [] {
    if (QWidget* w = QApplication::focusWidget())
      QMetaObject::invokeMethod(w, "paste");
  });
  munuPaste_->setShortcut(QKeySequence::Paste);

  // The upload commands go to the current page's target; the main window
  // says which of them it can take before the menu shows.
  menuExport_ = mainMenu_->addMenu(titled(localized("Export")));
  const struct {
    const char* title;
    const char* action;
  } exports[] = {
      {"Uploading to YouTube...", MainMenuTarget::kClickUploadingToYouTube},
      {"Uploading to Facebook...", MainMenuTarget::kClickUploadingToFacebook},
      {"Uploading to Vimeo...", MainMenuTarget::kClickUploadingToVimeo},
  };
  for (const auto& e : exports) {
    const QString action = QString::fromLatin1(e.action);
    QAction* item = menuExport_->addAction(itemText(e.title), this, [this, action] {
      if (mainWinCtrl_) mainWinCtrl_->performMainMenuAction(action);
    });
    item->setData(action);
  }
  connect(menuExport_, &QMenu::aboutToShow, this, [this] {
    for (QAction* item : menuExport_->actions())
      item->setEnabled(mainWinCtrl_ && mainWinCtrl_->validateMenuItem(item->data().toString()));
  });

  QMenu* window = mainMenu_->addMenu(titled(localized("Window")));
  menuMinimize_ = window->addAction(itemText("Minimize"), [this] {
    if (QWidget* w = mainWindow()) w->showMinimized();
  });
  menuMinimize_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  menuZoom_ = window->addAction(itemText("Zoom"), [this] {
    if (QWidget* w = mainWindow()) w->isMaximized() ? w->showNormal() : w->showMaximized();
  });
  menuBringToFront_ = window->addAction(itemText("Bring All to Front"), this,
                                        &AppDelegate::applicationShouldHandleReopen);

  QMenu* help = mainMenu_->addMenu(titled(localized("Help")));
  menuFAQ_ =
      help->addAction(itemText("Tutorial & FAQ"), this, &AppDelegate::clickOnlineHelpMenuItem);
  menuFAQ_->setShortcut(QKeySequence::HelpContents);
  menuSupport_ =
      help->addAction(itemText("Support Center"), this, &AppDelegate::clickOnSupportCenter);

  // F10 opens the first menu, as on the desktops around; the arrows, Enter
  // and Escape go on from there.
  auto* openMenus = new QShortcut(QKeySequence(Qt::Key_F10), mainMenu_);
  openMenus->setContext(Qt::WindowShortcut);
  connect(openMenus, &QShortcut::activated, mainMenu_, [bar = mainMenu_.data()] {
    const QList<QAction*> titles = bar->actions();
    if (!titles.isEmpty()) bar->setActiveAction(titles.first());
  });
}

void AppDelegate::applicationWillFinishLaunching() {
  runBugsplatApp();
  // Work files of conversions that an earlier run left when it ended
  // abruptly; cheap: only what the engine's journal lists is looked at.
  const int leftovers = Vododeveda::removeLeftoversOfEarlierRuns();
  if (leftovers > 0)
    IM_Logger::share().info(QStringLiteral("removed %1 work files left by an earlier run").arg(leftovers));
  // The same for DVD copies (temporary folders and hidden partial targets),
  // on the copy queue: a partial copy of gigabytes takes a while to remove,
  // and the launch does not wait for it.
  Burnhollow::removeLeftoversOnce();
  initOTComponentManager();
  DefaultValueConfiger::initDefaultProductFolder();
  logAppVersion();
}

void AppDelegate::runBugsplatApp() {
  bugsplat_ = std::make_unique<platform::CrashReporter>(
      infoString(QStringLiteral("CrashReportDatabase")), infoString(QStringLiteral("CFBundleName")),
      infoString(QStringLiteral("CFBundleVersion")));
  bugsplat_->setDelegate(this);
  bugsplat_->setQuietMode(true);
  bugsplat_->setSuppressReply(false);
  const QString logs = platform::Paths::logs();
  bugsplat_->addAdditionalFile(logs + QLatin1Char('/') + infoString(QStringLiteral("LogName")));
  // The foundation's log, where setMediaInterfaceLogPath() points it.
  bugsplat_->addAdditionalFile(mediaInterfaceLogPath());
  bugsplat_->install();

  // A report left by a crash of the previous run is found once.
  const QStringList reports = bugsplat_->pendingReports();
  for (const QString& report : reports)
    IM_Logger::share().error(QStringLiteral("the previous run ended in a crash; report: %1").arg(report));
  if (!reports.isEmpty()) bugsplat_->markReportsSeen();
}

void AppDelegate::initOTComponentManager() {
  platform::UserDefaults::standard().setString(infoString(QStringLiteral("PID")), KUDKeyFirstStartPID);
  OTComponentManager& manager = OTComponentManager::share();
  manager.setDelegate(this);
  manager.startHelper();
  manager.autoSaveUpdateReserveHelp();
}

void AppDelegate::logAppVersion() {
  IM_Logger::share().info(QStringLiteral("%1 version %2")
                              .arg(CommonFunUI::bundleDisplayName(),
                                   infoString(QStringLiteral("CFBundleShortVersionString"))));
}

QString AppDelegate::mediaInterfaceLogPath() {
  return platform::Paths::logs() + QStringLiteral("/Vuvavador/") + underscored(QStringLiteral("Razodev"));
}

QString AppDelegate::formatCatalogueFolder() {
  return platform::Paths::applicationSupport() + QStringLiteral("/Zadovizo/") +
         underscored(QStringLiteral("Razodev"));
}

void AppDelegate::setMediaInterfaceLogPath() {
  const QString path = mediaInterfaceLogPath();
  CommonFunUI::createDir(QFileInfo(path).absolutePath());
  Vuvavador::initLog(path);
}

void AppDelegate::initEncodeFormatManger() {
  const QString folder = formatCatalogueFolder();
  CommonFunUI::createDir(folder);
  QElapsedTimer timer;
  timer.start();
  EncFormatMgr::sharedManager(platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
                              folder + QStringLiteral("/CustomFormat2.pro"));
  IM_Logger::share().info("load format items cost %f", timer.nsecsElapsed() / 1e9);
}

void AppDelegate::instanceMainWindowCtrl() {
  mainWinCtrl_ = std::make_unique<MainWindowCtrl>();
  if (mainMenu_) mainWinCtrl_->setMainMenu(mainMenu_);
  // Addresses and files of this start and of later starts.
  connect(this, &AppDelegate::openArgumentsReceived, mainWinCtrl_.get(), &MainWindowCtrl::openArguments);
  QMainWindow* w = mainWinCtrl_->window();
  FirstPaintReporter::installIfRequested(w);
  w->show();
  w->raise();
  w->activateWindow();
}

void AppDelegate::applicationDidFinishLaunching() {
  setMediaInterfaceLogPath();
  // On a worker thread; until it answers, conversions encode in software.
  Vododeveda::startHardwareEncoderProbe();
  initEncodeFormatManger();
  instanceMainWindowCtrl();
  DAZGaCollectManager::collectAppStart();
  launched_ = true;
  installTerminationSignals();
  if (!pendingArguments_.isEmpty()) emit openArgumentsReceived(pendingArguments_);
  pendingArguments_.clear();
}

void AppDelegate::clickQuitMenuItem() {
  // With work running the user is asked first; "Cancel" keeps it running.
  if (mainWinCtrl_ && !mainWinCtrl_->applicationShouldQuitWithTasks()) return;
  QApplication::closeAllWindows();
  QCoreApplication::quit();
}

void AppDelegate::sessionWillEnd() {
  // The session ends: nobody is there to answer a question.
  IM_Logger::share().info("the session ends");
  if (mainWinCtrl_) mainWinCtrl_->stopAllTasksForQuit();
}

void AppDelegate::applicationShouldHandleReopen() {
  QWidget* w = mainWindow();
  if (!w) return;
  if (w->isMinimized()) w->showNormal();
  w->show();
  w->raise();
  w->activateWindow();
}

bool AppDelegate::applicationShouldTerminate() {
  IM_Logger::share().info("applicationShouldTerminate");
  // The close event is queued first, so it is kept in ga.data with the rest.
  DAZGaCollectManager::collectAppClose();
  GaCollectManager::shareGaCollectManager().cacheData();
  return true;
}

void AppDelegate::applicationWillTerminate() {
  if (terminated_) return;
  terminated_ = true;
  platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("AppWillQuitNotification"));
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The helper hears that this product ends (after the last counts).
  OTComponentManager::share().stopHelper();
}

QWidget* AppDelegate::mainWindow() const { return mainWinCtrl_ ? mainWinCtrl_->window() : nullptr; }

bool AppDelegate::isHasDVDBurn() const { return mainWinCtrl_ && mainWinCtrl_->isHasDVDBurnTask(); }

void AppDelegate::clickAboutMenuItem() {
  if (!aboutWinCtrl_) aboutWinCtrl_ = std::make_unique<AboutWindowCtrl>();
  aboutWinCtrl_->showWindow();
}

void AppDelegate::clickPreferencesMenuItem() {
  if (!preferenceCtrl_) preferenceCtrl_ = std::make_unique<PreferenceWndCtr>();
  preferenceCtrl_->setupViewDefault();
  preferenceCtrl_->showWindow();
}

void AppDelegate::clickNewFeatureRequestMenuItem() { OTComponentManager::share().openNewFeatureRequestURL(); }
void AppDelegate::clickCheckUpdateMenuItem() { OTComponentManager::share().openCheckUpdates(); }
void AppDelegate::clickOnlineHelpMenuItem() { OTComponentManager::share().openHelpOnlineURL(); }
void AppDelegate::clickOnSupportCenter() { OTComponentManager::share().openSupportURL(); }

void AppDelegate::willHandleSystemException(platform::CrashReporter* reporter, const QString& exceptionText) {
  IM_Logger::share().error(QStringLiteral("bugSplat caught exception:%1 app:%2 version:%3")
                               .arg(exceptionText, reporter ? reporter->appName() : QString(),
                                    reporter ? reporter->version() : QString()));
  platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("DAZ10WillQuitNotification"));
}

void AppDelegate::installTerminationSignals() {
  // SIGTERM (logout, shutdown) and SIGINT end the event loop the normal way,
  // so the termination steps still run.
  if (g_signalPipe[0] >= 0) return;
  if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] {
    char buf[16];
    while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
    }
    IM_Logger::share().info("termination signal received");
    // No question: the running work stops cleanly and the windows close.
    if (mainWinCtrl_) mainWinCtrl_->stopAllTasksForQuit();
    QApplication::closeAllWindows();
    // exit(), not quit(): a window that refuses to close (an import sheet
    // still showing its results) must not keep the session from ending.
    QCoreApplication::exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = onTerminationSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
}

void AppDelegate::setupApplication() {
  const auto& bundle = platform::Bundle::main();
  QCoreApplication::setApplicationName(bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString());
  QCoreApplication::setApplicationVersion(
      bundle.objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString());
  QCoreApplication::setOrganizationName(QStringLiteral("Zadovizo"));
  QGuiApplication::setDesktopFileName(QStringLiteral("razodev"));
  // The icon the desktop entry names, from the bundle: every window shows it.
  QGuiApplication::setWindowIcon(AppIcon::applicationIcon());
  // Every list's scroll bar in the skin's look (a dark knob on a light track).
  ScrollerStyle::install();
}

int AppDelegate::applicationMain(int argc, char** argv) {
  // The command line is read before the application object: the help and
  // an unknown option are answered without a display, and the application
  // object gets only the program's name and the toolkit's own options, so
  // that nothing after "--" is ever taken for one of them.
  platform::CommandLine line(argc, argv);
  QStringList given;
  for (int i = 1; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
  if (asksForHelp(given)) {
    std::fputs(commandLineHelp().toLocal8Bit().constData(), stdout);
    return 0;
  }
  // Refused before anything starts or reaches a running copy.
  const QString unknown = unknownOption(given);
  if (!unknown.isEmpty()) {
    std::fprintf(stderr, "razodev: unknown option \"%s\" (razodev --help lists the options)\n",
                 unknown.toLocal8Bit().constData());
    return 2;
  }
  // Without a display the application object would abort the process.
  const QString howToRun = QStringLiteral(
      "razodev shows windows: start it in a desktop session, or under a virtual display\n"
      "with \"xvfb-run -a razodev\" (scripts/run in the source tree starts one by itself).\n");
  if (platform::DisplayCheck::reportMissingDisplay(line, QStringLiteral("razodev"), howToRun))
    return platform::DisplayCheck::kNoDisplayStatus;
  std::optional<platform::DisplayCheck::StartGuard> displayGuard(
      std::in_place, QStringLiteral("razodev"), howToRun);
  QApplication app(line.toolkitArgc(), line.toolkitArgv());
  displayGuard.reset();
  setupApplication();

  AppDelegate delegate;
  // A second copy hands its arguments over and exits before anything else.
  if (delegate.checkAppDuplicate(argumentsToOpen(given))) return delegate.handOverStatus();

  initialize();
  delegate.awakeFromNib();
  delegate.applicationWillFinishLaunching();
  delegate.applicationDidFinishLaunching();

  app.setQuitOnLastWindowClosed(delegate.applicationShouldTerminateAfterLastWindowClosed());
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate,
                   [&delegate](QSessionManager&) { delegate.sessionWillEnd(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, [&delegate] {
    if (delegate.applicationShouldTerminate()) delegate.applicationWillTerminate();
  });
  const int rc = app.exec();
  // No post may outlive the process's objects; the records of those ended
  // here join ga.data with the rest.
  GaCollectManager& analytics = GaCollectManager::shareGaCollectManager();
  analytics.finishPosts(5000);
  analytics.cacheData();
  // A DVD job stopped at the quit may still wait for a read of a damaged
  // disc or a stalled share; its windows are gone. It is given a while to
  // end (and remove what it wrote), its reports still served; past that
  // the process ends without running its objects' destructors under the
  // job's threads, and the next start removes what the job left.
  QElapsedTimer jobsEnd;
  jobsEnd.start();
  while (!mediaCopyQueue().waitUntilIdle(20) && jobsEnd.elapsed() < kJobEndAtQuitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!mediaCopyQueue().waitUntilIdle(0)) {
    IM_Logger::share().error("a DVD job did not end after the quit; the process ends without it");
    // Settings changed while quitting are otherwise written as the
    // application object goes, which this exit skips.
    platform::UserDefaults::standard().synchronizeIfChanged();
    std::fflush(nullptr);
    std::_Exit(rc);
  }
  return rc;
}
