// The converted list: finished files becoming entries, the archive across a
// relaunch (and across a crash or a damaged file), search, removal, clearing,
// renaming on disk and the player's steps through the list.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

#include "BackgroundView.h"
#include "ConvertedFinishArchive.h"
#include "ConverteredViewCtrl.h"
#include "DeleteModalWindowCtr.h"
#include "DownloadNode.h"
#include "DownloadTableView.h"
#include "DownloadedItem.h"
#include "DownloadedItemViewCtrl.h"
#include "GolobFun.h"
#include "IM_ConvertTask.h"
#include "IM_MediaItem.h"
#include "KeyedArchiver.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MediaFixtures.h"
#include "MediaItemViewCtr.h"
#include "ModalWatch.h"
#include "ProcessHandle.h"
#include "TestSupport.h"
#include "ThumbnailCenter.h"

namespace {

struct Seed {
  QString path;
  QString thumbnail;
  qint32 id = 0;
};

// Writes an archive the way the list does, newest first.
void seedArchive(const QString& archive, const QList<Seed>& seeds) {
  QVariantList root;
  for (const Seed& s : seeds) {
    DownloadedItemPtr record = DownloadedItem::create();
    record->setFilePath(s.path);
    record->setThumbnailPath(s.thumbnail);
    record->setFileID(s.id);
    record->setTime(2.0);
    record->setVideoSize(1234);
    record->setResolution(240);
    root.append(QVariant::fromValue(platform::CodingPtr(record)));
  }
  ASSERT_TRUE(ConvertedFinishArchive::save(archive, root));
}

QString converterArchive() {
  return ConvertedFinishArchive::archivePath(ConvertedFinishArchive::kConverterArchiveName);
}

QStringList shownNames(const ConverteredViewCtrl& list) {
  QStringList names;
  for (const DownloadedItemPtr& record : list.displayItemArray()) names << record->fileName();
  return names;
}

QStringList allPaths(const ConverteredViewCtrl& list) {
  QStringList paths;
  for (const DownloadedItemPtr& record : list.mediaItemArray()) paths << record->filePath();
  return paths;
}

// Answers the next message box with the button of the given code (1
// default, 2 other, 3 third) and keeps what it said.
void answerMessageBox(int code, QString* message = nullptr) {
  testsupport::whenModalShows<MGMessageBox>([code, message](MGMessageBox* box) {
    if (message) *message = box->messageTextField()->text();
    QWidget* b = code == 1   ? static_cast<QWidget*>(box->defaultButtion())
                 : code == 2 ? static_cast<QWidget*>(box->otherButton())
                             : static_cast<QWidget*>(box->threeButton());
    QTest::mouseClick(b, Qt::LeftButton);
  });
}

void answerDeleteDialog(bool confirm) {
  testsupport::whenModalShows<DeleteModalWindowCtr>([confirm](DeleteModalWindowCtr* d) {
    QWidget* button = confirm ? static_cast<QWidget*>(d->deleteButton())
                              : static_cast<QWidget*>(d->cancelButtonControl());
    QTest::mouseClick(button, Qt::LeftButton);
  });
}

void selectRows(ConverteredViewCtrl& list, const QList<int>& rows) {
  QItemSelectionModel* selection = list.tableView()->selectionModel();
  selection->clearSelection();
  for (int row : rows)
    selection->select(list.tableView()->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class ConverteredViewCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QDir(ConvertedFinishArchive::libraryFolder()).removeRecursively();
    QDir(ConvertedFinishArchive::thumbnailFolder()).removeRecursively();
    work_ = testsupport::homeDir() + QStringLiteral("/Videos/Converted-") +
            QString::number(QRandomGenerator::global()->generate());
    ASSERT_TRUE(QDir().mkpath(work_));
    window_.resize(900, 600);
    search_ = new QLineEdit(&window_);
    label_ = new QLabel(&window_);
  }

  // A finished conversion output: a 2 s 320x180 clip copied under `name`.
  QString clip(const QString& name) {
    const QString source =
        testsupport::ffmpegFixture(QStringLiteral("converted-320x180.mp4"),
                                   {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2",
                                    "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:v",
                                    "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    const QString path = work_ + QLatin1Char('/') + name;
    EXPECT_FALSE(source.isEmpty());
    EXPECT_TRUE(QFile::copy(source, path));
    return path;
  }

  // A list shown in the window with the page's search field and count label.
  std::unique_ptr<ConverteredViewCtrl> makeList(bool edit = false) {
    auto list = std::make_unique<ConverteredViewCtrl>();
    if (edit) list->setDisplayEditFinished();
    list->setSearchFeild(search_);
    list->setStateInfoLable(label_);
    QWidget* view = list->view();
    view->setParent(&window_);
    view->setGeometry(0, 60, 900, 540);
    window_.show();
    list->startShowConvertedView();
    return list;
  }

  QWidget window_;
  QLineEdit* search_ = nullptr;
  QLabel* label_ = nullptr;
  QString work_;
};

TEST_F(ConverteredViewCtrlTest, FinishedTasksBecomeEntriesThatARelaunchReadsBack) {
  const QString first = clip(QStringLiteral("first.mp4"));
  const QString second = clip(QStringLiteral("second.mp4"));
  {
    auto list = makeList();
    EXPECT_TRUE(list->emptyListView()->isVisible());
    list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, first));
    list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, second));
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
          if (list->mediaItemArray().size() != 2) return false;
          for (const DownloadedItemPtr& record : list->mediaItemArray())
            if (record->thumbnailPath().isEmpty()) return false;
          return true;
        },
        20000));
    // The later file on top; the empty-list view gone; the count shown.
    EXPECT_EQ(allPaths(*list), (QStringList{second, first}));
    EXPECT_FALSE(list->emptyListView()->isVisible());
    EXPECT_EQ(label_->text(), QStringLiteral("2 items"));
    const DownloadedItemPtr top = list->mediaItemArray().first();
    EXPECT_NEAR(top->time(), 2.0, 0.15);
    EXPECT_EQ(top->videoSize(), QFileInfo(second).size());
    EXPECT_EQ(top->strResolution(), QStringLiteral("320*180"));
    EXPECT_EQ(top->resolution(), 240);
    EXPECT_EQ(top->status(), 0);
    EXPECT_TRUE(top->addDate().isValid());
    EXPECT_TRUE(ConvertedFinishArchive::isInsideThumbnailFolder(top->thumbnailPath()));
    EXPECT_FALSE(QImage(top->thumbnailPath()).isNull());
    EXPECT_NE(top->fileID(), list->mediaItemArray().last()->fileID());
  }
  // A relaunch: same order, files, sizes, durations, codes and thumbnails;
  // what the archive does not hold is empty.
  auto again = makeList();
  ASSERT_EQ(allPaths(*again), (QStringList{second, first}));
  const DownloadedItemPtr top = again->mediaItemArray().first();
  EXPECT_NEAR(top->time(), 2.0, 0.15);
  EXPECT_EQ(top->videoSize(), QFileInfo(second).size());
  EXPECT_EQ(top->resolution(), 240);
  EXPECT_TRUE(QFileInfo::exists(top->thumbnailPath()));
  EXPECT_TRUE(top->strResolution().isEmpty());
  EXPECT_FALSE(top->addDate().isValid());
  // The Edit page's list keeps its own archive.
  auto edit = makeList(true);
  EXPECT_TRUE(edit->mediaItemArray().isEmpty());
  EXPECT_TRUE(edit->finishedPlistPath().endsWith(QStringLiteral("/EditFinishItem.plist")));
  EXPECT_TRUE(again->finishedPlistPath().endsWith(QStringLiteral("/ConverterFinishItem.plist")));
}

// A finished file never silently disappears from the list: one the loader
// cannot read keeps its row, with its name, its size and a mark that it
// could not be read, also after a relaunch; the next file goes on.
TEST_F(ConverteredViewCtrlTest, AFileTheLoaderCannotReadKeepsAMarkedRowAndTheNextGoesOn) {
  const QString broken = work_ + QStringLiteral("/broken.mp4");
  ASSERT_TRUE(testsupport::writeFile(broken, "not a video at all"));
  const QString good = clip(QStringLiteral("good.mp4"));
  {
    auto list = makeList();
    list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, broken));
    list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, good));
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return list->waitingFiles().isEmpty() && !list->isLoading(); }, 20000));
    ASSERT_EQ(allPaths(*list), (QStringList{good, broken}));
    const DownloadedItemPtr unreadable = list->mediaItemArray().last();
    EXPECT_TRUE(unreadable->isUnreadable());
    EXPECT_FALSE(list->mediaItemArray().first()->isUnreadable());
    EXPECT_EQ(unreadable->videoSize(), 18);
    EXPECT_EQ(label_->text(), QStringLiteral("2 items"));
    DownloadedItemViewCtrl* row = list->rowViewCtrl(unreadable);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getTitleTxtField()->text(), QStringLiteral("broken"));
    EXPECT_EQ(row->sizeLabel()->text(), GolobFun::convertSizeToString(18));
    EXPECT_EQ(row->resultLabel()->text(), QStringLiteral("Could not be read"));
    EXPECT_TRUE(row->resultLabel()->isVisibleTo(row->view()));
    DownloadedItemViewCtrl* goodRow = list->rowViewCtrl(list->mediaItemArray().first());
    ASSERT_NE(goodRow, nullptr);
    EXPECT_FALSE(goodRow->resultLabel()->isVisibleTo(goodRow->view()));
  }
  auto again = makeList();
  ASSERT_EQ(allPaths(*again), (QStringList{good, broken}));
  EXPECT_TRUE(again->mediaItemArray().last()->isUnreadable());
  EXPECT_FALSE(again->mediaItemArray().first()->isUnreadable());
}

// A file converted again under the name of an earlier entry: a picture
// that arrives before the new file's probe has ended belongs to the new
// entry, not to the older one that shares its path.
TEST_F(ConverteredViewCtrlTest, AnEarlyThumbnailGoesToTheNewEntryNotAnOlderOneOfThatPath) {
  const QString path = clip(QStringLiteral("again.mp4"));
  seedArchive(converterArchive(), {{path, {}, 1}});
  // The picture is ready in the thumbnail service beforehand.
  struct Waiter : ThumbnailTarget {
    bool done = false;
    void onThumbnailEnd(const QString&, double, int) override { done = true; }
  } waiter;
  ThumbnailCenter::defaultThumbnailCenter().thumbnailWithMediaPath(
      path, &waiter,
      QSize(ConverteredViewCtrl::kThumbnailWidth, ConverteredViewCtrl::kThumbnailHeight));
  ASSERT_TRUE(testsupport::waitFor([&] { return waiter.done; }, 20000));
  ASSERT_FALSE(
      ThumbnailCenter::defaultThumbnailCenter().pickThumbnailWithMediaPath(path, -1, -1).isEmpty());

  auto list = makeList();
  ASSERT_EQ(list->mediaItemArray().size(), 1);
  const DownloadedItemPtr older = list->mediaItemArray().first();
  list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, path));
  ASSERT_EQ(list->waitingFiles(), QStringList{path});
  list->onThumbnailEnd(path, -1, -1);  // before the probe has ended
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        return list->mediaItemArray().size() == 2 && list->waitingFiles().isEmpty() &&
               !list->isLoading();
      },
      20000));
  const DownloadedItemPtr newer = list->mediaItemArray().first();
  ASSERT_NE(newer, older);
  EXPECT_FALSE(newer->thumbnailPath().isEmpty());
  EXPECT_TRUE(older->thumbnailPath().isEmpty());
  DownloadedItemViewCtrl* row = list->rowViewCtrl(newer);
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->usesDefaultThumbnail());
}

TEST_F(ConverteredViewCtrlTest, NewIdentitiesFollowTheLargestArchivedOne) {
  seedArchive(converterArchive(),
              {{QStringLiteral("/gone/a.mp4"), {}, 9}, {QStringLiteral("/gone/b.mp4"), {}, 5}});
  auto list = makeList();
  const QString added = clip(QStringLiteral("added.mp4"));
  list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, added));
  ASSERT_TRUE(testsupport::waitFor([&] { return list->mediaItemArray().size() == 3; }, 20000));
  EXPECT_EQ(list->mediaItemArray().first()->fileID(), 10);
}

TEST_F(ConverteredViewCtrlTest, SearchMatchesLiterallyIgnoringCaseAndAccents) {
  const QStringList names = {"Café Night",  "cafe day",  "50% off", "it's mine",
                             "back\\slash", "star*name", "Plain"};
  QList<Seed> seeds;
  for (const QString& n : names)
    seeds.append({QStringLiteral("/videos/") + n + QStringLiteral(".mp4"), {}, 0});
  seedArchive(converterArchive(), seeds);
  auto list = makeList();
  ASSERT_EQ(list->mediaItemArray().size(), names.size());
  const struct {
    const char* typed;
    QStringList shown;
  } cases[] = {
      {"cafe", {"Café Night", "cafe day"}},
      {"CAFÉ N", {"Café Night"}},
      {"%", {"50% off"}},
      {"'", {"it's mine"}},
      {"\\", {"back\\slash"}},
      {"*", {"star*name"}},
      {" \tplain\t ", {"Plain"}},
      {"   ", names},
      {"a%", {}},
      {"nothing like it", {}},
  };
  for (const auto& c : cases) {
    search_->setText(QString::fromUtf8(c.typed));
    EXPECT_EQ(shownNames(*list), c.shown) << c.typed;
    EXPECT_EQ(label_->text(),
              c.shown.isEmpty() ? QString() : QStringLiteral("%1 items").arg(c.shown.size()))
        << c.typed;
    // A search that matches nothing shows an empty table, not the empty-list view.
    EXPECT_FALSE(list->emptyListView()->isVisible()) << c.typed;
    EXPECT_EQ(list->tableView()->rowCount(), c.shown.size()) << c.typed;
  }
}

TEST_F(ConverteredViewCtrlTest, RemovingKeepsConvertedFilesAndDeletesOnlyThumbnailsInTheFolder) {
  const QString a = clip(QStringLiteral("a.mp4"));
  const QString b = clip(QStringLiteral("b.mp4"));
  const QString c = clip(QStringLiteral("c.mp4"));
  const QString thumbs = ConvertedFinishArchive::thumbnailFolder();
  ASSERT_TRUE(QDir().mkpath(thumbs));
  const QString inside = thumbs + QStringLiteral("/a.jpg");
  const QString important = testsupport::homeDir() + QStringLiteral("/important.jpg");
  const QString sneaky = thumbs + QStringLiteral("/../important.jpg");
  for (const QString& p : {inside, important}) ASSERT_TRUE(testsupport::writeFile(p, "jpeg"));
  seedArchive(converterArchive(), {{a, inside, 3}, {b, important, 2}, {c, sneaky, 1}});
  auto list = makeList();
  ASSERT_EQ(list->mediaItemArray().size(), 3);

  // Cancel removes nothing.
  selectRows(*list, {0, 1});
  answerDeleteDialog(false);
  list->deleteItem();
  EXPECT_EQ(list->mediaItemArray().size(), 3);

  selectRows(*list, {0, 1});
  answerDeleteDialog(true);
  list->deleteItem();
  EXPECT_EQ(allPaths(*list), QStringList{c});
  EXPECT_FALSE(QFileInfo::exists(inside));
  EXPECT_TRUE(QFileInfo::exists(important));

  answerDeleteDialog(true);
  list->deleteAll();
  EXPECT_TRUE(list->mediaItemArray().isEmpty());
  EXPECT_TRUE(QFileInfo::exists(important));
  for (const QString& p : {a, b, c}) EXPECT_TRUE(QFileInfo::exists(p)) << qPrintable(p);
  EXPECT_TRUE(list->emptyListView()->isVisible());

  // The last removal leaves an archive holding an empty array.
  const std::optional<QVariant> root =
      platform::KeyedUnarchiver::unarchiveObjectWithFile(converterArchive());
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->typeId(), QMetaType::QVariantList);
  EXPECT_TRUE(root->toList().isEmpty());
}

TEST_F(ConverteredViewCtrlTest, ClearingInvalidFilesActsOnTheShownEntriesOnly) {
  const QString here = clip(QStringLiteral("here alpha.mp4"));
  seedArchive(converterArchive(), {{work_ + QStringLiteral("/lost alpha.mp4"), {}, 3},
                                   {here, {}, 2},
                                   {work_ + QStringLiteral("/lost beta.mp4"), {}, 1}});
  auto list = makeList();
  search_->setText(QStringLiteral("alpha"));
  ASSERT_EQ(list->displayItemArray().size(), 2);

  QString asked;
  answerMessageBox(1, &asked);  // "Cancel"
  list->collateFile();
  EXPECT_EQ(list->mediaItemArray().size(), 3);
  EXPECT_EQ(asked, QStringLiteral("Collating will clear all unavailable tracks that the original "
                                  "files could not be found."));

  answerMessageBox(2);  // "Collate"
  list->collateFile();
  search_->clear();
  EXPECT_EQ(allPaths(*list), (QStringList{here, work_ + QStringLiteral("/lost beta.mp4")}));
  const std::optional<QVariant> root =
      platform::KeyedUnarchiver::unarchiveObjectWithFile(converterArchive());
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->toList().size(), 2);
}

TEST_F(ConverteredViewCtrlTest, RenamingMovesTheFileOnDiskOrKeepsTheOldName) {
  const QString original = clip(QStringLiteral("movie.mp4"));
  const QString other = clip(QStringLiteral("other.mp4"));
  seedArchive(converterArchive(), {{original, {}, 1}});
  auto list = makeList();
  const DownloadedItemPtr record = list->mediaItemArray().first();
  const QString longName = QString(250, QLatin1Char('x'));
  const struct {
    QString typed;
    QString expectedName;  // file name (without extension) afterwards
    const char* box;       // title of the box shown, or none
  } cases[] = {
      {QStringLiteral("a/b"), QStringLiteral("movie"), "Invalid filename"},
      {QStringLiteral("what?"), QStringLiteral("movie"), "Invalid filename"},
      {QStringLiteral("   "), QStringLiteral("movie"), nullptr},
      {QStringLiteral("other"), QStringLiteral("movie"), "Please choose a different name."},
      {QStringLiteral("movie"), QStringLiteral("movie"), nullptr},
      {QStringLiteral("Holiday 2026"), QStringLiteral("Holiday 2026"), nullptr},
      {longName, longName.left(200), nullptr},
  };
  for (const auto& c : cases) {
    const QString before = record->filePath();
    QString title;
    bool shown = false;
    if (c.box)
      testsupport::whenModalShows<MGMessageBox>([&](MGMessageBox* box) {
        shown = true;
        title = box->titleTextField()->text();
        QTest::mouseClick(box->defaultButtion(), Qt::LeftButton);
      });
    list->changeDidEnd(record, c.typed);
    EXPECT_EQ(record->fileName(), c.expectedName) << qPrintable(c.typed);
    EXPECT_EQ(record->fileSuffix(), QStringLiteral("mp4")) << qPrintable(c.typed);
    EXPECT_TRUE(QFileInfo::exists(record->filePath())) << qPrintable(c.typed);
    if (record->filePath() != before) {
      EXPECT_FALSE(QFileInfo::exists(before)) << qPrintable(c.typed);
    }
    if (c.box) {
      EXPECT_TRUE(shown) << qPrintable(c.typed);
      EXPECT_EQ(title, QString::fromUtf8(c.box)) << qPrintable(c.typed);
    }
    // Every end of editing saves: a relaunch sees the current name.
    ConverteredViewCtrl reread;
    reread.view();
    ASSERT_EQ(reread.mediaItemArray().size(), 1);
    EXPECT_EQ(reread.mediaItemArray().first()->filePath(), record->filePath())
        << qPrintable(c.typed);
  }
  EXPECT_TRUE(QFileInfo::exists(other));
}

TEST_F(ConverteredViewCtrlTest, ThePlayerStepsThroughTheShownEntriesAndWraps) {
  seedArchive(converterArchive(), {{work_ + QStringLiteral("/one.mp4"), {}, 3},
                                   {work_ + QStringLiteral("/two.mp4"), {}, 2},
                                   {work_ + QStringLiteral("/three.mp4"), {}, 1}});
  auto list = makeList();
  EXPECT_EQ(list->nextPlayItem()->filePath(), work_ + QStringLiteral("/two.mp4"));
  EXPECT_TRUE(list->nextPlayItemEnabled());
  EXPECT_EQ(list->nextPlayItem()->filePath(), work_ + QStringLiteral("/three.mp4"));
  EXPECT_FALSE(list->nextPlayItemEnabled());
  EXPECT_EQ(list->nextPlayItem()->filePath(), work_ + QStringLiteral("/one.mp4"));
  EXPECT_EQ(list->previousItem()->filePath(), work_ + QStringLiteral("/three.mp4"));

  // Playing a vanished file asks; Cancel keeps the entry and plays nothing.
  QString asked;
  answerMessageBox(3, &asked);
  list->playWillStart(list->displayItemArray().at(1));
  EXPECT_EQ(list->playingIndex(), 1);
  EXPECT_TRUE(asked.startsWith(QStringLiteral("The video could not be used")));
  EXPECT_EQ(list->mediaItemArray().size(), 3);
  // Remove takes the entry out.
  answerMessageBox(2);
  list->playWillStart(list->displayItemArray().at(1));
  EXPECT_EQ(allPaths(*list), (QStringList{work_ + QStringLiteral("/one.mp4"),
                                          work_ + QStringLiteral("/three.mp4")}));

  search_->setText(QStringLiteral("nothing matches"));
  EXPECT_FALSE(list->nextPlayItemEnabled());
  EXPECT_EQ(list->nextPlayItem(), nullptr);
  EXPECT_EQ(list->previousItem(), nullptr);
}

TEST_F(ConverteredViewCtrlTest, ADamagedArchiveIsSetAsideAndTheListStartsEmpty) {
  const QByteArray damaged = "bplist00 this is no longer an archive";
  ASSERT_TRUE(testsupport::writeFile(converterArchive(), damaged));
  auto list = makeList();
  EXPECT_TRUE(list->mediaItemArray().isEmpty());
  EXPECT_TRUE(list->emptyListView()->isVisible());
  const QStringList aside =
      QDir(ConvertedFinishArchive::libraryFolder())
          .entryList({QStringLiteral("ConverterFinishItem.plist.damaged-*")}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  EXPECT_EQ(testsupport::readFile(ConvertedFinishArchive::libraryFolder() + QLatin1Char('/') +
                                  aside.first()),
            damaged);
  // The next save writes a fresh archive beside the kept one.
  const QString added = clip(QStringLiteral("after.mp4"));
  list->addConvertedMediaTask(std::make_shared<IM_ConvertTask>(nullptr, added));
  ASSERT_TRUE(testsupport::waitFor([&] { return list->mediaItemArray().size() == 1; }, 20000));
  ConverteredViewCtrl reread;
  reread.view();
  EXPECT_EQ(allPaths(reread), QStringList{added});
}

TEST_F(ConverteredViewCtrlTest, AKillDuringAWriteLeavesAReadableArchive) {
  const QString tool = testsupport::binDir() + QStringLiteral("/convert-testtool");
  ASSERT_TRUE(QFileInfo::exists(tool));
  const QList<Seed> old = {{QStringLiteral("/old/one.mp4"), {}, 2},
                           {QStringLiteral("/old/two.mp4"), {}, 1}};
  constexpr int kEntries = 20000;
  const QDir library(ConvertedFinishArchive::libraryFolder());
  for (int round = 0; round < 6; ++round) {
    seedArchive(converterArchive(), old);
    QProcess writer;
    writer.start(tool,
                 {QStringLiteral("archive-loop"), converterArchive(), QString::number(kEntries)});
    ASSERT_TRUE(writer.waitForStarted(20000));
    ASSERT_TRUE(testsupport::waitFor([&] { return writer.canReadLine(); }, 20000));
    ASSERT_EQ(writer.readLine().trimmed(), QByteArray("ready"));
    QElapsedTimer cycle;
    cycle.start();
    if (round > 0) {
      // The writer saves without pause: after its first save, any moment
      // falls inside a write. Each round kills at another point of one.
      // A save of this size takes the sanitized build about 7 s of processor
      // time, over 30 s on a loaded machine: the writer's own word is waited
      // for, not a time.
      ASSERT_TRUE(testsupport::waitFor([&] { return writer.canReadLine(); }, 180000));
      ASSERT_EQ(writer.readLine().trimmed(), QByteArray("saved 1"));
      QTest::qWait(int(cycle.elapsed() * round / 6));
    }
    testsupport::signalChild(writer, SIGKILL);
    ASSERT_TRUE(writer.waitForFinished(20000));

    ConverteredViewCtrl list;
    list.view();
    const qsizetype n = list.mediaItemArray().size();
    EXPECT_TRUE(n == old.size() || n == kEntries) << "round " << round << ": " << n;
    EXPECT_TRUE(library.entryList({QStringLiteral("*.damaged-*")}, QDir::Files).isEmpty())
        << "round " << round << ": "
        << qPrintable(library.entryList(QDir::Files).join(QLatin1Char(',')));
  }
}

}  // namespace

namespace {

// A row of the conversion list and an entry of the converted list given the
// same length show the same text: both count whole seconds, the fraction
// cut off, so a length shows alike wherever it is shown.
TEST(ConvertedLengthTextTest, AnEntryShowsALengthAsTheConversionRowDoes) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0.0, "00:00:00"},    {59.99, "00:00:59"},  {119.5, "00:01:59"}, {119.9, "00:01:59"},
               {120.02, "00:02:00"}, {3599.6, "00:59:59"}, {3600.0, "01:00:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    auto media = std::make_shared<IM_MediaItem>();
    media->setMediaPath(testsupport::homeDir() + QStringLiteral("/length.mp4"));
    media->setLength(c.seconds);
    const std::unique_ptr<MediaItemViewCtr> row = MediaItemViewCtr::initWithMediaItem(media);
    EXPECT_EQ(row->viewState().originalTime.text.toStdString(), c.text);
    EXPECT_EQ(row->viewState().targetTime.text.toStdString(), c.text);

    DownloadedItemPtr record = DownloadedItem::create();
    record->setFilePath(media->mediaPath());
    record->setTime(c.seconds);
    const DownloadNodePtr node = DownloadNode::initWithData(record);
    const auto entry = DownloadedItemViewCtrl::initWithDownloadNode(node);
    node->setDownloadViewCtrl(entry);
    entry->setDisplayType(DownloadedItemViewCtrl::kDisplayConverted);
    entry->displayViewCtroller(record);
    EXPECT_EQ(entry->timeLabel()->text().toStdString(), c.text);
  }
}

}  // namespace
