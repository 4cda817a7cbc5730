// The sheet's progress line while the loader announces its files.

#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "MediaLoaderCtr.h"
#include "NotificationCenter.h"

TEST(ImportSheetProgress, CountLineShowsTheFileUnderWayOfAll) {
  MediaLoaderCtr ctr;
  struct Case {
    int loadedBefore, total;
    const char* line;
  } cases[] = {{0, 1, "Loading files(1/1):"},
               {2, 5, "Loading files(3/5):"},
               {999, 1000, "Loading files(1000/1000):"}};
  for (const Case& c : cases) {
    platform::Notification n;
    n.name = QStringLiteral("mediaLoaderDidStartLoadFile");
    n.userInfo = {{kCurrentFileKey, QStringLiteral("/media/clips/beach day.mp4")},
                  {kLoadedFileCountKey, c.loadedBefore},
                  {kAllLoadFiesCountKey, c.total}};
    ctr.mediaLoaderDidStartLoadFile(n);
    EXPECT_EQ(ctr.lblImportTitle()->text(), QString::fromUtf8(c.line));
    EXPECT_EQ(ctr.lblMediaTitle()->text(), QStringLiteral("beach day.mp4"));
  }
}
