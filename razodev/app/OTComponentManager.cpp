/*
 * Keeps the updater's schedule in step with a stored preference, reports check results in a
 * message box, and starts and stops the background helper's client. Construction makes this object
 * the updater's delegate, applies the schedule, then watches the preference so that a later change
 * runs initCheckUpdate() again. The updater calls back when a check ends and before a relaunch.
 * startHelper() and stopHelper() set and clear this object as the receiver of helper events, so
 * they belong together.
 */
#include "OTComponentManager.h"

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "Didadadid.h"
#include "IM_Logger.h"
#include "OVHPHelper.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"
#include "Workspace.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>

// The object is not deleted, so the updater's delegate pointer and the `this` held by the
// preference observer stay valid until the process ends.
OTComponentManager& OTComponentManager::share() {
  static OTComponentManager* instance = new OTComponentManager;  // lives for the process
  return *instance;
}

OTComponentManager::OTComponentManager() : updaterCtl_(std::make_unique<platform::Updater>()) {
  initLanguageInfo();
  updaterCtl_->setDelegate(this);
  initCheckUpdate();
  // Applied once more at once, and again whenever the preference changes.
  modeObserver_ = platform::UserDefaults::standard().addObserver(
      KUDKeyGeneralCheckForUpdata,
      [this](const QString&, const QVariant&) {
        // An exception must not travel into the code that notified the observer; it is dropped,
        // and the schedule stays as far as it was set.
        try {
          initCheckUpdate();
        } catch (const std::exception&) {
        }
      },
      true);
}

OTComponentManager::~OTComponentManager() {
  platform::UserDefaults::standard().removeObserver(modeObserver_);
}

void OTComponentManager::initLanguageInfo() {
  lanDict_ = {{"en", "en_us"}, {"it", "it"},    {"fr", "fr"}, {"de", "de"}, {"es", "es"},
              {"es-419", "es"}, {"zh_HK", "hk"}, {"zh_TW", "hk"}, {"ja", "jp"}, {"pt", "pt"}};
}

QString OTComponentManager::languageNameForLocalization(const QHash<QString, QString>& table,
                                                        const QString& localization) {
  // "zh-TW", "zh_tw" and "zh_TW" are one localisation; so are the script
  // name of Traditional Chinese and the table's Taiwan entry.
  auto key = [](QString name) { return name.replace(QLatin1Char('-'), QLatin1Char('_')).toLower(); };
  // "zh-Hant" becomes "zh_hant", then "zh_tw", which matches the key "zh_TW" and gives "hk".
  // "en-GB" becomes "en_gb", matches nothing and gives "en_us".
  QString wanted = key(localization);
  if (wanted == QLatin1String("zh_hant")) wanted = QStringLiteral("zh_tw");
  // A scan instead of a hash lookup, because the table's own keys must be normalised too before
  // they can compare equal.
  for (auto it = table.cbegin(); it != table.cend(); ++it)
    if (key(it.key()) == wanted) return it.value();
  return QStringLiteral("en_us");
}

QString OTComponentManager::getCurrentLanguageName() const {
  // value(0) of an empty list is an empty string, which ends as "en_us".
  const QStringList prefs = platform::Bundle::main().preferredLocalizations();
  return languageNameForLocalization(lanDict_, prefs.value(0));
}

void OTComponentManager::initCheckUpdateFirstTime() {
  if (platform::UserDefaults::standard().stringForKey(KUDKeyFirstOpenFlag) != QLatin1String("true")) {
    // 604800 seconds are 7 * 86400, one week. The preference is applied afterwards and may replace
    // both settings.
    updaterCtl_->setAutomaticallyChecksForUpdates(true);
    updaterCtl_->setUpdateCheckInterval(604800);
  }
}

bool OTComponentManager::disableCheckUpdateModule() const {
  const QVariant value =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("DisableUpdate"));
  // A missing "DisableUpdate" entry counts as disabled: scheduled checks need the entry to be
  // present and false.
  return !value.isValid() || value.toBool();
}

void OTComponentManager::initCheckUpdate() {
  initCheckUpdateFirstTime();
  // Tested after the first-time setup, so that a disabled module also switches off what that setup
  // turned on.
  if (disableCheckUpdateModule()) {
    updaterCtl_->setAutomaticallyChecksForUpdates(false);
    return;
  }
  switch (platform::UserDefaults::standard().integerForKey(KUDKeyGeneralCheckForUpdata)) {
    case KeyCheckUpdateModeNever:
      updaterCtl_->setAutomaticallyChecksForUpdates(false);
      break;
    case KeyCheckUpdateModeEveryDay:
      updaterCtl_->setAutomaticallyChecksForUpdates(true);
      updaterCtl_->setUpdateCheckInterval(86400);
      break;
    case KeyCheckUpdateModeEveryWeek:
      updaterCtl_->setAutomaticallyChecksForUpdates(true);
      updaterCtl_->setUpdateCheckInterval(604800);
      break;
    case KeyCheckUpdateModeEveryMonth:
      updaterCtl_->setAutomaticallyChecksForUpdates(true);
      updaterCtl_->setUpdateCheckInterval(2592000);
      break;
    // Takes a value outside the four modes, such as the -1 Preferences stores when no mode is
    // chosen. Checks are on, and the interval stays as it was.
    default:
      updaterCtl_->setAutomaticallyChecksForUpdates(true);
      break;
  }
}

void OTComponentManager::checkForUpdates() {
  autoSaveUpdateReserveHelp();
  updaterCtl_->checkForUpdates();
}

void OTComponentManager::autoSaveUpdateReserveHelp() {
  // The reservation is a side task: its failure is logged, and the check or relaunch that asked
  // for it goes on.
  try {
    Didadadid::share().autoSaveUpdateReserve();
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("autoSaveUpdateReserve exception:%1").arg(QString::fromUtf8(e.what())));
  }
}

void OTComponentManager::updaterWillRelaunchApplication(platform::Updater*) { autoSaveUpdateReserveHelp(); }

void OTComponentManager::updaterDidFinishUpdateCheck(platform::Updater*, const platform::UpdateCheckResult& result) {
  using Status = platform::UpdateCheckResult::Status;
  // A scheduled check that finds nothing new, or fails, stays silent.
  if (!result.userInitiated && result.status != Status::UpdateAvailable) return;
  const QString name = CommonFunUI::bundleDisplayName();
  const QString mine =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
  QMessageBox::Icon icon = QMessageBox::Information;
  QString text;
  switch (result.status) {
    case Status::UpdateAvailable:
      text = platform::LocalizedString(QStringLiteral("A new version of %1 is available: %2. You have %3."))
                 .arg(name, result.displayVersion, mine);
      break;
    case Status::UpToDate:
      text = platform::LocalizedString(QStringLiteral("%1 %2 is the newest version.")).arg(name, mine);
      break;
    case Status::Failed:
      icon = QMessageBox::Warning;
      text = platform::LocalizedString(QStringLiteral("The check for updates failed: %1")).arg(result.error);
      break;
  }
  // At most one result window is kept: an older one is closed before the new one is made.
  if (updateMessage_) updateMessage_->close();
  auto* box = new QMessageBox(icon, platform::LocalizedString(QStringLiteral("Software Update")), text,
                              QMessageBox::NoButton, applicationMainWindow());
  // Closing deletes the box, and the QPointer updateMessage_ then reads as null.
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (result.status == Status::UpdateAvailable && result.pageUrl.isValid()) {
    QPushButton* open =
        box->addButton(platform::LocalizedString(QStringLiteral("Open Download Page")), QMessageBox::AcceptRole);
    box->addButton(platform::LocalizedString(QStringLiteral("Later")), QMessageBox::RejectRole);
    // The click comes after this method has returned, so the button holds its own copy of the
    // address.
    const QUrl page = result.pageUrl;
    QObject::connect(open, &QPushButton::clicked, box, [page] { platform::Workspace::openURL(page); });
  } else {
    box->addButton(QMessageBox::Ok);
  }
  updateMessage_ = box;
  // open() returns at once, so the updater's callback is not held up until the user answers.
  box->open();
}

bool OTComponentManager::startHelper() {
  OVHPHelper& helper = OVHPHelper::share();
  // The delegate and the receiver are ready before the helper starts, so its first events find a
  // listener.
  helper.setEventDelegate(this);
  helper.startEventReceiver();
  return helper.startHelper();
}

void OTComponentManager::stopHelper() {
  OVHPHelper& helper = OVHPHelper::share();
  // Reverse order of startHelper(): the delegate is cleared last, when no more events are being
  // received.
  helper.stopHelper();
  helper.stopEventReceiver();
  helper.setEventDelegate(nullptr);
}

std::optional<QString> OTComponentManager::helperEvent(const QString& className,
                                                       const QString& selector,
                                                       const QStringList& args,
                                                       const QString& sender) {
  IM_Logger::share().info(QStringLiteral("helper event %1 %2 (%3)%4")
                              .arg(className, selector, args.join(QStringLiteral(", ")),
                                   sender.isNull() ? QStringLiteral(" from an unknown sender")
                                                   : QString()));
  // No event gets an answer from here; logging is the whole handling.
  return std::nullopt;
}

bool OTComponentManager::openSupportURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("SupportURL")); }
bool OTComponentManager::openCustomerServiceURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("CustomerServiceURL")); }
bool OTComponentManager::openHomePageURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("HomePageURL")); }
bool OTComponentManager::openHelpOnlineURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("HelpOnlineURL")); }
bool OTComponentManager::openProductPageURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("ProductPageURL")); }
bool OTComponentManager::openSurveyURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("SurveyURL")); }
bool OTComponentManager::openNewFeatureRequestURL() { return CommonFunUI::openMainBundleURLForKey(QStringLiteral("NewFeatureRequestURL")); }

QString OTComponentManager::supportUrl() const {
  return platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("SupportURL")).toString();
}
