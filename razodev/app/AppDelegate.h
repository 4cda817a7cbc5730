#pragma once
// The application delegate: the order of everything that happens before and
// after launching, the single-instance rule, the menu commands that belong
// to the application as a whole, the crash reporter, and termination.

#include "ApplicationMainWindow.h"
#include "CrashReporter.h"
#include "OTComponentManager.h"

#include <QObject>
#include <QPointer>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>

#include <memory>

class AboutWindowCtrl;
class MainWindowCtrl;
class PreferenceWndCtr;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace platform {
class SingleInstance;
}

class AppDelegate : public QObject,
                    public platform::CrashReporterDelegate,
                    public OTComponentManagerDelegate,
                    public MainWindowProvider {
  Q_OBJECT

 public:
  // Process entry: creates the application and the delegate, runs launching
  // and the event loop; returns the process's exit status.
  static int applicationMain(int argc, char** argv);
  // The application object's names from the bundle, the desktop entry's
  // name and the window icon.
  static void setupApplication();

  // Class initialisation: one-time preference reset, the defaults table, and
  // the engine's own defaults keys.
  static void initialize();

  AppDelegate();
  ~AppDelegate() override;

  // The application's delegate once one exists.
  static AppDelegate* shared();

  // Single instance. True when another copy runs: this process must exit
  // before showing any window, with handOverStatus() as its exit status (0
  // once the running copy has the arguments, 1 when it did not take them).
  // False when this process is the one to run, also when no lock could be
  // taken at all (logged). Arguments are made absolute (openArgumentsFor)
  // before they are handed over or kept for openArgumentsReceived.
  bool checkAppDuplicate(const QStringList& arguments);
  int handOverStatus() const { return handOverStatus_; }

  // Command-line arguments as they are opened: file names absolute against
  // the working folder they were given in (cleaned of "." and ".."); URLs
  // ("scheme://..."), options ("-...") and empty arguments as they are.
  // After "--" every argument is a file name, also one that begins with
  // "-"; the "--" itself is dropped.
  static QStringList openArgumentsFor(const QStringList& arguments, const QString& workingDirectory);

  // The command line's own options. What "-h" and "--help" print.
  static QString commandLineHelp();
  // The arguments below are the program's (its name left out), read as
  // platform::CommandLine reads them: the toolkit's own options and their
  // values are not the program's, and after "--" nothing is an option.
  // Whether they ask for the help.
  static bool asksForHelp(const QStringList& arguments);
  // The first option before "--" that neither the program nor the toolkit
  // knows, else an empty text.
  static QString unknownOption(const QStringList& arguments);
  // What is opened of them: every argument but the toolkit's options, "--"
  // and the names after it kept as they stand (see openArgumentsFor).
  static QStringList argumentsToOpen(const QStringList& arguments);

  void awakeFromNib();
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
  void applicationShouldHandleReopen();
  // "Quit Razodev": asks first while work runs (the main window's quit
  // question); quits unless the user keeps the work.
  void clickQuitMenuItem();
  // The desktop session ends: the running work stops cleanly, unasked.
  void sessionWillEnd();
  bool applicationShouldTerminate();
  void applicationWillTerminate();

  QWidget* mainWindow() const override;
  MainWindowCtrl* mainWindowCtrl() const { return mainWinCtrl_.get(); }
  bool isHasDVDBurn() const;
  QMenuBar* mainMenu() const { return mainMenu_; }
  platform::CrashReporter* crashReporter() const { return bugsplat_.get(); }
  // Made on the first use of the About item.
  AboutWindowCtrl* aboutWindowCtrl() const { return aboutWinCtrl_.get(); }

  // Menu commands.
  void clickAboutMenuItem();
  // Creates the preferences window on first use, loads it and shows it.
  void clickPreferencesMenuItem();
  PreferenceWndCtr* preferenceCtrl() const { return preferenceCtrl_.get(); }
  void clickNewFeatureRequestMenuItem();
  void clickCheckUpdateMenuItem();
  void clickOnlineHelpMenuItem();
  void clickOnSupportCenter();

  // Crash reporter delegate.
  void willHandleSystemException(platform::CrashReporter* reporter,
                                 const QString& exceptionText) override;

  // Launch steps.
  void runBugsplatApp();
  void initOTComponentManager();
  void logAppVersion();
  void setMediaInterfaceLogPath();
  void initEncodeFormatManger();
  void instanceMainWindowCtrl();

  // Paths the launch uses.
  static QString mediaInterfaceLogPath();   // given to the foundation's log initialiser
  static QString formatCatalogueFolder();

 signals:
  // Files or addresses given on the command line, by this start or by a
  // later start that handed them over.
  void openArgumentsReceived(const QStringList& arguments);

 private:
  void receiveArguments(const QStringList& arguments);
  void installTerminationSignals();

  QPointer<QMenuBar> mainMenu_;
  QPointer<QMenu> menuExport_;
  QAction* menuAbout_ = nullptr;
  QAction* menuPreference_ = nullptr;
  QAction* menuNewFR_ = nullptr;
  QAction* menuCheckUpdate_ = nullptr;
  QAction* munuQuitApp_ = nullptr;
  QAction* munuPaste_ = nullptr;
  QAction* menuMinimize_ = nullptr;
  QAction* menuZoom_ = nullptr;
  QAction* menuBringToFront_ = nullptr;
  QAction* menuFAQ_ = nullptr;
  QAction* menuSupport_ = nullptr;

  std::unique_ptr<MainWindowCtrl> mainWinCtrl_;
  std::unique_ptr<PreferenceWndCtr> preferenceCtrl_;
  std::unique_ptr<AboutWindowCtrl> aboutWinCtrl_;
  std::unique_ptr<platform::CrashReporter> bugsplat_;
  std::unique_ptr<platform::SingleInstance> singleInstance_;
  QStringList pendingArguments_;
  int handOverStatus_ = 0;
  bool launched_ = false;
  bool terminated_ = false;
};
