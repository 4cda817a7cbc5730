/*
 * Exercises the tree of download nodes: children kept in playlist order, updates passed on to a
 * row, and the values shown for finished downloads. A node's data is either a DownloadedItem or an
 * engine task, played here by EngineTask. An item notifies the node registered as its delegate,
 * and the node calls the row it was given, where RecordingRow logs the data and the thread.
 * Updates sent on the main thread arrive at once, while those from a worker wait for the event
 * loop, so tests must let events run before checking them.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "DownloadNode.h"
#include "DownloadNodeDownloadedUI.h"
#include "MainThread.h"
#include "TestSupport.h"
#include "DateTimeZones.h"

namespace {

// Without a path the name follows the index, so itemAt(3) gets /v/part3.mp4; the file name checks
// further down rely on this.
DownloadedItemPtr itemAt(int index, const QString& path = QString()) {
  auto item = DownloadedItem::create();
  item->setPlaylistIndex(index);
  item->setFilePath(path.isEmpty() ? QStringLiteral("/v/part%1.mp4").arg(index) : path);
  return item;
}

// A running download of the engine, as far as the node needs one.
class EngineTask : public DownloadNodeData {
 public:
  explicit EngineTask(int index) : index_(index) {}
  int indexInPlaylist() const override { return index_; }

 private:
  int index_;
};

// Both callbacks append to onMain, so it holds one entry per call in order of arrival, whichever
// kind the call was.
class RecordingRow : public DownloadRowController {
 public:
  void displayViewCtroller(const std::shared_ptr<DownloadNodeData>& data) override {
    shown.push_back(data);
    onMain.push_back(platform::MainThread::isMainThread());
  }
  void taskProgressChanged(const std::shared_ptr<DownloadNodeData>& data) override {
    progress.push_back(data);
    onMain.push_back(platform::MainThread::isMainThread());
  }
  std::vector<std::shared_ptr<DownloadNodeData>> shown, progress;
  std::vector<bool> onMain;
};

// Every child must carry data, since its position is read through downloadData().
std::vector<int> positions(const DownloadNode& parent) {
  std::vector<int> out;
  for (const auto& child : parent.childrenNode())
    out.push_back(child->downloadData()->indexInPlaylist());
  return out;
}

TEST(DownloadNode, ChildrenSortByPlaylistPositionAndKnowTheirParent) {
  // Null data makes a node that has only the playlist's name and ID, which is why downloadData()
  // is empty below.
  const auto playlist =
      DownloadNode::initWithData(nullptr, QStringLiteral("Trip"), QStringLiteral("PL1"));
  EXPECT_EQ(playlist->playlistName(), QStringLiteral("Trip"));
  EXPECT_EQ(playlist->playlistID(), QStringLiteral("PL1"));
  EXPECT_FALSE(playlist->downloadData());

  const auto three = DownloadNode::initWithData(itemAt(3));
  const auto one = DownloadNode::initWithData(itemAt(1));
  const auto two = DownloadNode::initWithData(itemAt(2));
  // Same position as the node before but another file, so the two can be told apart when the order
  // of equals is checked.
  const auto alsoTwo = DownloadNode::initWithData(itemAt(2, QStringLiteral("/v/second-two.mp4")));
  playlist->addChildrenNode(three);
  // A null child is ignored: the list still holds just position 3.
  playlist->addChildrenNode(nullptr);
  EXPECT_EQ(positions(*playlist), (std::vector<int>{3}));
  playlist->addChildrenNode(one);
  playlist->addChildrenNode(two);
  playlist->addChildrenNode(alsoTwo);
  EXPECT_EQ(positions(*playlist), (std::vector<int>{1, 2, 2, 3}));
  // Stable: equal positions keep their order of arrival.
  EXPECT_EQ(playlist->childrenNode()[1], two);
  EXPECT_EQ(playlist->childrenNode()[2], alsoTwo);
  EXPECT_EQ(two->parentNode(), playlist);

  // Two nodes share position 2. Removing one must clear its parent link and leave the other 2 in
  // the list.
  playlist->removeChildrenNode(two);
  EXPECT_EQ(two->parentNode(), nullptr);
  EXPECT_EQ(positions(*playlist), (std::vector<int>{1, 2, 3}));

  // Running downloads sort by the engine's position.
  const auto tasks =
      DownloadNode::initWithData(nullptr, QStringLiteral("Live"), QStringLiteral("PL2"));
  // Arriving as 5, 4, 6 covers an insertion at the front and one at the end.
  for (int i : {5, 4, 6})
    tasks->addChildrenNode(DownloadNode::initWithData(std::make_shared<EngineTask>(i)));
  EXPECT_EQ(positions(*tasks), (std::vector<int>{4, 5, 6}));
  // An engine task is not a finished item, so just one of the two typed accessors returns
  // something.
  EXPECT_EQ(tasks->childrenNode()[0]->downloadItem(), nullptr);
  EXPECT_TRUE(tasks->childrenNode()[0]->mediaDownloadTask());
}

TEST(DownloadNode, ChangesFromAnotherThreadReachTheRowOnTheMainThread) {
  auto item = itemAt(1);
  const auto node = DownloadNode::initWithData(item);
  auto row = std::make_shared<RecordingRow>();
  node->setDownloadViewCtrl(row);
  // The item is given a raw pointer; the node stays alive through the shared pointer above.
  item->addDelegate(node.get());

  // Sent on the main thread, so the row is called before this returns and no event loop has to
  // run.
  item->sendTaskDidChangeState();
  ASSERT_EQ(row->shown.size(), 1u);
  EXPECT_EQ(row->shown[0], item);

  std::thread worker([&] {
    item->sendTaskProgressChanged(40);
    item->sendTaskDidChangeState();
  });
  // After the join both worker calls are complete, so an empty progress list cannot be a matter of
  // timing.
  worker.join();
  // Nothing has run yet: the work waits for the main thread's event loop.
  EXPECT_TRUE(row->progress.empty());
  ASSERT_TRUE(
      testsupport::waitFor([&] { return row->shown.size() == 2 && row->progress.size() == 1; }));
  EXPECT_EQ(row->progress[0], item);
  // One direct call and two queued ones, all three on the main thread.
  EXPECT_EQ(row->onMain, (std::vector<bool>{true, true, true}));
}

TEST(DownloadNode, ANodeGoneBeforeItsQueuedUpdateIsLeftAlone) {
  auto item = itemAt(1);
  auto row = std::make_shared<RecordingRow>();
  {
    const auto node = DownloadNode::initWithData(item);
    node->setDownloadViewCtrl(row);
    item->addDelegate(node.get());
    // The worker leaves an update queued, and the node dies at the closing brace before any event
    // has run. The row outlives it and can show whether the update still came through.
    std::thread([&] { item->sendTaskProgressChanged(10); }).join();
  }
  // The node took itself off the item's observers as it went.
  item->sendTaskDidChangeState();
  QCoreApplication::processEvents();
  // A second round also runs events posted during the first.
  QCoreApplication::processEvents();
  EXPECT_TRUE(row->shown.empty());
  EXPECT_TRUE(row->progress.empty());
}

TEST(DownloadNodeDownloadedUI, HeaderRowsShowPlaylistTotals) {
  const auto playlist =
      DownloadNode::initWithData(nullptr, QStringLiteral("Trip "), QStringLiteral("PL"));
  // A fixed zone keeps the dates independent of the machine's local time.
  const QDateTime base(QDate(2026, 5, 1), QTime(10, 0), kUtcZone);
  std::vector<DownloadNodePtr> nodes;
  const double times[] = {10.7, 20.6, 30.9};
  for (int i = 0; i < 3; ++i) {
    auto item = itemAt(i + 1);
    item->setTime(times[i]);
    item->setVideoSize(1000 * (i + 1));
    // Later items are older: 0, 60 and 120 seconds before the base.
    item->setAddDate(base.addSecs(-60 * i));
    item->setPageURL(QStringLiteral("https://www.video.example/watch?v=%1").arg(i));
    auto node = DownloadNode::initWithData(item, QStringLiteral("Trip "), QStringLiteral("PL"));
    playlist->addChildrenNode(node);
    playlist->displayNodeArray().push_back(node);
    nodes.push_back(node);
  }
  const auto header = nodes[0];
  // The header is the first child, not the parent. It keeps its own item, but the flag makes it
  // show playlist values.
  header->setIsPlaylistNode(true);
  using namespace DownloadNodeDownloadedUI;
  // The playlist name comes before the file's base name; the name given above already ends in a
  // space.
  EXPECT_EQ(fileName(*header), QStringLiteral("Trip part1"));
  EXPECT_EQ(fileName(*nodes[1]), QStringLiteral("part2"));
  // The running sum is cut to whole seconds after each addition.
  EXPECT_EQ(time(*header), 60);
  EXPECT_EQ(time(*nodes[2]), 30);
  EXPECT_EQ(videoSize(*header), 6000);
  // Unlike time and date, the size of an ordinary child is also the playlist total: 1000 + 2000 +
  // 3000.
  EXPECT_EQ(videoSize(*nodes[1]), 6000);
  // The header takes the oldest date, that of the third item.
  EXPECT_EQ(addDate(*header), base.addSecs(-120));
  EXPECT_EQ(addDate(*nodes[1]), base.addSecs(-60));
  EXPECT_EQ(hostURL(*nodes[1]), QStringLiteral("www.video.example"));
  EXPECT_EQ(fileSuffix(*nodes[1]), QStringLiteral("mp4"));

  // With no playlist around it, a node shows its own size and a name without a prefix.
  const auto single = DownloadNode::initWithData(itemAt(0, QStringLiteral("/v/alone.webm")));
  single->downloadItem()->setVideoSize(77);
  EXPECT_EQ(videoSize(*single), 77);
  EXPECT_EQ(fileName(*single), QStringLiteral("alone"));
}

}  // namespace
