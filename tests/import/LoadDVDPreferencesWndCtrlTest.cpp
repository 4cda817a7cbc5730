// The load-DVD question on its own: what it opens with, what "Load" stores.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "LoadDVDPreferencesWndCtrl.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

TEST(LoadDVDPreferencesWndCtrl, OpensWithTheStoredChoiceAndLoadStoresChoiceAndAskAgain) {
  auto& d = platform::UserDefaults::standard();
  QWidget window;
  window.resize(700, 500);
  window.show();
  for (int stored : {0, 1}) {
    d.setInteger(stored, KUDKeyConvertExportContent);
    d.setBool(true, KUDKeyShowLoadDVDPreferencesWindow);
    LoadDVDPreferencesWndCtrl dialog;
    EXPECT_EQ(dialog.mainMoviesButton()->textColor(), QColor(61, 57, 58));
    EXPECT_EQ(dialog.dontShowAgainButton()->textColor(), QColor(52, 49, 58));
    int ended = -1;
    dialog.beginSheet(&window, [&](int code) { ended = code; });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.selectedTag(), stored) << stored;
    EXPECT_EQ(dialog.dontShowAgainButton()->state(), 0);

    // The other choice, and no more asking.
    QTest::mouseClick(stored == 0 ? dialog.allMoviesButton() : dialog.mainMoviesButton(),
                      Qt::LeftButton);
    QTest::mouseClick(dialog.dontShowAgainButton(), Qt::LeftButton);
    QTest::mouseClick(dialog.loadButton(), Qt::LeftButton);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(d.integerForKey(KUDKeyConvertExportContent), 1 - stored);
    EXPECT_FALSE(d.boolForKey(KUDKeyShowLoadDVDPreferencesWindow));
  }
}
