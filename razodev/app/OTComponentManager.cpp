#include "OTComponentManager.h"

#include "Bundle.h"
#include "CommonFunUI.h"
#include "Didadadid.h"
#include "IM_Logger.h"
#include "OVHPHelper.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

#include <exception>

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

QString OTComponentManager::getCurrentLanguageName() const {
  const QStringList prefs = platform::Bundle::main().preferredLocalizations();
  return lanDict_.value(prefs.value(0), QStringLiteral("en_us"));
}

void OTComponentManager::initCheckUpdateFirstTime() {
  if (platform::UserDefaults::standard().stringForKey(KUDKeyFirstOpenFlag) != QLatin1String("true")) {
    updaterCtl_->setAutomaticallyChecksForUpdates(true);
    updaterCtl_->setUpdateCheckInterval(604800);
  }
}

bool OTComponentManager::disableCheckUpdateModule() const {
  const QVariant value =
      platform::Bundle::main().objectForInfoDictionaryKey(QStringLiteral("DisableUpdate"));
  return !value.isValid() || value.toBool();
}

void OTComponentManager::initCheckUpdate() {
  initCheckUpdateFirstTime();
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
  try {
    Didadadid::share().autoSaveUpdateReserve();
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("autoSaveUpdateReserve exception:%1").arg(QString::fromUtf8(e.what())));
  }
}

void OTComponentManager::updaterWillRelaunchApplication(platform::Updater*) { autoSaveUpdateReserveHelp(); }

bool OTComponentManager::startHelper() { return OVHPHelper::share().startHelper(); }
void OTComponentManager::stopHelper() { OVHPHelper::share().stopHelper(); }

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
