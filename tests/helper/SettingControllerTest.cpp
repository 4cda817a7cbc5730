// The helper's settings window: it offers the switches that act; changes
// wait for Apply, which makes them act at once; Cancel, Escape and the close
// button leave the defaults as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "LoginItems.h"
#include "OVHPDesktopEntry.h"
#include "RegistryTestSupport.h"
#include "SettingController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace {

using testsupport::waitFor;

const QString kAutoRun = QStringLiteral("OVHPAutoRunHelper");

// The helper's own application folder as the main bundle, and an autostart
// folder without entries, for the time of one test.
struct HelperScope {
  HelperScope() {
    QDir(LoginItems::autostartFolder()).removeRecursively();
    bundle.emplace(tmp.path() + QStringLiteral("/Zivezoz Helper"),
                   registrytest::helperInfo(QStringLiteral("1.0.0.1")));
  }
  ~HelperScope() {
    bundle.reset();
    QDir(LoginItems::autostartFolder()).removeRecursively();
  }
  QTemporaryDir tmp;
  std::optional<registrytest::MainBundleScope> bundle;
};

// What the settings are: the stored switches (the programme on until
// chosen), and start at log-in as the autostart folder has it.
QMap<QString, bool> storedSettings() {
  QMap<QString, bool> values;
  for (const QString& key : SettingController::settingKeys()) {
    const QVariant stored = platform::UserDefaults::standard().objectForKey(key);
    values.insert(key, key == kAutoRun ? LoginItems::sharedLoginItems().isAppInLoginItem()
                                       : !stored.isValid() || stored.toBool());
  }
  return values;
}

// Flips every box of the shown window, then ends the run the way given.
void whileShown(SettingController& settings, const std::function<void(QDialog*)>& end) {
  QTimer::singleShot(0, [&settings, end] {
    QDialog* w = settings.window();
    ASSERT_TRUE(waitFor([&] { return w->isVisible(); }));
    for (const QString& key : SettingController::settingKeys()) settings.checkBox(key)->click();
    end(w);
  });
}

TEST(SettingControllerTest, OffersOnlyTheSwitchesThatAct) {
  HelperScope scope;
  // The helper shows no tips and keeps no window in front: no switch for them.
  EXPECT_EQ(SettingController::settingKeys(),
            (QStringList{"OVHPParticipatePlan", "OVHPAutoRunHelper"}));
  platform::UserDefaults::standard().setBool(true, QStringLiteral("OVHPParticipatePlan"));
  SettingController settings;
  for (const QString& key : SettingController::settingKeys()) {
    ASSERT_NE(settings.checkBox(key), nullptr) << qPrintable(key);
    EXPECT_EQ(settings.checkBox(key)->isChecked(), key == QStringLiteral("OVHPParticipatePlan"))
        << qPrintable(key);
  }
  for (const char* key : {"OVHPShowTips", "OVHPInForntOfWindows"})
    EXPECT_EQ(settings.checkBox(QString::fromLatin1(key)), nullptr) << key;
}

TEST(SettingControllerTest, StartAtLogInWritesAndRemovesTheAutostartEntryAtOnce) {
  HelperScope scope;
  const QString entry = LoginItems::entryPathForIdentifier(registrytest::kHelperId);
  SettingController settings;
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(waitFor([&] { return settings.window()->isVisible(); }));
      // The box shows what the autostart folder holds.
      EXPECT_EQ(settings.checkBox(kAutoRun)->isChecked(), !on);
      settings.checkBox(kAutoRun)->click();
      settings.applyButton()->click();
    });
    ASSERT_TRUE(settings.showModle(nullptr));
    EXPECT_EQ(QFileInfo::exists(entry), on);
    EXPECT_EQ(LoginItems::sharedLoginItems().isAppInLoginItem(), on);
    EXPECT_EQ(platform::UserDefaults::standard().boolForKey(kAutoRun), on);
    if (on) {
      const auto written = OVHPDesktopEntry::read(entry);
      ASSERT_TRUE(written.has_value());
      EXPECT_EQ(QFileInfo(written->program()).absolutePath(), LoginItems::mainBundlePath());
    }
  }
}

TEST(SettingControllerTest, ApplyWritesTheChangesAndMarksThemDirty) {
  HelperScope scope;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("OVHPParticipatePlan"));
  defaults.setBool(false, QStringLiteral("OVHPAutoRunHelper"));
  const QMap<QString, bool> before = storedSettings();
  SettingController settings;
  QSignalSpy applied(&settings, &SettingController::settingsApplied);
  whileShown(settings, [&](QDialog*) { settings.applyButton()->click(); });
  EXPECT_TRUE(settings.showModle(nullptr));
  EXPECT_TRUE(settings.dirty());
  EXPECT_EQ(applied.size(), 1);
  EXPECT_FALSE(settings.window()->isVisible());
  for (const QString& key : SettingController::settingKeys())
    EXPECT_EQ(defaults.boolForKey(key), !before.value(key)) << qPrintable(key);
  // On disk too.
  platform::UserDefaults::resetStandardUserDefaults();
  for (const QString& key : SettingController::settingKeys())
    EXPECT_EQ(platform::UserDefaults::standard().boolForKey(key), !before.value(key))
        << qPrintable(key);
  EXPECT_EQ(storedSettings().value(kAutoRun), !before.value(kAutoRun));
}

TEST(SettingControllerTest, CancelLeavesTheDefaultsAsTheyWere) {
  HelperScope scope;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("OVHPParticipatePlan"));
  const QMap<QString, bool> before = storedSettings();
  SettingController settings;
  settings.setDirty(true);
  struct Case {
    const char* how;
    std::function<void(QDialog*)> end;
  };
  const Case cases[] = {
      {"Cancel button", [&](QDialog*) { settings.cancelButton()->click(); }},
      {"Escape key", [](QDialog* w) { QTest::keyClick(w, Qt::Key_Escape); }},
      {"close button", [](QDialog* w) { w->close(); }},
  };
  for (const Case& c : cases) {
    QSignalSpy applied(&settings, &SettingController::settingsApplied);
    whileShown(settings, c.end);
    EXPECT_FALSE(settings.showModle(nullptr)) << c.how;
    EXPECT_FALSE(settings.dirty()) << c.how;
    EXPECT_TRUE(applied.isEmpty()) << c.how;
    EXPECT_EQ(storedSettings(), before) << c.how;
    // The window shows the stored values again.
    for (const QString& key : SettingController::settingKeys())
      EXPECT_EQ(settings.checkBox(key)->isChecked(), before.value(key)) << c.how << qPrintable(key);
  }
}

TEST(SettingControllerTest, ReturnAppliesAndApplyWithoutChangesIsStillDirty) {
  HelperScope scope;
  const QMap<QString, bool> before = storedSettings();
  SettingController settings;
  QTimer::singleShot(0, [&] {
    QDialog* w = settings.window();
    ASSERT_TRUE(waitFor([&] { return w->isVisible(); }));
    QTest::keyClick(w, Qt::Key_Return);
  });
  EXPECT_TRUE(settings.showModle(nullptr));
  EXPECT_TRUE(settings.dirty());
  EXPECT_EQ(storedSettings(), before);
}

TEST(SettingControllerTest, ShowsAsASheetOfItsParentAndLeavesWithoutIt) {
  QWidget parent;
  parent.resize(500, 400);
  parent.show();
  SettingController settings;
  QTimer::singleShot(0, [&] {
    QDialog* w = settings.window();
    ASSERT_TRUE(waitFor([&] { return w->isVisible(); }));
    EXPECT_EQ(w->parentWidget(), &parent);
    EXPECT_EQ(w->windowModality(), Qt::WindowModal);
    settings.cancelButton()->click();
  });
  EXPECT_FALSE(settings.showModle(&parent));
  EXPECT_EQ(settings.window()->parentWidget(), nullptr);
}

}  // namespace
