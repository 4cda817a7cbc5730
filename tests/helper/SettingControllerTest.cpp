// The helper's settings window: changes wait for Apply; Cancel, Escape and
// the close button leave the defaults as they were.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "SettingController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

namespace {

using testsupport::waitFor;

QMap<QString, bool> storedSettings() {
  QMap<QString, bool> values;
  for (const QString& key : SettingController::settingKeys())
    values.insert(key, platform::UserDefaults::standard().boolForKey(key));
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

TEST(SettingControllerTest, OffersTheFourHelperSettings) {
  EXPECT_EQ(SettingController::settingKeys(),
            (QStringList{"OVHPShowTips", "OVHPParticipatePlan", "OVHPInForntOfWindows",
                         "OVHPAutoRunHelper"}));
  platform::UserDefaults::standard().setBool(true, QStringLiteral("OVHPParticipatePlan"));
  SettingController settings;
  for (const QString& key : SettingController::settingKeys()) {
    ASSERT_NE(settings.checkBox(key), nullptr) << qPrintable(key);
    EXPECT_EQ(settings.checkBox(key)->isChecked(), key == QStringLiteral("OVHPParticipatePlan"))
        << qPrintable(key);
  }
}

TEST(SettingControllerTest, ApplyWritesTheChangesAndMarksThemDirty) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("OVHPShowTips"));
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
}

TEST(SettingControllerTest, CancelLeavesTheDefaultsAsTheyWere) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool(true, QStringLiteral("OVHPInForntOfWindows"));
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
