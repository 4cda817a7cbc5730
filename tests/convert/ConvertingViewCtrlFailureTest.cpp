// A row whose conversion fails tells the user why, in the engine's words,
// on the row itself: its status shows the reason when the pointer rests on it.
#include <QTest>
#include <QToolTip>

#include "ConverterTableView.h"
#include "ConvertingViewCtrlRunFixture.h"
#include "MediaItemInfoBox.h"
#include "MediaItemView.h"

using namespace runtest;

namespace {

class ConvertingViewCtrlFailureTest : public RunFixture {
 protected:
  // What the row's status shows under a resting pointer ("" for nothing).
  QString statusToolTip(int index) {
    QWidget* view = list->view();
    view->resize(1000, 400);
    view->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view));
    MediaItemView* rowView = list->tableView()->viewOfRow(index);
    if (!rowView) return QString();
    hideToolTip();
    QTest::mouseMove(rowView, rowView->statusFrame().center());
    testsupport::waitFor([] { return QToolTip::isVisible(); }, 3000);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    hideToolTip();
    // Elsewhere on the row (its source values) nothing shows.
    QWidget* source = rowView->originalBox();
    QTest::mouseMove(rowView, source->mapTo(rowView, source->rect().center()));
    testsupport::waitFor([] { return QToolTip::isVisible(); }, 1500);
    EXPECT_FALSE(QToolTip::isVisible()) << "a tool tip away from the status";
    hideToolTip();
    return text;
  }
  static void hideToolTip() {
    QToolTip::hideText();
    testsupport::waitFor([] { return !QToolTip::isVisible(); }, 3000);
  }
};

TEST_F(ConvertingViewCtrlFailureTest, AFailedRowShowsTheEnginesReasonOnItsStatus) {
  struct Case {
    const char* what;
    // Readies the output folder; false: the case cannot be made here.
    std::function<bool(const QString& folder)> prepare;
    // Breaks the run once the row converts.
    std::function<void(const QString& folder)> whileConverting;
    const char* reasonStart;  // "" for any reason
  };
  const Case cases[] = {
      {"the output folder vanishes", [](const QString& folder) { return QDir().mkpath(folder); },
       [](const QString& folder) { QDir(folder).removeRecursively(); }, ""},
      {"the disk is full",
       [](const QString& folder) {
         QDir().mkpath(folder);
         return convtest::mountTmpfs(folder, QStringLiteral("size=1m"));
       },
       [](const QString&) {}, "Not enough space on the disk for the output file in"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = testsupport::homeDir() + QStringLiteral("/failing-%1").arg(n++);
    if (!c.prepare(folder)) {
      std::fprintf(stderr, "note: %s cannot be made here (no tmpfs mount); not checked\n", c.what);
      continue;
    }
    struct Unmount {
      QString dir;
      ~Unmount() { convtest::unmount(dir); }
    } unmount{folder};
    platform::UserDefaults::standard().setString(folder, KUDKeyConvertedPath);
    list->deleteAllItem();
    addItems({itemFor(copyInto(convtest::longFixture(), testsupport::homeDir() + "/src",
                               QStringLiteral("clip%1.mp4").arg(n)),
                      convtest::mp4Target(640, 360), kFormatMp4)});
    // Queued without the space check, as a row's own start after the disk filled.
    ASSERT_TRUE(list->addConvertTaskWithItem(row(0), false));
    list->taskManager()->start();
    const IM_ConvertTaskPtr task = row(0)->converterItem();
    ASSERT_TRUE(task);
    ASSERT_TRUE(testsupport::waitFor([&] { return task->isActive() || task->isStop(); }, 20000));
    c.whileConverting(folder);
    ASSERT_TRUE(testsupport::waitFor([&] { return task->isStop(); }, 120000));
    // The task's state is set at once; the row hears of the end on a later
    // turn of the event loop.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return row(0)->converterStatus() != MediaItemViewCtr::kStatusConverting; }, 5000));
    ASSERT_EQ(row(0)->converterStatus(), MediaItemViewCtr::kStatusFailed);
    const QString reason = task->lastErrorString();
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_TRUE(reason.startsWith(QLatin1String(c.reasonStart))) << qPrintable(reason);
    EXPECT_EQ(row(0)->viewState().statusText, QStringLiteral("Failed"));
    EXPECT_EQ(statusToolTip(0).toStdString(), reason.toStdString());

    // Queued again, the row no longer shows the old reason.
    row(0)->setConverterStatus(MediaItemViewCtr::kStatusWaiting);
    EXPECT_EQ(statusToolTip(0).toStdString(), "");
    row(0)->setConverterStatus(MediaItemViewCtr::kStatusCanceled);
  }
}

}  // namespace
