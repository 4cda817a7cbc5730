#pragma once
// Binds the application to its service components: the updater (its
// schedule follows the "GeneralCheckForUpdata" preference), the background
// helper's client and the update reservation; opens the maker's web pages.

#include "OVHPHelperEventDelegate.h"
#include "Updater.h"

#include <QHash>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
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

class OTComponentManager : public platform::UpdaterDelegate, public OVHPHelperEventDelegate {
 public:
  static OTComponentManager& share();

  OTComponentManagerDelegate* delegate() const { return delegate_; }
  void setDelegate(OTComponentManagerDelegate* delegate) { delegate_ = delegate; }

  platform::Updater& updater() { return *updaterCtl_; }

  void initLanguageInfo();
  // The code of the first preferred localisation; "en_us" for one the table
  // does not list. Localisation names compare without regard to case or to
  // "-" and "_", and "zh-Hant" names the Traditional Chinese localisation.
  QString getCurrentLanguageName() const;
  static QString languageNameForLocalization(const QHash<QString, QString>& table, const QString& localization);

  void initCheckUpdateFirstTime();
  void initCheckUpdate();
  bool disableCheckUpdateModule() const;

  void checkForUpdates();
  void openCheckUpdates() { checkForUpdates(); }
  void autoSaveUpdateReserveHelp();

  // Listens for the helper's events, then starts the helper; at quit the
  // helper hears that the application ends.
  bool startHelper();
  void stopHelper();
  // The helper's events: logged.
  std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                     const QStringList& args, const QString& sender) override;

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
  // Tells the user what a check found: every result of a check the user
  // asked for, and a new version found by the schedule.
  void updaterDidFinishUpdateCheck(platform::Updater* updater, const platform::UpdateCheckResult& result) override;
  // The window showing the last result while it is open.
  QMessageBox* updateCheckMessageBox() const { return updateMessage_; }

  ~OTComponentManager() override;

 private:
  OTComponentManager();

  std::unique_ptr<platform::Updater> updaterCtl_;
  OTComponentManagerDelegate* delegate_ = nullptr;
  QHash<QString, QString> lanDict_;
  quint64 modeObserver_ = 0;
  QPointer<QMessageBox> updateMessage_;
};
