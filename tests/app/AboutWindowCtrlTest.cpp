/*
 * Drives a real AboutWindowCtrl through its widgets and checks the texts, colours, links, menu
 * item and Escape key. The fixture swaps the opener of platform::Workspace for a recorder, so a
 * clicked link ends up in a list that the test reads back. Tests that need other texts build their
 * own resources first and create the controller after them, because it has to find them when it
 * fills its labels.
 */
#include "AboutWindowCtrl.h"

#include "AppDelegate.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "LocalizedResources.h"
#include "OVUrlLabel.h"
#include "TestSupport.h"
#include "Workspace.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// Reads the colour from the palette, not from drawn pixels, where smoothed glyph edges would blend
// it with the background.
QColor textColor(const QWidget* w) { return w->palette().color(QPalette::WindowText); }

// The point counts image pixels, which match widget coordinates only at a scale factor of 1.
QColor pixelAt(QWidget* w, const QPoint& p) { return w->grab().toImage().pixelColor(p); }

class AboutWindowCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
  }
  // The opener is set for Workspace as a whole, so without this the recorder would outlast the
  // test.
  void TearDown() override { platform::Workspace::setOpener(nullptr); }

  // A click on the link's text.
  static void clickLink(OVUrlLabel* link) {
    // A failed ASSERT leaves only this helper, not the test; the missing address then shows up in
    // the caller's count of opened links.
    ASSERT_FALSE(link->textFrame().isEmpty());
    QTest::mouseClick(link, Qt::LeftButton, {}, link->textFrame().center());
  }

  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
};

TEST_F(AboutWindowCtrlTest, ShowsTheBundlesTextsInTheirLook) {
  AboutWindowCtrl about;
  about.showWindow();
  QWidget* w = about.window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  EXPECT_TRUE(w->isVisible());

  EXPECT_EQ(about.lblWindowTitle()->text(), "About");
  EXPECT_EQ(w->windowTitle(), "About");
  EXPECT_EQ(textColor(about.lblWindowTitle()), QColor(Qt::white));
  EXPECT_EQ(about.lblWindowTitle()->font().pixelSize(), 13);
  EXPECT_EQ(about.displayName()->text(), "Razodev");
  EXPECT_EQ(about.displayName()->font().pixelSize(), 28);
  EXPECT_EQ(about.displayVersion()->text(), "Version: 3.0.0.1");
  EXPECT_EQ(about.companyInfo()->text().toStdString(),
            "Razodev converts, plays, downloads and edits video and audio, and makes DVDs from them.");
  EXPECT_EQ(about.learnMore()->text().toStdString(), "Learn more about Razodev and its other tools on the web:");
  EXPECT_EQ(about.copyright()->text(), QString::fromUtf8("Copyright © 2026 Zadovizo. All rights reserved."));
  for (QLabel* label : {about.displayName(), about.displayVersion(), about.companyInfo(), about.learnMore(),
                        about.copyright()})
    EXPECT_EQ(textColor(label), QColor(52, 49, 58)) << label->text().toStdString();
  // isHidden() reports the widget's own state, while isVisible() would also be false because of a
  // hidden parent.
  EXPECT_TRUE(about.displayBrand()->isHidden());
  EXPECT_TRUE(about.companyLogoImageView()->isHidden());

  const struct {
    OVUrlLabel* link;
    const char* text;
    const char* url;
  } links[] = {
      {about.homePage(), "Homepage", "https://www.zadovizo.example/"},
      {about.productPage(), "Product Overview", "https://www.zadovizo.example/razodev/"},
  };
  for (const auto& l : links) {
    EXPECT_EQ(l.link->text(), l.text);
    EXPECT_EQ(l.link->url(), l.url);
    EXPECT_EQ(textColor(l.link), QColor(255, 113, 0));
    EXPECT_TRUE(l.link->font().underline());
    EXPECT_EQ(l.link->font().pixelSize(), 12);
  }

  // The title strip across the top in blue, the window grey, the icon drawn.
  EXPECT_EQ(about.titleBarView()->backgroundColor(), QColor(9, 141, 255));
  // The property above only holds the colour; the pixel shows that it is painted, near the left
  // edge and away from the title text.
  EXPECT_EQ(pixelAt(w, QPoint(4, 11)), QColor(9, 141, 255));
  // Counted up from the bottom: in a window 300 high this is row 296, where 299 is the last.
  EXPECT_EQ(pixelAt(w, QPoint(4, w->height() - 4)), QColor(221, 221, 221));
  // Must stop here on failure: a null pixmap gives an image without pixels, and the centre read
  // below would be out of range.
  ASSERT_FALSE(about.iconImageView()->pixmap().isNull());
  const QImage icon = about.iconImageView()->pixmap().toImage();
  EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::white));
}

TEST_F(AboutWindowCtrlTest, LinksOpenTheirAddresses) {
  AboutWindowCtrl about;
  about.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about.window()));
  clickLink(about.homePage());
  clickLink(about.productPage());
  const QList<QUrl> opened = opener_->openedUrls();
  // Stops the test before the indexing below when a click was lost; the order of the list is the
  // order of the clicks.
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(opened[0], QUrl("https://www.zadovizo.example/"));
  EXPECT_EQ(opened[1], QUrl("https://www.zadovizo.example/razodev/"));
}

TEST_F(AboutWindowCtrlTest, TextsComeFromTheTableAndTheLocalisedInformationList) {
  testsupport::LocalizedResources resources;
  ASSERT_NO_FATAL_FAILURE(resources.make(
      "fr", {{"fr.lproj/Localizable.strings", "\"x\" = \"x\";\n"},
             {"fr.lproj/AboutWindowCtrl.strings",
              "\"About\" = \"À propos\";\n\"Version:\" = \"Version :\";\n"
              "\"CFBundleCompanyIntroduction\" = \"Présentation\";\n\"Homepage\" = \"Accueil\";\n"
              "\"ProductOverview\" = \"Le produit\";\n"},
             {"fr.lproj/InfoPlist.strings",
              "\"HomePageURL\" = \"https://www.zadovizo.example/fr/\";\n"
              "\"NSHumanReadableCopyright\" = \"Tous droits réservés.\";\n"}}));
  // Never shown in this test: the texts have to be in place without showWindow().
  AboutWindowCtrl about;
  EXPECT_EQ(about.lblWindowTitle()->text(), QString::fromUtf8("À propos"));
  EXPECT_EQ(about.displayVersion()->text(), "Version : 3.0.0.1");
  EXPECT_EQ(about.companyInfo()->text(), QString::fromUtf8("Présentation"));
  EXPECT_EQ(about.homePage()->text(), "Accueil");
  EXPECT_EQ(about.homePage()->url(), "https://www.zadovizo.example/fr/");
  EXPECT_EQ(about.productPage()->text(), "Le produit");
  EXPECT_EQ(about.copyright()->text(), QString::fromUtf8("Tous droits réservés."));
  // No translation of "learnmore": the line stays empty rather than showing the key.
  EXPECT_EQ(about.learnMore()->text(), "");
}

// The title still reads "About" without a table, whereas the other labels stay empty.
TEST_F(AboutWindowCtrlTest, MissingInformationLeavesFieldsEmpty) {
  // An information list with the name only; no table for the window.
  testsupport::LocalizedResources resources;
  ASSERT_NO_FATAL_FAILURE(resources.make(
      "en", {{"Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
              "<key>CFBundleName</key><string>Razodev</string>"
              "<key>CFBundleIdentifier</key><string>com.zadovizo.razodev</string></dict></plist>\n"}}));
  AboutWindowCtrl about;
  about.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(about.window()));
  EXPECT_EQ(about.displayName()->text(), "Razodev");
  EXPECT_EQ(about.lblWindowTitle()->text(), "About");
  // The casts give the list one element type; QLabel and OVUrlLabel pointers together would not
  // deduce.
  for (QLabel* label : {about.displayVersion(), about.companyInfo(), about.learnMore(), about.copyright(),
                        static_cast<QLabel*>(about.homePage()), static_cast<QLabel*>(about.productPage())})
    EXPECT_EQ(label->text(), "") << label->objectName().toStdString();
  // A fixed point, since clickLink() aims at the link's text and there is none. A link without an
  // address must open nothing.
  QTest::mouseClick(about.homePage(), Qt::LeftButton, {}, QPoint(3, 5));
  EXPECT_TRUE(opener_->openedUrls().isEmpty());
}

// The controller is made on the first trigger and then reused, so closing the window must not
// destroy it.
TEST_F(AboutWindowCtrlTest, AboutMenuItemShowsOneKeptWindow) {
  AppDelegate delegate;
  delegate.awakeFromNib();
  ASSERT_NE(delegate.mainMenu(), nullptr);
  QAction* about = nullptr;
  // Searches one level below the menu bar; entries without a submenu are passed over.
  for (QAction* menu : delegate.mainMenu()->actions())
    if (menu->menu())
      for (QAction* item : menu->menu()->actions())
        if (item->text() == "About Razodev") about = item;
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(delegate.aboutWindowCtrl(), nullptr) << "made before its first use";

  about->trigger();
  AboutWindowCtrl* first = delegate.aboutWindowCtrl();
  ASSERT_NE(first, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(first->window()));
  // The window is used again right after closing, so closing may only hide it.
  first->window()->close();
  EXPECT_FALSE(first->window()->isVisible());

  about->trigger();
  EXPECT_EQ(delegate.aboutWindowCtrl(), first);
  EXPECT_TRUE(first->window()->isVisible());
  EXPECT_EQ(first->displayName()->text(), "Razodev");
}

TEST_F(AboutWindowCtrlTest, EscapeClosesTheWindow) {
  AboutWindowCtrl ctrl;
  ctrl.showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(ctrl.window()));
  // Wherever the keyboard is in the window: on a link or on the window.
  for (QWidget* focus : {static_cast<QWidget*>(ctrl.homePage()), ctrl.window()}) {
    // Escape closed the window in the previous round, so each round shows it anew and waits until
    // it is active, as keyboard focus needs an active window.
    ctrl.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(ctrl.window()));
    focus->setFocus();
    // The key goes to whatever really holds the focus; when nothing took it, focusWidget() is null
    // and the window gets the key itself.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : ctrl.window(),
                    Qt::Key_Escape);
    EXPECT_FALSE(ctrl.window()->isVisible()) << focus->metaObject()->className();
  }
  // Shown again from the menu, it works as before.
  ctrl.showWindow();
  EXPECT_TRUE(ctrl.window()->isVisible());
}

}  // namespace
