// Converting finished downloads: the one-step switch, the output names, the
// conversion into MP3 and stopping a conversion.
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include "DownloadedListFixture.h"
#include "IM_ConvertTask.h"

using namespace finishedtest;

namespace {

// A 30 s 1280x720 MPEG-2 clip: no MP4 format copies its picture, and it is
// long enough to be stopped while it converts.
QString longClip() {
  // The lavfi inputs make the material on the spot: 30 s at 30 frames a second gives 900 pictures
  // to re-encode, beside a 500 Hz tone. The caller checks the returned path for emptiness before
  // using it.
  return testsupport::ffmpegFixture(
      QStringLiteral("finished-long-720p.mkv"),
      {"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=30", "-f", "lavfi", "-i",
       "sine=frequency=500:sample_rate=44100:duration=30", "-ac", "2", "-c:v", "mpeg2video", "-c:a",
       "mp2", "-shortest"});
}

// ffprobe's view of a file's format and first stream.
QJsonObject probe(const QString& path) {
  QByteArray out;
  const int rc = testsupport::runProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", path}, &out);
  // A failed ffprobe gives an empty object. Lookups in it yield an empty string and 0.0, so the
  // caller's expectations fail instead of the parser working on missing output.
  if (rc != 0) return {};
  return QJsonDocument::fromJson(out).object();
}

// Turns the one-step switch on before a test and clears the keys afterwards, because the standard
// defaults are shared between tests. A test still has to store a format record itself when it
// wants a conversion.
class OneStepTest : public FinishedListTest {
 protected:
  void SetUp() override {
    FinishedListTest::SetUp();
    catalogue();
    auto& defaults = platform::UserDefaults::standard();
    // A dotted key left over from elsewhere must not play a part here; the plain key set next
    // decides alone.
    defaults.removeObjectForKey(QStringLiteral("values.DownAndConvertOneMode"));
    defaults.setBool(true, QStringLiteral("DownAndConvertOneMode"));
  }
  void TearDown() override {
    auto& defaults = platform::UserDefaults::standard();
    defaults.removeObjectForKey(QStringLiteral("DownAndConvertOneMode"));
    // Without this the next test would start with a format record, and a case that relies on
    // having none would convert after all.
    defaults.removeObjectForKey(QStringLiteral("OneModeConvertSetingParam"));
    FinishedListTest::TearDown();
  }
  // Replaces the stored record, so it has to be called before the conversion that should use it is
  // started.
  static void storeFormat(int id, const QString& title) {
    platform::UserDefaults::standard().setObject(oneStepRecord(id, title),
                                                 QStringLiteral("OneModeConvertSetingParam"));
  }
};

TEST(OneStepSwitch, ThePagesKeyDecidesAndTheDottedKeyStandsInWithoutIt) {
  struct Case {
    QVariant plain;   // "DownAndConvertOneMode"
    QVariant dotted;  // "values.DownAndConvertOneMode"
    bool on;
  };
  // Seven of the nine combinations; the two left out are those where both keys hold the same
  // value. The last two rows set the keys against each other, and the plain one wins both times.
  const Case cases[] = {
      {QVariant(), QVariant(), false},
      {true, QVariant(), true},
      {false, QVariant(), false},
      {QVariant(), true, true},
      {QVariant(), false, false},
      {false, true, false},
      {true, false, true},
  };
  auto& defaults = platform::UserDefaults::standard();
  for (const Case& c : cases) {
    // An invalid QVariant has to count as no value. Row three leaves the plain key at false; if
    // that survived into row four, the dotted true would be ignored and the switch would read off
    // instead of on.
    defaults.setObject(c.plain, QStringLiteral("DownAndConvertOneMode"));
    defaults.setObject(c.dotted, QStringLiteral("values.DownAndConvertOneMode"));
    EXPECT_EQ(DownloadedViewCtrl::isDownAndConvertOneMode(), c.on)
        << c.plain.toString().toStdString() << " / " << c.dotted.toString().toStdString();
  }
  // This test runs without the fixture, so it tidies up the shared defaults itself.
  defaults.removeObjectForKey(QStringLiteral("DownAndConvertOneMode"));
  defaults.removeObjectForKey(QStringLiteral("values.DownAndConvertOneMode"));
}

TEST_F(OneStepTest, OutputNamesCarrySizeAndTitleAndAvoidTakenNames) {
  const QString clip = downloads_ + QStringLiteral("/clip.mp4");
  struct Case {
    const char* what;
    int formatID;
    const char* expected;
    bool takeIt;  // the name then exists for the next case
  };
  // The rows build on each other: the first writes clip_1280x720_MP4.mp4, so the second gets (1),
  // and with both present the third gets (2). The counter stands before the format title. Sound
  // names carry no size, although 1280 and 720 are passed for them too.
  const Case cases[] = {
      {"video", kWebMp4, "clip_1280x720_MP4.mp4", true},
      {"video, taken", kWebMp4, "clip_1280x720(1)_MP4.mp4", true},
      {"video, twice taken", kWebMp4, "clip_1280x720(2)_MP4.mp4", false},
      {"sound", kTitledMp3, "clip_MP3.mp3", true},
      {"sound, taken", kTitledMp3, "clip(1)_MP3.mp3", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString path = list().targetFilePathWith(clip, 1280, 720, c.formatID);
    EXPECT_EQ(path, downloads_ + QLatin1Char('/') + QLatin1String(c.expected));
    if (c.takeIt) {
      // An assertion that ends the test, since the next row's expected number depends on this file
      // being there.
      ASSERT_TRUE(testsupport::writeFile(path, "taken"));
    }
  }
  // An empty source and an unknown format ID both give a null string, which is stricter than an
  // empty one: QString("") would fail here.
  EXPECT_TRUE(list().targetFilePathWith(QString(), 1280, 720, kWebMp4).isNull());
  EXPECT_TRUE(list().targetFilePathWith(clip, 1280, 720, 123456789).isNull());

  // A missing folder is made; a title with a slash stays one name; a long
  // name is shortened to what the file system takes.
  const QString deeper = downloads_ + QStringLiteral("/new/folder/clip.mp4");
  // A copy is changed, not the catalogue's own item, so kWebMp4 keeps its ID and title for the
  // checks further down.
  auto slashed = std::make_shared<FormatItem>(*catalogue().formatItemForID(kWebMp4));
  slashed->setID(990002);
  slashed->setTitle(QStringLiteral("AVI/DivX"));
  catalogue().registerFormatItem(slashed);
  const QString slashedPath = list().targetFilePathWith(deeper, 640, 480, 990002);
  EXPECT_EQ(slashedPath, downloads_ + QStringLiteral("/new/folder/clip_640x480_AVI-DivX.mp4"));
  EXPECT_TRUE(QFileInfo(downloads_ + QStringLiteral("/new/folder")).isDir());
  // The character takes two bytes in UTF-8, so these 250 characters make 500 bytes. A limit
  // counted in characters would wrongly let the name through.
  const QString longName =
      downloads_ + QLatin1Char('/') + QString(250, QChar(0x00E9)) + QStringLiteral(".mp4");
  const QString shortened = list().targetFilePathWith(longName, 1920, 1080, kWebMp4);
  EXPECT_LE(QFileInfo(shortened).fileName().toUtf8().size(), 255);
  // The base name gives way and the ending stays whole. The ending takes 18 of the 255 bytes,
  // which leaves 237, room for 118 two-byte characters.
  EXPECT_TRUE(QFileInfo(shortened).fileName().endsWith(QStringLiteral("_1920x1080_MP4.mp4")));
}

TEST_F(OneStepTest, ADownloadIsConvertedIntoAnMp3ThatTakesItsPlace) {
  storeFormat(kTitledMp3, QStringLiteral("MP3"));
  const QString source = download(testsupport::fixtureMp4(), QStringLiteral("clip.mp4"));
  list().addNodeByFinishedTask(finished(source));
  ASSERT_TRUE(testsupport::waitFor([&] { return list().downloadedNodeArr().size() == 1; }, 60000));
  const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
  ASSERT_TRUE(item->isDownAndConvertOneMode());
  EXPECT_TRUE(list().isHasConvertingTask());
  // Holding the task here keeps it alive for the error text below, even if the item lets go of it
  // when the conversion ends.
  const IM_ConvertTaskPtr task = item->converterItem();
  ASSERT_TRUE(task);
  // While it is being written the output bears the format title. The plain name clip.mp3 comes
  // after success.
  EXPECT_EQ(task->outputFile(), downloads_ + QStringLiteral("/clip_MP3.mp3"));
  EXPECT_EQ(list().converterTaskManager()->maxNumOfConvTasks(), 1);

  // Waiting for "at least converted" also ends on a later status value, so the next assertion can
  // report the task's error at once instead of after two minutes.
  ASSERT_TRUE(testsupport::waitFor(
      [&] { return item->taskStatus() >= DownloadedItem::kTaskConverted; }, 120000));
  ASSERT_EQ(item->taskStatus(), DownloadedItem::kTaskConverted)
      << task->lastErrorString().toStdString();
  EXPECT_FALSE(list().isHasConvertingTask());
  EXPECT_EQ(item->status(), DownloadedItem::kStatusConverted);
  // The MP3 has the download's name; the download went to the trash.
  const QString mp3 = downloads_ + QStringLiteral("/clip.mp3");
  EXPECT_EQ(item->filePath(), mp3);
  EXPECT_FALSE(QFileInfo::exists(source));
  EXPECT_FALSE(QFileInfo::exists(downloads_ + QStringLiteral("/clip_MP3.mp3")));
  const QJsonObject info = probe(mp3);
  EXPECT_EQ(info.value("format").toObject().value("format_name").toString(), QStringLiteral("mp3"));
  EXPECT_NEAR(info.value("format").toObject().value("duration").toString().toDouble(), 2.0, 0.3);
  EXPECT_EQ(item->videoSize(), QFileInfo(mp3).size());
  EXPECT_GE(scheduledTaskPosts_, 2);

  const QList<QVariantMap> rows = LibraryFile(libraryPath()).downloaded();
  // Still one row: the download's own record now describes the MP3, and no second one was added.
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows.first().value("FilePath").toString(), mp3);
  EXPECT_EQ(rows.first().value("Status").toLongLong(), 5);
  EXPECT_EQ(rows.first().value("Size").toLongLong(), QFileInfo(mp3).size());
}

TEST_F(OneStepTest, WithoutAUsableFormatRecordNothingIsConverted) {
  struct Case {
    const char* what;
    QVariantMap record;
  };
  QVariantMap shortRecord = oneStepRecord(kTitledMp3, QStringLiteral("MP3"));
  // Format and title stay usable; the parameter block alone is replaced, so a rejection can be put
  // down to its contents.
  shortRecord.insert(QStringLiteral("encParam"), QByteArray(100, '\0'));
  const Case cases[] = {{"no record", {}},
                        {"a record cut short", shortRecord},
                        {"an unknown format", oneStepRecord(123456789, QStringLiteral("?"))}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The empty map of the first case becomes an invalid QVariant, so the key holds no value at
    // all rather than an empty record.
    platform::UserDefaults::standard().setObject(
        c.record.isEmpty() ? QVariant() : QVariant(c.record),
        QStringLiteral("OneModeConvertSetingParam"));
    const QString source =
        download(testsupport::fixtureMp4(), QStringLiteral("kept%1.mp4").arg(n++));
    list().addNodeByFinishedTask(finished(source));
    ASSERT_TRUE(waitIdle());
    // New files go to the top, so the front node is the one added in this round, while the earlier
    // rounds' rows stay below it.
    const DownloadedItemPtr item = list().downloadedNodeArr().front()->downloadItem();
    EXPECT_EQ(item->filePath(), source);
    EXPECT_FALSE(item->converterItem());
    // No task will come to move the item on, so it must not be left marked as requested.
    EXPECT_NE(item->status(), DownloadedItem::kStatusOneModeRequested);
    EXPECT_FALSE(list().isHasConvertingTask());
    EXPECT_TRUE(QFileInfo::exists(source));
  }
}

TEST_F(OneStepTest, ARunningConversionStopsAndLeavesNoOutput) {
  const QString fixture = longClip();
  ASSERT_FALSE(fixture.isEmpty());
  storeFormat(kMp4Hd720, QStringLiteral("MP4-HD 720P"));
  // With the switch off, adding the file reads it without converting. The test can then start the
  // conversion itself at a known moment; the stored format is still needed for that.
  platform::UserDefaults::standard().setBool(false, QStringLiteral("DownAndConvertOneMode"));
  struct Case {
    const char* what;
    std::function<void(DownloadedViewCtrl&, const DownloadNodePtr&)> stop;
  };
  const Case cases[] = {
      {"stop", [](DownloadedViewCtrl& l,
                  const DownloadNodePtr& n) { l.stopTaskItemForDownloadedItem(n, false); }},
      {"row deleted",
       [](DownloadedViewCtrl& l, const DownloadNodePtr& n) { l.taskItemWillDelete(n); }},
  };
  int n = 0;
  QStringList sources;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString source = download(fixture, QStringLiteral("long%1.mkv").arg(n++));
    list().addNodeByFinishedTask(finished(source));
    ASSERT_TRUE(waitIdle());
    const DownloadNodePtr node = list().downloadedNodeArr().front();
    const DownloadedItemPtr item = node->downloadItem();
    ASSERT_FALSE(item->converterItem()) << "the switch is off";
    EXPECT_FALSE(list().isHasConvertingTask());

    list().DownloadedItemToConvertForOneMode(node);
    const IM_ConvertTaskPtr task = item->converterItem();
    ASSERT_TRUE(task);
    const QString output = task->outputFile();
    // n was already raised when the source was named, so round one has n = 1 and expects
    // long0_1280x720_HD 720P.mp4. The title in the name differs from the "MP4-HD 720P" stored in
    // the record.
    EXPECT_EQ(output, downloads_ + QStringLiteral("/long%1_1280x720_HD 720P.mp4").arg(n - 1));
    EXPECT_TRUE(list().isHasConvertingTask());
    // Stopping a task that has not begun would prove little, so wait until the conversion is
    // really under way.
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return item->taskStatus() == DownloadedItem::kTaskConverting; }, 60000));
    // Counted just before the stop, so that the growth checked below comes from the stop and not
    // from earlier progress.
    const int told = int(delegate_.calls.size());
    c.stop(list(), node);
    EXPECT_FALSE(list().isHasConvertingTask());
    EXPECT_GT(int(delegate_.calls.size()), told);
    // The list reports no conversion as soon as the stop returns, but the task may still be
    // winding down. Its final state and the missing output can be judged after it has finished.
    ASSERT_TRUE(task->waitForFinished(30000));
    EXPECT_EQ(task->state(), unsigned(kConvertTaskCanceled));
    // The item drops its task separately from the task's end, so this is polled too.
    ASSERT_TRUE(testsupport::waitFor([&] { return !item->converterItem(); }, 10000));
    EXPECT_EQ(item->taskStatus(), DownloadedItem::kTaskNone);
    EXPECT_EQ(item->status(), DownloadedItem::kStatusNormal);
    EXPECT_FALSE(QFileInfo::exists(output));
    sources << QFileInfo(source).fileName();
    // The names pile up: round two expects long0.mkv and long1.mkv, and sorting by name matches
    // the order they were appended in. Hidden files are listed so that a dot-named work file would
    // show up.
    EXPECT_EQ(QDir(downloads_).entryList(QDir::Files | QDir::Hidden, QDir::Name), sources)
        << "no output or work file left in the folder";
    EXPECT_EQ(QFileInfo(source).size(), QFileInfo(fixture).size()) << "the download is untouched";
  }
}

}  // namespace
