// The Finished sub-page and its commands: search, playlist rows, sort
// order, rename, delete, the missing-file box, the keys, playing, and the
// time a large library takes to open and to search.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTest>

#include "DeleteModalWindowCtr.h"
#include "DownloadCell.h"
#include "DownloadTableView.h"
#include "DownloadedItemViewCtrl.h"
#include "DownloadedListFixture.h"
#include "IntroduceViewCtrl.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MediaPlayerItem.h"
#include "MediaPlayerWinCtrl.h"
#include "ModalWatch.h"
#include "Trash.h"

using namespace finishedtest;

namespace {

class FinishedViewTest : public FinishedListTest {
 protected:
  void SetUp() override {
    FinishedListTest::SetUp();
    platform::UserDefaults::standard().setString(QStringLiteral("Date"),
                                                 QStringLiteral("SortByKey"));
    platform::UserDefaults::standard().setString(QStringLiteral("Descending"),
                                                 QStringLiteral("SortByOrder"));
  }
  void TearDown() override {
    delete field_;
    FinishedListTest::TearDown();
  }

  // A library entry for a file in the downloads folder (made when `make`),
  // added `age` minutes ago, optionally in a playlist.
  DownloadNodePtr add(const QString& name, int age, bool make = true,
                      const QString& playlist = QString(), int index = 0) {
    DownloadedViewCtrl& l = list();  // made first: it reads the library once
    const QString path = downloads_ + QLatin1Char('/') + name;
    if (make) {
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(name.toUtf8());
    }
    DownloadedItemPtr item = DownloadedItem::create();
    item->setFilePath(path);
    item->setVideoPaths({path});
    item->setPageURL(QStringLiteral("http://127.0.0.1/watch/") + QString::number(age));
    item->setAddDate(QDateTime::currentDateTime().addSecs(-60 * age));
    if (!playlist.isEmpty()) {
      item->setPlaylistName(playlist);
      item->setPlaylistUId(QStringLiteral("uuid-") + playlist);
      item->setPlaylistIndex(index);
    }
    EXPECT_GT(DataBaseManager::defaultManager().insertDownloadedItem(*item), 0);
    return l.addDownloadNodeWithItem(item, true);
  }

  QStringList shownNames() const {
    QStringList names;
    for (const DownloadNodePtr& n : list_->displayNodeArr()) names << n->downloadItem()->fileName();
    return names;
  }

  void search(const QString& text) {
    if (!field_) {
      field_ = new QLineEdit;
      list().setSearchFeild(field_);
    }
    field_->setText(text);
  }

  int rowOf(const QString& name) const {
    const auto& rows = list_->displayNodeArr();
    for (size_t r = 0; r < rows.size(); ++r)
      if (rows[r]->downloadItem()->fileName() == name) return int(r);
    return -1;
  }

  void select(const QString& name) { list().selectRows({rowOf(name)}); }

  QLineEdit* field_ = nullptr;
};

void answerDelete(bool withFiles) {
  testsupport::whenModalShows<DeleteModalWindowCtr>([withFiles](DeleteModalWindowCtr* box) {
    if (withFiles) box->checkButton()->setState(1);
    QTest::mouseClick(box->deleteButton(), Qt::LeftButton);
  });
}

// Answers the next message box with button 1, 2 or 3 and keeps its texts.
void answerBox(int button, QString* message = nullptr, QString* title = nullptr) {
  testsupport::whenModalShows<MGMessageBox>([=](MGMessageBox* box) {
    if (message) *message = box->messageTextField()->text();
    if (title) *title = box->titleTextField()->text();
    MGHoverButton* b = button == 1   ? box->defaultButtion()
                       : button == 2 ? box->otherButton()
                                     : box->threeButton();
    QTest::mouseClick(b, Qt::LeftButton);
  });
}

bool inTrash(const QString& fileName) {
  const QDir files(platform::Trash::homeTrash() + QStringLiteral("/files"));
  for (const QString& entry : files.entryList(QDir::Files))
    if (entry.startsWith(QFileInfo(fileName).completeBaseName())) return true;
  return false;
}

TEST_F(FinishedViewTest, SearchIsLiteralAndBlindToCaseAndAccents) {
  add(QStringLiteral("it's a\\b clip.mp4"), 1);
  add(QStringLiteral("Café Tour.mp4"), 2);
  add(QStringLiteral("plain.mp4"), 3);
  list().view();
  const struct {
    const char* text;
    QStringList rows;
  } cases[] = {
      {"'s a\\b", {"it's a\\b clip"}},
      {"\\", {"it's a\\b clip"}},
      {"'", {"it's a\\b clip"}},
      {"CAFE", {"Café Tour"}},
      {"  café  ", {"Café Tour"}},
      {"\"", {}},
      {"", {"it's a\\b clip", "Café Tour", "plain"}},
  };
  for (const auto& c : cases) {
    search(QString::fromUtf8(c.text));
    EXPECT_EQ(shownNames(), c.rows) << c.text;
    EXPECT_EQ(list().tableView()->rowCount(), c.rows.size()) << c.text;
  }
}

TEST_F(FinishedViewTest, PlaylistGroupRowsFollowSearchAndKeepPlaylistOrder) {
  add(QStringLiteral("single.mp4"), 50);
  // Added in an order unlike the playlist's and unlike any sort order.
  add(QStringLiteral("b second match.mp4"), 5, true, QStringLiteral("pl"), 2);
  add(QStringLiteral("c third.mp4"), 1, true, QStringLiteral("pl"), 3);
  add(QStringLiteral("a first.mp4"), 9, true, QStringLiteral("pl"), 1);
  list().view()->resize(900, 600);
  list().view()->show();

  EXPECT_EQ(shownNames(), (QStringList{"a first", "single"}));
  EXPECT_EQ(list().displayItemCount(), 4);
  ASSERT_EQ(rowOf("a first"), 0);
  EXPECT_TRUE(list().displayNodeArr()[0]->isPlaylistNode());
  EXPECT_EQ(list().heightOfRow(0), 117.0);
  EXPECT_EQ(list().tableView()->rowHeight(0), 117);
  EXPECT_EQ(list().tableView()->rowHeight(1), 81);

  // A search that hits one file of the playlist shows it as the group row.
  search(QStringLiteral("MATCH"));
  ASSERT_EQ(shownNames(), QStringList{"b second match"});
  EXPECT_TRUE(list().displayNodeArr()[0]->isPlaylistNode());
  EXPECT_EQ(list().displayItemCount(), 1);
  search(QString());

  // Expanded under a name sort, descending: the group row takes its place,
  // the files below keep playlist order.
  select("a first");
  ASSERT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuExpand));
  list().performCommand(DownloadedViewCtrl::kMenuExpand);
  list().performCommand(DownloadedViewCtrl::kMenuSortName);
  list().performCommand(DownloadedViewCtrl::kMenuDescending);
  EXPECT_EQ(shownNames(), (QStringList{"single", "a first", "b second match", "c third"}));
  EXPECT_EQ(list().tableView()->rowHeight(1), 117);
  EXPECT_EQ(list().tableView()->rowHeight(2), 81);
  EXPECT_EQ(list().displayItemCount(), 4);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("SortByKey"), "Name");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey("SortByOrder"), "Descending");
  // The selection followed its file through the new order.
  EXPECT_EQ(list().selectedRows(), QList<int>{1});

  select("b second match");
  list().performCommand(DownloadedViewCtrl::kMenuCollapse);
  EXPECT_EQ(shownNames(), (QStringList{"single", "a first"}));
}

TEST_F(FinishedViewTest, UnknownSortKeyFallsBackToNewestFirstAndIsStored) {
  add(QStringLiteral("old.mp4"), 30);
  add(QStringLiteral("new.mp4"), 1);
  add(QStringLiteral("middle.mp4"), 10);
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(QStringLiteral("Fecha"), QStringLiteral("SortByKey"));
  defaults.setString(QStringLiteral("Ascending"), QStringLiteral("SortByOrder"));
  list().refreshDownloadedTableView();
  EXPECT_EQ(shownNames(), (QStringList{"new", "middle", "old"}));
  EXPECT_EQ(defaults.stringForKey("SortByKey"), "Date");
  EXPECT_EQ(defaults.stringForKey("SortByOrder"), "Descending");
}

TEST_F(FinishedViewTest, RenameRules) {
  const DownloadNodePtr clip = add(QStringLiteral("Clip.mp4"), 1);
  add(QStringLiteral("taken.mp4"), 2);
  // A file of that name outside the library.
  QFile other(downloads_ + QStringLiteral("/elsewhere.mp4"));
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  other.write("the user's own file");
  other.close();
  list().view();
  const QString long250(250, QLatin1Char('x'));
  struct Case {
    QString text;
    int box;  // 0 none, else: the title expected
    QString title;
    QString afterName;
  } cases[] = {
      {QStringLiteral("bad:name"), 1, QStringLiteral("Invalid filename"), QStringLiteral("Clip")},
      {QStringLiteral("   "), 0, QString(), QStringLiteral("Clip")},
      {QStringLiteral("taken"), 1, QStringLiteral("Please choose a different name."),
       QStringLiteral("Clip")},
      {QStringLiteral("elsewhere"), 1, QStringLiteral("Please choose a different name."),
       QStringLiteral("Clip")},
      {QStringLiteral("clip"), 0, QString(), QStringLiteral("clip")},
      {long250, 0, QString(), QString(200, QLatin1Char('x'))},
  };
  for (const Case& c : cases) {
    QString title;
    bool answered = false;
    if (c.box) answerBox(1, nullptr, &title);
    const QString before = clip->downloadItem()->filePath();
    list().changeDidEnd(clip, c.text);
    if (c.box) {
      answered = !title.isNull();
      EXPECT_TRUE(answered) << c.text.toStdString();
      EXPECT_EQ(title, c.title) << c.text.toStdString();
    }
    const QString now = clip->downloadItem()->filePath();
    EXPECT_EQ(clip->downloadItem()->fileName(), c.afterName) << c.text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(now)) << now.toStdString();
    if (now != before) {
      EXPECT_FALSE(QFileInfo::exists(before));
    }
    // What the library holds follows the file.
    EXPECT_TRUE(DataBaseManager::defaultManager().isTheFileInDataBase(now));
  }
  QFile check(downloads_ + QStringLiteral("/elsewhere.mp4"));
  ASSERT_TRUE(check.open(QIODevice::ReadOnly));
  EXPECT_EQ(check.readAll(), QByteArray("the user's own file"));
  QFile taken(downloads_ + QStringLiteral("/taken.mp4"));
  ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
  EXPECT_EQ(taken.readAll(), QByteArray("taken.mp4"));
  EXPECT_EQ(QDir(downloads_).entryList(QDir::Files).size(), 3);
}

TEST_F(FinishedViewTest, DeletingCollapsedGroupRowDeletesThePlaylistWithItsFiles) {
  const DownloadNodePtr keep = add(QStringLiteral("keep.mp4"), 20);
  add(QStringLiteral("p1.mp4"), 3, true, QStringLiteral("pl"), 1);
  add(QStringLiteral("p2.mp4"), 2, true, QStringLiteral("pl"), 2);
  add(QStringLiteral("p3.mp4"), 1, true, QStringLiteral("pl"), 3);
  list().view();
  ASSERT_EQ(shownNames(), (QStringList{"p1", "keep"}));
  select("p1");
  answerDelete(true);
  list().deleteItem(true);
  EXPECT_EQ(shownNames(), QStringList{"keep"});
  EXPECT_EQ(list().downloadedNodeArr().size(), 1u);
  EXPECT_TRUE(list().playlistNodeArray().empty());
  for (const char* name : {"p1.mp4", "p2.mp4", "p3.mp4"}) {
    EXPECT_FALSE(QFileInfo::exists(downloads_ + QLatin1Char('/') + QLatin1String(name))) << name;
    EXPECT_TRUE(inTrash(QLatin1String(name))) << name;
  }
  EXPECT_TRUE(QFileInfo::exists(keep->downloadItem()->filePath()));
  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), keep->downloadItem()->filePath());

  // "Delete" without the check box: the entry goes, its file stays.
  select("keep");
  answerDelete(false);
  list().deleteItem(true);
  EXPECT_TRUE(list().displayNodeArr().empty());
  EXPECT_TRUE(QFileInfo::exists(keep->downloadItem()->filePath()));
  ASSERT_TRUE(list().introduceViewCtrl());
  EXPECT_FALSE(list().introduceViewCtrl()->view()->isHidden());
}

TEST_F(FinishedViewTest, RemoveInTheMissingFileBoxRemovesOnlyThatEntry) {
  const DownloadNodePtr gone = add(QStringLiteral("gone.mp4"), 1, false);
  const DownloadNodePtr there = add(QStringLiteral("there.mp4"), 2);
  list().view();
  select("gone");
  QString message;
  answerBox(2, &message);  // "Remove"
  list().playVideo(true);
  EXPECT_TRUE(message.startsWith("The video could not be used")) << message.toStdString();
  EXPECT_EQ(shownNames(), QStringList{"there"});
  EXPECT_TRUE(QFileInfo::exists(there->downloadItem()->filePath()));
  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), there->downloadItem()->filePath());
  EXPECT_EQ(MediaPlayerWinCtrl::shared()->listDelegate() == &list(), false);
}

TEST_F(FinishedViewTest, MenuRulesWhileConverting) {
  const DownloadNodePtr a = add(QStringLiteral("a.mp4"), 1);
  add(QStringLiteral("b.mp4"), 2);
  list().view();
  select("b");
  EXPECT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuDeleteAll));
  EXPECT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuRename));
  for (quint32 busy : {DownloadedItem::kTaskWaiting, DownloadedItem::kTaskConverting}) {
    a->downloadItem()->setTaskStatus(busy);
    EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuDeleteAll)) << busy;
    EXPECT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuDelete)) << "b is not busy";
    select("a");
    EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuDelete));
    EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuRename));
    EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuAddToConvert));
    select("b");
  }
  a->downloadItem()->setTaskStatus(DownloadedItem::kTaskNone);
  list().selectRows({0, 1});
  EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuRename));
  EXPECT_FALSE(list().validateCommand(DownloadedViewCtrl::kMenuCopyURL));
  EXPECT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuPlay));
  EXPECT_TRUE(list().validateCommand(DownloadedViewCtrl::kMenuDeleteAll));
}

TEST_F(FinishedViewTest, DeleteKeyFromAnotherTableBeepsAndDeletesNothing) {
  add(QStringLiteral("a.mp4"), 1);
  add(QStringLiteral("b.mp4"), 2);
  list().view();
  select("a");
  DownloadTableView other;
  const int beeps = list().beepCount();
  // The list is not on screen (another page or tab is): Delete elsewhere is
  // none of its business.
  list().view()->hide();
  QTest::keyClick(&other, Qt::Key_Delete);
  EXPECT_EQ(list().beepCount(), beeps);
  list().view()->show();
  QTest::keyClick(&other, Qt::Key_Delete);
  EXPECT_EQ(list().beepCount(), beeps + 1);
  EXPECT_EQ(list().downloadedNodeArr().size(), 2u);

  // From its own table: the dialog asks; "Cancel" keeps everything.
  testsupport::whenModalShows<DeleteModalWindowCtr>([](DeleteModalWindowCtr* box) {
    QTest::mouseClick(box->cancelButtonControl(), Qt::LeftButton);
  });
  QTest::keyClick(list().tableView(), Qt::Key_Delete);
  EXPECT_EQ(list().downloadedNodeArr().size(), 2u);
  // A busy file: a beep, no dialog.
  list().displayNodeArr()[size_t(rowOf("a"))]->downloadItem()->setTaskStatus(
      DownloadedItem::kTaskConverting);
  QTest::keyClick(list().tableView(), Qt::Key_Delete);
  EXPECT_EQ(list().beepCount(), beeps + 2);
  EXPECT_EQ(list().downloadedNodeArr().size(), 2u);
}

TEST_F(FinishedViewTest, PlayOpensThePlayerAndWrapsThroughTheList) {
  const QString first = download(testsupport::fixtureMp4(), QStringLiteral("first.mp4"));
  const QString second = download(testsupport::fixtureMkv(), QStringLiteral("second.mkv"));
  for (const QString& path : {first, second}) {
    DownloadedItemPtr item = DownloadedItem::create();
    item->setFilePath(path);
    item->setAddDate(QDateTime::currentDateTime());
    list().addDownloadNodeWithItem(item);
  }
  list().view();
  list().selectRows({rowOf("second")});
  QTest::keyClick(list().tableView(), Qt::Key_Space);
  MediaPlayerWinCtrl* player = MediaPlayerWinCtrl::shared();
  ASSERT_TRUE(player->playItem());
  EXPECT_EQ(player->playItem()->filePath(), second);
  EXPECT_EQ(player->listDelegate(), &list());
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return player->window() && player->window()->isVisible(); }, 10000));
  ASSERT_EQ(list().playingIndex(), 1);
  EXPECT_FALSE(list().nextPlayItemEnabled());
  EXPECT_EQ(list().nextPlayItem()->filePath(), first);   // wraps to the top
  EXPECT_EQ(list().previousItem()->filePath(), second);  // and back to the end
  EXPECT_EQ(list().previousItem()->filePath(), first);
  player->window()->close();
  list_.reset();
  EXPECT_EQ(player->listDelegate(), nullptr);
}

TEST_F(FinishedViewTest, LargeLibraryOpensAndSearchesQuickly) {
  constexpr int kRows = 10000;
  DownloadedViewCtrl& l = list();
  const QDateTime now = QDateTime::currentDateTime();
  for (int i = 0; i < kRows; ++i) {
    DownloadedItemPtr item = DownloadedItem::create();
    item->setFilePath(downloads_ +
                      QStringLiteral("/video %1 clip.mp4").arg(i, 5, 10, QLatin1Char('0')));
    item->setAddDate(now.addSecs(-i));
    item->setPageURL(QStringLiteral("http://127.0.0.1/v/%1").arg(i));
    if (i % 100 < 5) {
      item->setPlaylistName(QStringLiteral("pl %1").arg(i / 100));
      item->setPlaylistUId(QStringLiteral("uuid %1").arg(i / 100));
      item->setPlaylistIndex(i % 100 + 1);
    }
    l.addDownloadNodeWithItem(item);
  }
  QElapsedTimer t;
  t.start();
  QWidget* page = l.view();
  page->resize(1000, 700);
  page->show();
  QPixmap shot(page->size());
  page->render(&shot);  // the first paint
  const qint64 openMs = t.elapsed();
  EXPECT_LE(l.populatedRowCount(), 20) << "only the rows in sight get a row view";
  EXPECT_EQ(l.displayItemCount(), kRows);

  field_ = new QLineEdit;
  l.setSearchFeild(field_);
  t.restart();
  field_->setText(QStringLiteral("7"));
  page->render(&shot);
  const qint64 searchMs = t.elapsed();
  int expected = 0;
  for (int i = 0; i < kRows; ++i)
    expected += QStringLiteral("video %1 clip").arg(i, 5, 10, QLatin1Char('0')).contains('7');
  EXPECT_EQ(l.displayItemCount(), expected);
  std::printf("finished_list_open_10000_ms %lld\nfinished_list_search_ms %lld\n",
              static_cast<long long>(openMs), static_cast<long long>(searchMs));
  // Scrolling to the end places the rows there.
  l.tableView()->scrollToBottom();
  const int last = l.tableView()->rowCount() - 1;
  ASSERT_NE(l.tableView()->cellAt(last), nullptr);
  EXPECT_NE(l.tableView()->cellAt(last)->cellView(), nullptr);
}

}  // namespace
