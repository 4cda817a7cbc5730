#pragma once
// The helper's single source of configuration: the keys of its Info.plist
// (platform::Bundle::main()) with their defaults, the names and folders it
// derives from its bundle identifier, its settings in the user defaults
// (platform::UserDefaults::standard()), the client id, the data-collection
// folders ("rooms"), the per-product collect switches and the element names
// of the service's XML answers.
//
// Nothing is cached but the brand and helper names: every call reads the
// information list and the defaults afresh.
//
// Folders:
//   tempDir()                    <XDG data>/<brand>/Helper/
//   dataCollectPath()            tempDir() + "Log/Data"  (rooms "Room", "RoomSwap")
//   productUpdateDownloadPath()  <XDG cache>/<brand>/Downloads (private, 0700)

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

class OVHPConfig {
 public:
  // --- Info.plist numbers (0, negative or absent gives the default; intervals
  // in seconds are at most what a timer takes in milliseconds) ---
  static int webConnectTimeoutInterval();         // "Web Request Timeout interval", 20 s
  static int startShowTipInterval();              // "Start Show Tip Interval", 60 s
  static int showTipInterval();                   // "Show Tip Interval", 1 s
  static int checkNewTipInterval();               // "Check New Tip Interval", 600 s
  static int checkAutoAppTerminateInterval();     // "Check Auto App Terminate Interval", 10 s
  static int checkNextworkInterval();             // "Check Network Interval", 3 s
  static int startShowRemindTipsTimerInterval();  // "Remind Start Show Interval", 60 s
  static int checkRemindTipsTimerInterval();      // "Remind Check Tips Interval", 3600 s
  static qint64 dataMaxFileSize();                // "DataMaxFileSize", 1048576 bytes
  static int dataAutoSaveTime();                  // "DataAutoSaveTime", 60 s
  static int dataBeginCheck();                    // "DataBeginCheck", 30 s

  // --- Info.plist flags (absent is false) ---
  static bool encodeURL();                   // not "Org Sevice URL": the service URL is encoded
  static bool isTestEnvironment();           // "IsTestEnvironment"
  static bool showLog();                     // "ShowLog"
  static bool testWindowProduct();           // "TestWindowProduct"
  static bool serverDefaultOpenDontCheck();  // "ServerDefaultOpenDontCheck"
  static bool testLocalControlServerOpen();  // "TestLocalControlServerOpen"
  static bool testForceServerOpen();         // "TestForceServerOpen"
  static bool testServerOpenRightClick();    // "TestServerOpenRightClick"
  static bool CheckServerOpen();             // not "ServerDefaultOpenDontCheck"
  // Whether the system's version code is above 0x1081 (always true here).
  static bool isMountainLionOS();

  // --- Info.plist texts (null when absent) ---
  static QString zidivuvHomeURL();            // "Home URL"
  static QString zidivuvHelperSupprotURL();   // "Supprot URL"
  static QString helperPID();                 // "PID"
  static QString helperBundleIndentifiter();  // "Helper Bundle indentifiter"

  // --- Service endpoints ---
  // Information-list texts (plain; built-in .example hosts when absent):
  //   "Service URL"       the service base (encoded unless "Org Sevice URL")
  //   "Test Service URL"  the service base when "IsTestEnvironment" is true
  //   "FTP Service URL"   the base of the FTP-account request
  //   "Statistics Host"   host[:port] of the ads statistics ("%@" stands for
  //                       the brand name)
  static QString serviceHttpURLPrefix();
  static QString customEncodeKey();
  static QString serviceHttpURLIndexPrefix();      // base + "index.php?"
  static QString serviceHttpURLInterfacePrefix();  // base + "interface.php?"
  static QString serviceAdsURL();                  // base + "rest/v2/message/getlist/"
  static QString serviceFTPURLPrefix();
  static QString serviceFTPURLInterfacePrefix();  // FTP base + "interface.php?"
  static QString adsCollectionURL();

  // --- Names and paths ---
  static QString brandName();   // second component of the bundle id, lower case
  static QString helperName();  // second and third components, lower case, "a b"
  static QString tempDir();     // ends in "/"; created with its parents
  static QString tipsInfoFile();
  static QString downloadResumFile();
  static QString productUpdateDownloadPath();
  static QString helperUpdateDMGName();
  static QString netConnectErrorPath();  // resource "mac.html"; "" when missing
  static QString systemVersion();        // "major.minor.patch"; null when unknown
  static QString languageCode();         // "en-US" when nothing matches

  // --- User-defaults settings (setters write and synchronize) ---
  static bool settingParticipatePlan();
  static void settingSetParticipatePlan(bool on);
  static bool settingInForntOfWindows();
  static bool settingAutoRunHelper();
  static bool settingShowTips();
  static void settingSetShowTips(bool on);
  static bool settingUseCustomSetting();
  static void settingSetUseCustomSetting(bool on);
  static bool settingServerOpen();  // stored inverted under "OVHPServerClosed"
  static void settingSetServerOpen(bool open);
  static bool settingCloseToExit();  // always false

  // --- Element names and codes of the service's answers ---
  static QString webConnectResponseSessionIDName();
  static QString webConnectResponseHelperUpdataURLStringName();
  static QString webConnectResponseStatuesCode();
  static QString webConnectResponseStatuesDesc();
  static QString webConnectUploadFileStatusYesCode();
  static QString webConnectUploadStatusOKCode();
  static QString webConnectResponseTipURL();
  static QString webConnectResponseTipResponse();
  static QString webConnectBindAppPID();
  static QString webConnectBindAppName();
  static QString webConnectBindAppVersion();
  static QString webConnectBindappURL();
  static QString webConnectBindAppAction();
  static QString webConnectFTPData();
  static int webConnectResponseSeverCloseCode();
  static int webConnectResponseSeverOpenCode();
  static int webConnectResponseSuccessCode();

  // --- Client id ---
  static QString clientID();

  // --- Data-collection folders ---
  static QString dataCollectPath();
  static QString setDataCollectPath();
  static QString roomLanuchPath();
  static QString setRoomLanuchPath();
  static void createDataPath();
  static QString currentDataRoom();
  static QString lastDataRoom();
  // Take a folder name; the folder of that name in the data folder is made
  // sure of and its full path stored.
  static QString setCurrentDataRoom(const QString& name);
  static void setLastDataRoom(const QString& name);
  static void initDataCollectDefaults();
  static void changeDataCollectDefaults();

  // --- Per-product collect switches (YES when nothing is stored) ---
  static void setProductCollectSettings(const QString& productId, const QString& version,
                                        bool isServerOpen);
  static bool productCollectSettings(const QString& productId, const QString& version);
  static void setProductCollectStatusByServer(const QString& productId, const QString& version,
                                              bool isServerOpen);
  static bool productCollectStatusFromServer(const QString& productId, const QString& version);
  static QVariantMap productCollectSettingsList();
};
