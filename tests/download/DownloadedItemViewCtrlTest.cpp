/*
 * Exercises one row of the downloads list on real widgets and real files in a directory made for
 * each test. The fixture ties a record to a node, and makeRow builds a row over that node with a
 * recording delegate. Tests change the record or the file and then ask the row to display again,
 * because their checks read the result of that new display. Clicks and key presses travel the
 * other way, through the row to the delegate, which logs them in order. A last test checks the
 * file name rules without any widget.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "BackgroundView.h"
#include "DownloadNode.h"
#include "DownloadedActionViewCtrl.h"
#include "DownloadedFileName.h"
#include "DownloadedItemViewCtrl.h"
#include "DownloadedItemViewCtrlDelegate.h"
#include "GolobFun.h"
#include "MGHoverButton.h"
#include "MTImageView.h"
#include "NotificationCenter.h"
#include "OVHoverButton.h"
#include "TestSupport.h"

namespace {

// Turns every delegate call into one string, the action followed by the record's file name, so a
// test can compare a whole sequence at once. A click on pause for the fixture's record gives
// "pause:Holiday Trip".
class RowLog : public DownloadedItemViewCtrlDelegate {
 public:
  void taskItemWillPause(const DownloadNodePtr& n) override { calls << "pause" + name(n); }
  void taskItemWillResume(const DownloadNodePtr& n) override { calls << "resume" + name(n); }
  void playWillStart(const DownloadNodePtr& n) override { calls << "play" + name(n); }
  void downloadedItemWillDelete(const DownloadNodePtr& n) override { calls << "delete" + name(n); }
  void downloadedItemAddToConverter(const DownloadNodePtr& n) override {
    calls << "convert" + name(n);
  }
  void downloadedItemAddToTransfer(const DownloadNodePtr& n) override {
    calls << "transfer" + name(n);
  }
  // The name comes from the record and the typed text follows it. The old name therefore stays in
  // the entry as long as nobody has renamed the record.
  void changeDidEnd(const DownloadNodePtr& n, const QString& text) override {
    calls << "rename" + name(n) + " " + text;
  }
  // A null node, or a node without a record such as a playlist header, gives ":none" instead of a
  // null dereference.
  static QString name(const DownloadNodePtr& n) {
    return n && n->downloadItem() ? QLatin1Char(':') + n->downloadItem()->fileName()
                                  : QStringLiteral(":none");
  }
  QStringList calls;
};

class DownloadedItemViewCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = testsupport::homeDir() + QStringLiteral("/rows/") +
          QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run left behind, so a thumbnail or video from then cannot affect the
    // checks.
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    item = DownloadedItem::create();
    item->setFilePath(dir + QStringLiteral("/Holiday Trip.mp4"));
    // The content is plain text, not playable media. What matters is that the file exists, since
    // the row offers different buttons once it is gone.
    testsupport::writeFile(item->filePath(), "video");
    item->setPageURL(QStringLiteral("https://video.example/watch?v=1"));
    item->setTime(75.0);
    item->setVideoSize(5000000);
    item->setResolution(720);
    node = DownloadNode::initWithData(item);
  }

  // Builds a shown row at its real height, already filled from the record. Later changes to the
  // record need another displayViewCtroller call before a test checks them.
  std::shared_ptr<DownloadedItemViewCtrl> makeRow(
      unsigned type = DownloadedItemViewCtrl::kDisplayDownloaded) {
    auto row = DownloadedItemViewCtrl::initWithDownloadNode(node);
    // Links the node back to its row, so the two refer to each other. A test that wants the row
    // gone has to clear this link as well as its own pointer.
    node->setDownloadViewCtrl(row);
    row->setDelegate(&log);
    row->setDisplayType(type);
    row->view()->resize(900, DownloadedItemViewCtrl::kRowHeight);
    // Qt reports a child as visible only when all its ancestors are shown, so without this every
    // isVisible check expecting true would fail.
    row->view()->show();
    row->displayViewCtroller(item);
    return row;
  }

  QString dir;
  DownloadedItemPtr item;
  DownloadNodePtr node;
  RowLog log;
};

TEST_F(DownloadedItemViewCtrlTest, ShowsTheRecordsValuesAndThumbnail) {
  QImage red(64, 36, QImage::Format_RGB32);
  red.fill(QColor(220, 20, 20));
  ASSERT_TRUE(red.save(dir + QStringLiteral("/thumb.png")));
  item->setThumbnailPath(dir + QStringLiteral("/thumb.png"));
  const auto row = makeRow();

  EXPECT_EQ(row->getTitleTxtField()->text(), QStringLiteral("Holiday Trip"));
  EXPECT_EQ(row->timeLabel()->text(), item->timeString());
  // The line above compares the label with the record's own text, which would also pass if both
  // were empty. This rules that out.
  EXPECT_FALSE(row->timeLabel()->text().isEmpty());
  EXPECT_EQ(row->sizeLabel()->text(), GolobFun::convertSizeToString(5000000));
  EXPECT_EQ(row->typeLabel()->text(), QStringLiteral("MP4"));
  EXPECT_EQ(row->resolutionLabel()->text(), QStringLiteral("720p"));
  EXPECT_TRUE(row->resolutionLabel()->isVisible());
  EXPECT_EQ(row->shownView(), row->informationView());
  EXPECT_TRUE(row->showInFinderButton()->isVisible());
  EXPECT_EQ(row->sourceIconSliceName(), QStringLiteral("Slice-picture-1055_"));
  EXPECT_FALSE(row->usesDefaultThumbnail());
  const QImage painted = row->thumbnailView()->grab().toImage();
  const QColor centre = painted.pixelColor(painted.width() / 2, painted.height() / 2);
  // The bounds are loose around the source colour of 220, 20, 20, so scaling or smoothing of the
  // picture does not fail the test.
  EXPECT_GT(centre.red(), 150);
  EXPECT_LT(centre.green(), 90);

  // A resolution of 0 must hide both the label and its icon, not show "0p".
  item->setResolution(0);
  row->displayViewCtroller(item);
  EXPECT_FALSE(row->resolutionLabel()->isVisible());
  EXPECT_FALSE(row->resolutionIcon()->isVisible());
}

// A row handed to a table that is not laid out yet is sized twice (first to
// the cell's initial size, then to its row). A picture that arrives in
// between must still show inside the row once it has its final height.
TEST_F(DownloadedItemViewCtrlTest, AThumbnailSetWhileTheRowIsTallStaysInsideTheRow) {
  QImage red(64, 36, QImage::Format_RGB32);
  red.fill(QColor(220, 20, 20));
  ASSERT_TRUE(red.save(dir + QStringLiteral("/thumb.png")));
  const auto row = makeRow(DownloadedItemViewCtrl::kDisplayConverted);
  EXPECT_TRUE(row->usesDefaultThumbnail());
  // Taken at the final row height before any resizing, as the reference that the thumbnail must
  // return to.
  const QRect placed = row->thumbnailView()->geometry();

  row->view()->resize(640, 480);
  item->setThumbnailPath(dir + QStringLiteral("/thumb.png"));
  row->displayViewCtroller(item);
  row->view()->resize(900, DownloadedItemViewCtrl::kRowHeight);

  EXPECT_FALSE(row->usesDefaultThumbnail());
  EXPECT_EQ(row->thumbnailView()->geometry(), placed);
  EXPECT_TRUE(row->view()->rect().contains(row->thumbnailView()->geometry()));
  // The row shows the picture there (away from the play button in its middle).
  const QImage painted = row->view()->grab().toImage();
  const QColor inside = painted.pixelColor(placed.topLeft() + QPoint(12, 12));
  EXPECT_GT(inside.red(), 150);
  EXPECT_LT(inside.green(), 90);
}

TEST_F(DownloadedItemViewCtrlTest, AMissingFileOffersOnlyDelete) {
  DownloadedActionViewCtrl strip;
  auto row = makeRow();
  row->addActionView(&strip);
  // Establishes that the button is visible while the file exists, so its absence further down is
  // due to the removal.
  EXPECT_TRUE(strip.converterButton()->isVisible());

  QFile::remove(item->filePath());
  row->displayViewCtroller(item);
  EXPECT_EQ(row->sourceIconSliceName(), QStringLiteral("Slice-picture-1057_"));
  EXPECT_FALSE(row->showInFinderButton()->isVisible());
  EXPECT_FALSE(row->startButton()->isVisible());
  EXPECT_TRUE(strip.deleteButton()->isVisible());
  EXPECT_FALSE(strip.converterButton()->isVisible());
  EXPECT_FALSE(strip.transferButton()->isVisible());

  // A page address shorter than 6 characters counts as a local file here,
  // not in the converted list.
  item->setPageURL(QStringLiteral("file"));
  // "file" has 4 characters, below the limit of 6, so the icon changes from 1057 to 1065 even
  // though the file is still missing. The converted list below goes back to 1057 for the same
  // record.
  row->displayViewCtroller(item);
  EXPECT_EQ(row->sourceIconSliceName(), QStringLiteral("Slice-picture-1065_"));
  row->setDisplayType(DownloadedItemViewCtrl::kDisplayConverted);
  row->displayViewCtroller(item);
  EXPECT_EQ(row->sourceIconSliceName(), QStringLiteral("Slice-picture-1057_"));

  // The row hands the shared strip back when it goes.
  node->setDownloadViewCtrl(nullptr);
  // A Qt parent deletes its children, and the strip lives on the stack. The row must therefore
  // detach it before its view is destroyed, which the null parent confirms.
  row.reset();
  EXPECT_EQ(strip.parentWidget(), nullptr);
}

TEST_F(DownloadedItemViewCtrlTest, ConversionProgressAndPauseResume) {
  const auto row = makeRow();
  item->setTaskStatus(DownloadedItem::kTaskWaiting);
  row->displayViewCtroller(item);
  EXPECT_EQ(row->shownView(), row->conversionView());
  EXPECT_FALSE(row->showPlayButton());
  EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("Waiting for convert..."));
  EXPECT_EQ(row->percentLabel()->text(), QStringLiteral("0%"));

  item->setTaskStatus(DownloadedItem::kTaskConverting);
  // The percentage and the first state text reach their labels as set, but the second state text
  // "x" must leave the second label empty.
  item->setPercent(37);
  item->setTaskStateStr(QStringLiteral("2 seconds remaining"));
  item->setTask2StateStr(QStringLiteral("x"));
  row->displayViewCtroller(item);
  row->taskProgressChanged(item);
  EXPECT_EQ(row->percentLabel()->text(), QStringLiteral("37%"));
  EXPECT_EQ(row->statusLabel()->text(), QStringLiteral("2 seconds remaining"));
  EXPECT_EQ(row->secondStatusLabel()->text(), QString());

  // Shown explicitly so that the click lands on a visible button.
  row->pauseButton()->show();
  QTest::mouseClick(row->pauseButton(), Qt::LeftButton);
  // The first click reports a pause and flips the button to its resume state with the 769 to 772
  // skin. The second reports a resume and restores 761 to 764. The delegate only records, so the
  // flip is the row's own doing.
  EXPECT_FALSE(row->pauseButtonPauses());
  EXPECT_EQ(row->pauseButtonSkin(),
            QStringLiteral("mainform-769,mainform-770,mainform-771,mainform-772"));
  QTest::mouseClick(row->pauseButton(), Qt::LeftButton);
  EXPECT_TRUE(row->pauseButtonPauses());
  EXPECT_EQ(row->pauseButtonSkin(),
            QStringLiteral("mainform-761,mainform-762,mainform-763,mainform-764"));
  EXPECT_EQ(log.calls, (QStringList{QStringLiteral("pause:Holiday Trip"),
                                    QStringLiteral("resume:Holiday Trip")}));

  item->setTaskStatus(DownloadedItem::kTaskConverted);
  row->displayViewCtroller(item);
  EXPECT_EQ(row->shownView(), row->informationView());
  // The result label depends on the list as well as the status. A converted record shows none in
  // the downloaded list, and the same record shows it after the switch to the converted list.
  EXPECT_FALSE(row->resultLabel()->isVisible());
  row->setDisplayType(DownloadedItemViewCtrl::kDisplayConverted);
  row->displayViewCtroller(item);
  EXPECT_TRUE(row->resultLabel()->isVisible());
  EXPECT_EQ(row->resultLabel()->palette().color(QPalette::WindowText),
            DownloadedItemViewCtrl::successColor());
}

TEST_F(DownloadedItemViewCtrlTest, ClicksAndTitleEditingReachTheDelegate) {
  DownloadedActionViewCtrl strip;
  const auto row = makeRow();
  row->addActionView(&strip);
  QTest::mouseClick(row->playButton(), Qt::LeftButton);
  // The strip is given no node by the test, yet the log names the record, so its clicks pass
  // through the row that currently holds it.
  QTest::mouseClick(strip.deleteButton(), Qt::LeftButton);
  QTest::mouseClick(strip.converterButton(), Qt::LeftButton);
  QTest::mouseClick(strip.transferButton(), Qt::LeftButton);

  // The list opens the title for editing; the row reports what was typed.
  QLineEdit* title = row->getTitleTxtField();
  title->setReadOnly(false);
  title->setFocus();
  // Selecting everything makes the typed text replace the old title instead of being inserted into
  // it.
  title->selectAll();
  QTest::keyClicks(title, QStringLiteral("Beach Day"));
  EXPECT_TRUE(row->isEditingTitle());
  EXPECT_FALSE(row->showInFinderButton()->isVisible());
  // Return ends the edit: the field becomes read-only again, the Finder button comes back and the
  // delegate receives the text.
  QTest::keyClick(title, Qt::Key_Return);
  EXPECT_FALSE(row->isEditingTitle());
  EXPECT_TRUE(title->isReadOnly());
  EXPECT_TRUE(row->showInFinderButton()->isVisible());
  EXPECT_EQ(
      log.calls,
      (QStringList{QStringLiteral("play:Holiday Trip"), QStringLiteral("delete:Holiday Trip"),
                   QStringLiteral("convert:Holiday Trip"), QStringLiteral("transfer:Holiday Trip"),
                   QStringLiteral("rename:Holiday Trip Beach Day")}));
  // The row itself renamed nothing.
  EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/Holiday Trip.mp4")));
}

TEST_F(DownloadedItemViewCtrlTest, PlaylistHeaderCollapsesAndExpands) {
  // The header node has no record of its own, only a playlist name and an identifier. The row
  // under test belongs to the fixture's node, which is marked as the playlist node and added as
  // the first child.
  const auto playlist =
      DownloadNode::initWithData(nullptr, QStringLiteral("Trip"), QStringLiteral("PL"));
  item->setPlaylistName(QStringLiteral("Trip"));
  node->setPlaylistName(QStringLiteral("Trip"));
  node->setIsPlaylistNode(true);
  playlist->addChildrenNode(node);
  // Two more children join the fixture's node, which makes the 3 expected in the count label. Only
  // these two go into displayNodeArray.
  for (int i = 2; i <= 3; ++i) {
    auto child = DownloadedItem::create();
    child->setFilePath(dir + QStringLiteral("/part%1.mp4").arg(i));
    child->setPlaylistIndex(i);
    auto childNode =
        DownloadNode::initWithData(child, QStringLiteral("Trip"), QStringLiteral("PL"));
    playlist->addChildrenNode(childNode);
    playlist->displayNodeArray().push_back(childNode);
  }
  int refreshes = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      this, QStringLiteral("RefreshDownlodedDisplayData"),
      [&](const platform::Notification&) { ++refreshes; });

  const auto row = makeRow();
  row->displayWithPlaylistNode();
  EXPECT_TRUE(row->playlistBox()->isVisible());
  EXPECT_FALSE(row->getTitleTxtField()->isVisible());
  EXPECT_EQ(row->playlistCountLabel()->text(), QStringLiteral("3"));
  EXPECT_EQ(row->thumbnailView()->geometry(), QRect(28, 5, 126, 70));

  // The click flips the playlist's extended state and posts one refresh notification. The test
  // then redisplays the row itself to see the expanded layout.
  row->clickDisclosure();
  EXPECT_TRUE(playlist->isExtend());
  EXPECT_EQ(refreshes, 1);
  row->displayWithPlaylistNode();
  EXPECT_TRUE(row->getTitleTxtField()->isVisible());
  // The expanded thumbnail is smaller but keeps its right edge, 28 + 126 and 44 + 110 both being
  // 154, and its vertical middle at 40.
  EXPECT_EQ(row->thumbnailView()->geometry(), QRect(44, 10, 110, 60));

  row->displayViewNormalNode();
  EXPECT_FALSE(row->playlistBox()->isVisible());
  // The observer captures a local counter by reference, so it must be removed before this function
  // returns or a later post would write to a dead variable.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST(DownloadedFileName, RefusesIllegalNames) {
  struct Case {
    QString name;
    bool ok;
  };
  const Case cases[] = {{QString(), false},
                        {QStringLiteral("   "), false},
                        {QString(QLatin1String("")), false},
                        {QStringLiteral("Holiday 2026"), true},
                        {QStringLiteral("naïve café"), true}};
  for (const Case& c : cases) EXPECT_EQ(isRightFileName(c.name), c.ok) << c.name.toStdString();
  // Each forbidden character sits between two legal letters, as in "a*b", so it alone decides the
  // refusal.
  for (const QChar bad : QStringLiteral("*|:\"<>?\\/"))
    EXPECT_FALSE(isRightFileName(QStringLiteral("a") + bad + QStringLiteral("b")))
        << QString(bad).toStdString();
  // Names over the limit are cut, 250 characters to 200, while shorter ones come back unchanged.
  EXPECT_EQ(rightFileNameLength(QString(250, QLatin1Char('x'))).size(), 200);
  EXPECT_EQ(rightFileNameLength(QStringLiteral("short")), QStringLiteral("short"));
}

}  // namespace
