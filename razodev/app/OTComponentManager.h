#pragma once
// Binds the application to its service components: the updater (its
// schedule follows the "GeneralCheckForUpdata" preference), the background
// helper's client and the update reservation; opens the maker's web pages.

#include "Updater.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class OTComponentManagerDelegate {
 public:
  virtual ~OTComponentManagerDelegate() = default;
};

// Update-check modes of "GeneralCheckForUpdata".
enum {
  KeyCheckUpdateModeNever = 1,
  KeyCheckUpdateModeEveryDay = 2,
  KeyCheckUpdateModeEveryWeek = 3,
  KeyCheckUpdateModeEveryMonth = 4,
};

class OTComponentManager : public platform::UpdaterDelegate {
 public:
  static OTComponentManager& share();

  OTComponentManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(OTComponentManagerDelegate* delegate) { delegate_ = delegate; }

  platform::Updater& updater() { return *updaterCtl_; }

  void initLanguageInfo();
  QString getCurrentLanguageName() const;

  void initCheckUpdateFirstTime();
  void initCheckUpdate();
  bool disableCheckUpdateModule() const;

  void checkForUpdates();
  void openCheckUpdates() { checkForUpdates(); }
  void autoSaveUpdateReserveHelp();

  bool startHelper();
  void stopHelper();

  bool openSupportURL();
  bool openCustomerServiceURL();
  bool openHomePageURL();
  bool openHelpOnlineURL();
  bool openProductPageURL();
  bool openSurveyURL();
  bool openNewFeatureRequestURL();
  QString supportUrl() const;

  // Updater delegate.
  void updaterWillRelaunchApplication(platform::Updater* updater) override;

  ~OTComponentManager() override;

 private:
  OTComponentManager();

  std::unique_ptr<platform::Updater> updaterCtl_;
  OTComponentManagerDelegate* delegate_ = nullptr;
  QHash<QString, QString> lanDict_;
  quint64 modeObserver_ = 0;
};
