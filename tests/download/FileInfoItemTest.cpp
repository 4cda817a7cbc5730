/*
 * Exercises the stored record of a downloaded video and its richer subclass: the archive format,
 * copying, names derived from the path, observer calls, display texts, free file names and the
 * steps that follow a conversion. Archive tests write a record, look at the raw property list and
 * then read it back as an object. Conversion tests mostly work on real files and judge the result
 * by what is left on disk, in the record and in the trash. The trash is looked up under
 * XDG_DATA_HOME, so that variable has to point to a place the tests may change. The record writer
 * is shared by all items, which is why the fixture that replaces it also puts it back.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "DownloadedItem.h"
#include "DownloadedItemObserver.h"
#include "FileInfoItem.h"
#include "KeyedArchiver.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "TestSupport.h"

namespace {

using platform::KeyedArchiver;
using platform::KeyedUnarchiver;

// Whatever an earlier run left under this name is deleted first, so each name should belong to one
// test. A second call with the same name wipes the files made after the first. The path has no
// slash at its end, and callers add their own.
QString tempFolder(const QString& name) {
  const QString dir = testsupport::homeDir() + QStringLiteral("/records/") + name;
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  return dir;
}

// Sets the archived fields and also some that the archive leaves out: the resolution text, the
// one-step flag and the playlist name. Those have to be set here, or the checks that they are
// missing after a round trip would prove nothing.
DownloadedItemPtr fullItem() {
  auto item = DownloadedItem::create();
  item->setFileID(42);
  item->setPageURL(QStringLiteral("https://video.example/watch?v=abc"));
  item->setFilePath(QStringLiteral("/media/clips/holiday.mp4"));
  item->setSubtitlePath(QStringLiteral("/media/clips/holiday.en.srt"));
  item->setThumbnailPath(QStringLiteral("/data/Thumbnail/42.jpg"));
  item->setIconFilePath(QStringLiteral("/data/Favicon/example.png"));
  item->setStrResolution(QStringLiteral("1280*720"));
  item->setTime(75.25);
  // Larger than 4294967295, so a size squeezed through 32 bits on its way would come back as
  // 705032827 and fail the checks.
  item->setVideoSize(Q_INT64_C(5000000123));
  item->setResolution(720);
  item->setVideoWidth(1280);
  item->setVideoHeight(720);
  item->setVideoFrame(29.97);
  item->setVideoBitrate(2500000);
  item->setIsDownAndConvertOneMode(true);
  item->setPlaylistName(QStringLiteral("Trip"));
  return item;
}

// The archive as plain property-list data, top object resolved.
QVariantMap archivedFields(const QByteArray& data) {
  // Data that does not parse gives an empty map, which to a caller looks like an archive with no
  // keys at all.
  const auto plist = platform::PropertyList::fromData(data);
  if (!plist) return {};
  const QVariantMap top = plist->toMap();
  const QVariantList objects = top.value(QStringLiteral("$objects")).toList();
  // A keyed archive is a flat table, $objects, whose entries refer to one another by index. The
  // root entry under $top holds the index of the archived record.
  const auto uid = top.value(QStringLiteral("$top"))
                       .toMap()
                       .value(QStringLiteral("root"))
                       .value<platform::PlistUID>();
  // An index outside the table gives an empty value and so an empty map, because QList::value does
  // not fail on a bad index.
  QVariantMap fields = objects.value(int(uid.value)).toMap();
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    // Numbers stand in the record itself, while strings are held as an index into the table. The
    // loop swaps each such index for the entry it names, one level deep. $class is left as an
    // index, since it leads to the class description and not to a field.
    if (it.value().canConvert<platform::PlistUID>() && it.key() != QLatin1String("$class"))
      it.value() = objects.value(int(it.value().value<platform::PlistUID>().value));
  }
  return fields;
}

// Checks one archive file in three ways: as raw property-list data, through Python, and by reading
// it back into an object. A mistake made alike in writing and reading would pass the last check,
// but not the first two.
TEST(FileInfoItemArchive, EveryKeyRoundTripsAndStandardToolsReadIt) {
  FileInfoItem::registerArchiveClasses();
  const auto item = fullItem();
  const QString path = tempFolder(QStringLiteral("archive")) + QStringLiteral("/item.archive");
  ASSERT_TRUE(
      KeyedArchiver::archiveRootObject(QVariant::fromValue(platform::CodingPtr(item)), path));

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QVariantMap fields = archivedFields(file.readAll());
  // The keys are spelled out as literals because they are the stored format: renaming one in both
  // the writer and the reader still fails here. Note that the file ID is kept under "Identity".
  EXPECT_EQ(fields.value("Identity").toLongLong(), 42);
  EXPECT_EQ(fields.value("strPageURL").toString(), item->pageURL());
  EXPECT_EQ(fields.value("strFilePath").toString(), item->filePath());
  // Compared with the literal because subtitlePath() looks at the disk, and this test creates no
  // such subtitle file. The stored value is what the archive has to hold.
  EXPECT_EQ(fields.value("subtitlePath").toString(), QStringLiteral("/media/clips/holiday.en.srt"));
  EXPECT_EQ(fields.value("thumbnailPath").toString(), item->thumbnailPath());
  EXPECT_EQ(fields.value("iconFilePath").toString(), item->iconFilePath());
  EXPECT_DOUBLE_EQ(fields.value("videoTime").toDouble(), 75.25);
  EXPECT_EQ(fields.value("videoSize").toLongLong(), Q_INT64_C(5000000123));
  EXPECT_EQ(fields.value("resolution").toLongLong(), 720);
  EXPECT_EQ(fields.value("videoWidth").toLongLong(), 1280);
  EXPECT_EQ(fields.value("videoHeight").toLongLong(), 720);
  EXPECT_DOUBLE_EQ(fields.value("videoFrame").toDouble(), 29.97);
  EXPECT_EQ(fields.value("videoBitrate").toLongLong(), 2500000);
  // Both fields were set on the item, so their absence shows that the archive skips them and not
  // that they were empty.
  EXPECT_FALSE(fields.contains("strResolution"));
  EXPECT_FALSE(fields.contains("playlistName"));

  // Python's plistlib reads the same archive.
  QByteArray out;
  // The script follows the root index to the record, then prints the class name, a number held in
  // place and a string reached through its index. The archive path is passed as an argument, so it
  // needs no quoting inside the script.
  const QString script = QStringLiteral(
      "import plistlib,sys\n"
      "a=plistlib.load(open(sys.argv[1],'rb'))\n"
      "o=a['$objects']; r=o[a['$top']['root'].data]\n"
      "print(o[r['$class'].data]['$classname'], r['videoSize'], o[r['strFilePath'].data])\n");
  // The test needs a python3 it can start. Any exit code other than 0 ends it here, before the
  // output is compared.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("python3"), {QStringLiteral("-c"), script, path},
                                    &out),
            0);
  EXPECT_EQ(out.trimmed(), QByteArray("DownloadedItem 5000000123 /media/clips/holiday.mp4"));

  // Back as a DownloadedItem with its file fields only.
  const auto value = KeyedUnarchiver::unarchiveObjectWithFile(path);
  ASSERT_TRUE(value.has_value());
  // The cast succeeds only if the class name in the archive brought back the derived type. A plain
  // FileInfoItem would give null and stop the test before the pointer is used.
  const auto back =
      std::dynamic_pointer_cast<DownloadedItem>(FileInfoItem::fromArchivedValue(*value));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->fileID(), 42);
  EXPECT_EQ(back->pageURL(), item->pageURL());
  EXPECT_EQ(back->filePath(), item->filePath());
  // The stored path is compared on both sides, as it does not depend on which files exist.
  EXPECT_EQ(back->storedSubtitlePath(), item->storedSubtitlePath());
  EXPECT_EQ(back->thumbnailPath(), item->thumbnailPath());
  EXPECT_EQ(back->iconFilePath(), item->iconFilePath());
  EXPECT_DOUBLE_EQ(back->time(), 75.25);
  EXPECT_EQ(back->videoSize(), Q_INT64_C(5000000123));
  EXPECT_EQ(back->resolution(), 720);
  EXPECT_EQ(back->videoWidth(), 1280);
  EXPECT_EQ(back->videoHeight(), 720);
  EXPECT_DOUBLE_EQ(back->videoFrame(), 29.97);
  EXPECT_EQ(back->videoBitrate(), 2500000);
  // Fields left out of the archive come back with their unset values: null strings and a flag that
  // is off, although the item that was archived had all three set.
  EXPECT_TRUE(back->strResolution().isNull());
  EXPECT_FALSE(back->isDownAndConvertOneMode());
  EXPECT_TRUE(back->playlistName().isNull());
}

// A string that is empty or null is not written at all, so both read back as null and the
// difference between them is lost. In the third case strFilePath is present and "/a/b.mkv"
// returns, while strPageURL is absent and reads as null.
TEST(FileInfoItemArchive, AbsentAndEmptyKeys) {
  FileInfoItem::registerArchiveClasses();
  struct Case {
    // Printed with each failed check, since the three cases share the same lines.
    const char* what;
    QString filePath;
    QString pageURL;
  };
  const Case cases[] = {
      {"both empty", QLatin1String(""), QLatin1String("")},
      {"both null", QString(), QString()},
      {"only a path", QStringLiteral("/a/b.mkv"), QLatin1String("")},
  };
  for (const Case& c : cases) {
    auto item = FileInfoItem::create();
    item->setFilePath(c.filePath);
    item->setPageURL(c.pageURL);
    const QByteArray data =
        KeyedArchiver::archivedData(QVariant::fromValue(platform::CodingPtr(item)));
    const QVariantMap fields = archivedFields(data);
    // isEmpty() is true for null strings as well, so one expression covers all three cases.
    EXPECT_EQ(fields.contains("strFilePath"), !c.filePath.isEmpty()) << c.what;
    EXPECT_FALSE(fields.contains("strPageURL")) << c.what;
    EXPECT_FALSE(fields.contains("subtitlePath")) << c.what;
    const auto value = KeyedUnarchiver::unarchiveObjectWithData(data);
    ASSERT_TRUE(value.has_value()) << c.what;
    const auto back = FileInfoItem::fromArchivedValue(*value);
    ASSERT_TRUE(back) << c.what;
    EXPECT_TRUE(back->pageURL().isNull()) << c.what;
    EXPECT_EQ(back->filePath().isNull(), c.filePath.isEmpty()) << c.what;
  }

  // An archive written without any of the keys reads as zeros and nulls.
  class Bare : public platform::Coding {
   public:
    // The archive carries the name FileInfoItem, so the reader builds a real FileInfoItem from a
    // record that has a class but no fields. The list runs from the class itself to its base.
    QStringList archiveClassHierarchy() const override {
      return {QStringLiteral("FileInfoItem"), QStringLiteral("NSObject")};
    }
    // Nothing is written here, so every key the reader asks for is missing. Reading must go on
    // with defaults and must not reject the archive.
    void encodeWithCoder(KeyedArchiver&) const override {}
  };
  const auto value = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedData(
      QVariant::fromValue(platform::CodingPtr(std::make_shared<Bare>()))));
  ASSERT_TRUE(value.has_value());
  const auto bare = FileInfoItem::fromArchivedValue(*value);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->fileID(), 0);
  EXPECT_EQ(bare->videoSize(), 0);
  EXPECT_EQ(bare->time(), 0.0);
  EXPECT_TRUE(bare->filePath().isNull());
  EXPECT_TRUE(bare->thumbnailPath().isNull());
}

// A copy of a DownloadedItem is a plain FileInfoItem, so the cast gives null and the fields of the
// subclass are not carried over. The test then changes the original and turns the copy back into a
// DownloadedItem.
TEST(FileInfoItemCopy, IsAPlainIndependentRecord) {
  const QString dir = tempFolder(QStringLiteral("copy"));
  // The subtitle file has to exist before the copy is made, because a path beside the video is
  // answered only for a file that is there. With the stored path cleared below, holiday.srt is the
  // one that copy() finds for holiday.mp4.
  testsupport::writeFile(dir + QStringLiteral("/holiday.srt"), "1\n");
  auto item = fullItem();
  item->setFilePath(dir + QStringLiteral("/holiday.mp4"));
  item->setSubtitlePath(QString());

  const FileInfoItemPtr copy = item->copy();
  EXPECT_EQ(std::dynamic_pointer_cast<DownloadedItem>(copy), nullptr);
  EXPECT_EQ(copy->fileID(), 42);
  EXPECT_EQ(copy->videoSize(), item->videoSize());
  EXPECT_DOUBLE_EQ(copy->videoFrame(), 29.97);
  // The copy takes the derived subtitle path, not the stored one.
  EXPECT_EQ(copy->storedSubtitlePath(), dir + QStringLiteral("/holiday.srt"));
  EXPECT_TRUE(copy->strResolution().isNull());

  // The original is changed after the copy was taken. If the two shared their data, the copy would
  // now show x.mkv and a size of 1.
  item->setFilePath(QStringLiteral("/elsewhere/x.mkv"));
  item->setVideoSize(1);
  EXPECT_EQ(copy->filePath(), dir + QStringLiteral("/holiday.mp4"));
  EXPECT_EQ(copy->videoSize(), Q_INT64_C(5000000123));

  // The way back: a DownloadedItem is built from the plain record and takes over its file fields.
  const auto fromRecord = DownloadedItem::initWithFileInfoItem(*copy);
  EXPECT_EQ(fromRecord->filePath(), copy->filePath());
  EXPECT_EQ(fromRecord->resolution(), 720);
}

// The suffix is what follows the last dot of the file name, and only that part is cut off:
// "archive.tar.gz" gives "archive.tar" and "gz". Dots in folder names do not count, and neither
// does a leading dot, so ".hidden" is all name while ".hidden.mkv" has the suffix "mkv". fileExt()
// and fileSuffix() must agree in every case.
TEST(FileInfoItemNames, FileNameAndSuffix) {
  struct Case {
    const char* path;
    const char* name;
    const char* suffix;
  };
  const Case cases[] = {
      {"/v/clip.mp4", "clip", "mp4"},
      {"/v/noext", "noext", ""},
      {"/v.folder/with.dots/movie", "movie", ""},
      {"/v.folder/archive.tar.gz", "archive.tar", "gz"},
      {"/home/u/.hidden", ".hidden", ""},
      {"/home/u/.hidden.mkv", ".hidden", "mkv"},
      {"relative.webm", "relative", "webm"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    auto item = FileInfoItem::create();
    item->setFilePath(QString::fromUtf8(c.path));
    EXPECT_EQ(item->fileName(), QString::fromUtf8(c.name)) << c.path;
    EXPECT_EQ(item->fileExt(), QString::fromUtf8(c.suffix)) << c.path;
    EXPECT_EQ(item->fileSuffix(), QString::fromUtf8(c.suffix)) << c.path;
  }
}

// The answer is worked out again at each call from the files on disk, so it changes as the test
// adds files although the item itself stays the same.
TEST(FileInfoItemNames, SubtitlePathPrefersStoredThenBeside) {
  const QString dir = tempFolder(QStringLiteral("subs"));
  auto item = FileInfoItem::create();
  item->setFilePath(dir + QStringLiteral("/talk.mkv"));
  item->setSubtitlePath(dir + QStringLiteral("/other/talk.vtt"));
  // A path is stored, but its file does not exist and there is no talk.srt either, so the answer
  // is null.
  EXPECT_TRUE(item->subtitlePath().isNull());

  testsupport::writeFile(dir + QStringLiteral("/talk.srt"), "1\n");
  // The stored file is still missing, so the .srt with the video's base name in the same folder is
  // used.
  EXPECT_EQ(item->subtitlePath(), dir + QStringLiteral("/talk.srt"));

  // Once the stored file exists it wins, although talk.srt is still there. The test creates no
  // "other" folder itself and leaves that to writeFile.
  testsupport::writeFile(dir + QStringLiteral("/other/talk.vtt"), "WEBVTT\n");
  EXPECT_EQ(item->subtitlePath(), dir + QStringLiteral("/other/talk.vtt"));
  EXPECT_EQ(item->storedSubtitlePath(), dir + QStringLiteral("/other/talk.vtt"));
}

// Keeps each call as a line of text, so a test can check both the number and the order of calls.
// The hook runs after the event is noted, so an observer that removes itself from within the hook
// still has that event in its list.
class RecordingObserver : public DownloadedItemObserver {
 public:
  void taskDidChangeProgress(DownloadedItem* item, int percent) override {
    (void)item;
    events.push_back(QStringLiteral("progress %1").arg(percent));
    if (onCall) onCall();
  }
  void taskDidChangeState(DownloadedItem* item) override {
    (void)item;
    events.push_back(QStringLiteral("state"));
    if (onCall) onCall();
  }
  QStringList events;
  // Empty unless a test sets it. It is tested before each use because calling an empty
  // std::function throws.
  std::function<void()> onCall;
};

// The list of observers may change while it is being walked: the rounds below remove two observers
// and add one from inside a callback. The item is given plain addresses of objects on this test's
// stack.
TEST(DownloadedItemObservers, ToldOnceAndRemovableMidNotification) {
  auto item = DownloadedItem::create();
  RecordingObserver first, second, third;
  item->addDelegate(&first);
  // Added twice on purpose. The single "progress 30" below shows that the second call has no
  // effect.
  item->addDelegate(&first);
  item->addDelegate(&second);
  item->addDelegate(&third);

  item->sendTaskProgressChanged(30);
  EXPECT_EQ(first.events, QStringList{QStringLiteral("progress 30")});
  EXPECT_EQ(third.events, QStringList{QStringLiteral("progress 30")});

  // The first observer removes itself and the third while being told.
  first.onCall = [&] {
    // Both removals happen while the item is still telling its observers. The second one must
    // still be told, and the third, not yet reached, must be left out of this very round.
    item->removeDelegate(&first);
    item->removeDelegate(&third);
  };
  item->sendTaskDidChangeState();
  // The two events are "progress 30" and "state"; the second was noted before the hook removed the
  // observer.
  EXPECT_EQ(first.events.size(), 2);
  EXPECT_EQ(second.events.last(), QStringLiteral("state"));
  // Still only "progress 30", so a removal takes effect at once and not from the next round on.
  EXPECT_EQ(third.events.size(), 1);

  // An observer added mid-notification hears the next one.
  RecordingObserver late;
  second.onCall = [&] { item->addDelegate(&late); };
  item->sendTaskDidChangeState();
  EXPECT_TRUE(late.events.isEmpty());
  // Without this the next notification would add the late observer once more.
  second.onCall = nullptr;
  item->sendTaskProgressChanged(60);
  EXPECT_EQ(late.events, QStringList{QStringLiteral("progress 60")});
  // Two more notifications went out after the first observer had left, and neither reached it.
  EXPECT_EQ(first.events.size(), 2);
}

TEST(DownloadedItemTexts, RemainingTimeAndPercent) {
  struct Case {
    unsigned seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "1 second remaining"},     {1, "1 second remaining"},
      {2, "2 seconds remaining"},    {59, "59 seconds remaining"},
      {60, "1 minute remaining"},    {61, "1.0 minutes remaining"},
      {90, "1.5 minutes remaining"}, {3599, "60.0 minutes remaining"},
      {3600, "1 hour remaining"},    {3601, "1.0 hours remaining"},
      {5400, "1.5 hours remaining"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DownloadedItem::remainingTimeText(c.seconds), QString::fromUtf8(c.text)) << c.seconds;

  auto item = DownloadedItem::create();
  item->setPercent(42);
  EXPECT_EQ(item->percentString(), QStringLiteral("42%"));
}

// A free name is returned unchanged, otherwise a number in brackets is counted up from 1. With
// a.mp4 and a(1).mp4 taken the answer is a(2).mp4. A number already at the end is replaced, so
// clip(3).mp4 tries clip(1).mp4 first. "(2)" with nothing before it and "(y)", which is no number,
// belong to the name and stay.
TEST(DownloadedItemFiles, UnusedNames) {
  const QString dir = tempFolder(QStringLiteral("names"));
  for (const char* name : {"a.mp4", "a(1).mp4", "clip(3).mp4", "(2).mp4", "bare", "x(y).mkv"})
    testsupport::writeFile(dir + QLatin1Char('/') + QString::fromUtf8(name), "x");
  struct Case {
    const char* taken;
    const char* answer;
  };
  const Case cases[] = {
      {"free.mp4", "free.mp4"},  {"a.mp4", "a(2).mp4"}, {"clip(3).mp4", "clip(1).mp4"},
      {"(2).mp4", "(2)(1).mp4"}, {"bare", "bare(1)"},   {"x(y).mkv", "x(y)(1).mkv"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(
        DownloadedItem::getUnUsedLocalFileName(dir + QLatin1Char('/') + QString::fromUtf8(c.taken)),
        dir + QLatin1Char('/') + QString::fromUtf8(c.answer))
        << c.taken;
}

}  // namespace

namespace {

// Gives each test a folder named after it and collects the path of every item handed to the record
// writer, so the tests can tell whether and when a record was saved.
class OneStepMode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempFolder(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The path is noted at the moment of the call, so an entry also shows which path the item had
    // when it was saved.
    DownloadedItem::setRecordWriter([this](DownloadedItem& item) { written << item.filePath(); });
  }
  // The writer belongs to the class and the lambda holds this fixture. Left in place, it would
  // write into a destroyed object when a later test saves an item.
  void TearDown() override { DownloadedItem::setRecordWriter(nullptr); }

  QString dir;
  QStringList written;
};

// The output keeps its folder and extension but takes the base name of the download:
// out/talk-converted.mp4 becomes out/talk.mp4. The record then points there, and talk.webm goes to
// the trash.
TEST_F(OneStepMode, TheOutputTakesTheDownloadsPlaceBeforeTheDownloadIsTrashed) {
  const QString source = dir + QStringLiteral("/talk.webm");
  const QString out = dir + QStringLiteral("/out/talk-converted.mp4");
  ASSERT_TRUE(testsupport::writeFile(source, "downloaded"));
  ASSERT_TRUE(testsupport::writeFile(out, "converted file"));
  auto item = DownloadedItem::create();
  item->setFilePath(source);
  item->setIsDownAndConvertOneMode(true);
  // The task only carries the output path. The step after a conversion is called directly, so
  // nothing is converted.
  IM_ConvertTask task(nullptr, out);

  item->finishConvertAfterDoSomething(&task);
  EXPECT_EQ(item->filePath(), dir + QStringLiteral("/out/talk.mp4"));
  EXPECT_EQ(testsupport::readFile(item->filePath()), QByteArray("converted file"));
  // The length of "converted file", so the size is taken from the new file and not from the 10
  // bytes of the download.
  EXPECT_EQ(item->videoSize(), 14);
  EXPECT_EQ(item->status(), DownloadedItem::kStatusConverted);
  EXPECT_FALSE(QFileInfo::exists(out));
  EXPECT_FALSE(QFileInfo::exists(source));
  const QString trashed =
      qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/talk.webm");
  EXPECT_EQ(testsupport::readFile(trashed), QByteArray("downloaded"));
  // One entry with the new path: the record is saved once, after its path was changed.
  EXPECT_EQ(written, QStringList{item->filePath()});
}

TEST_F(OneStepMode, AFailedMoveKeepsTheDownload) {
  // The download's name with the output's longer extension is too long for
  // the file system, so the move cannot happen.
  const QString base = QString(250, QLatin1Char('n'));
  // The usual limit for a file name is 255 bytes. 250 + 4 for ".mp4" is 254 and fits, while 250 +
  // 7 for ".mkv123" is 257 and does not, so the download can be written but the move must fail.
  const QString source = dir + QLatin1Char('/') + base + QStringLiteral(".mp4");
  const QString out = dir + QStringLiteral("/converted.mkv123");
  ASSERT_TRUE(testsupport::writeFile(source, "downloaded"));
  ASSERT_TRUE(testsupport::writeFile(out, "converted"));
  auto item = DownloadedItem::create();
  item->setFilePath(source);
  item->setIsDownAndConvertOneMode(true);
  IM_ConvertTask task(nullptr, out);

  item->finishConvertAfterDoSomething(&task);
  EXPECT_EQ(item->filePath(), source);
  EXPECT_EQ(testsupport::readFile(source), QByteArray("downloaded"));
  EXPECT_EQ(testsupport::readFile(out), QByteArray("converted"));
  // The 10 bytes of "downloaded", as the record still describes the download and not the 9 bytes
  // of the output.
  EXPECT_EQ(item->videoSize(), 10);
  // The record is saved after a failed move too, with its old path.
  EXPECT_EQ(written, QStringList{source});
}

// The one-step flag is not set here, so the record keeps its own path and no file is moved. The
// size changes from 999 to 5, the length of the converted file.
TEST_F(OneStepMode, OffTheRecordTakesTheConvertedSize) {
  const QString converted = dir + QStringLiteral("/clip.mp3");
  ASSERT_TRUE(testsupport::writeFile(converted, "12345"));
  auto item = DownloadedItem::create();
  item->setFilePath(dir + QStringLiteral("/clip.mp4"));
  item->setVideoSize(999);
  item->setCovertedFilePath(converted);
  IM_ConvertTask task(nullptr, converted);
  item->finishConvertAfterDoSomething(&task);
  EXPECT_EQ(item->videoSize(), 5);
  EXPECT_EQ(item->filePath(), dir + QStringLiteral("/clip.mp4"));
  EXPECT_EQ(item->status(), DownloadedItem::kStatusConverted);
  // In this mode the step does not call the record writer.
  EXPECT_TRUE(written.isEmpty());
}

}  // namespace

namespace {

// A home trash that cannot take anything: its place is held by a plain file.
class RefusingTrash {
 public:
  // An earlier test may have left a real trash folder, which has to go before a file can take its
  // name. The parent folder is created in case nothing has made it yet.
  RefusingTrash() : path_(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")) {
    QDir(path_).removeRecursively();
    QDir().mkpath(QFileInfo(path_).path());
    ok_ = testsupport::writeFile(path_, "not a folder");
  }
  // Frees the name again, so that later tests can have a trash folder there.
  ~RefusingTrash() { QFile::remove(path_); }
  bool ok() const { return ok_; }

 private:
  QString path_;
  bool ok_ = false;
};

// A trash folder that does not exist gives an empty list, the same as one with no files in it.
QStringList trashedNames() {
  return QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"))
      .entryList(QDir::Files | QDir::NoDotAndDotDot);
}

class ReConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tempFolder(
        QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Other tests in this program put files into the same trash, and leftovers would break the
    // check that nothing was trashed.
    QDir(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash")).removeRecursively();
  }
  QString dir;
};

// A record whose earlier conversion finished gets a new task that then ends
// without an output (cancelled, or failed because it has nothing to
// convert): the earlier output is the user's file and stays, untrashed.
TEST_F(ReConversion, AnEndedNewTaskLeavesTheEarlierOutputAlone) {
  for (const bool cancel : {true, false}) {
    SCOPED_TRACE(cancel ? "cancelled" : "failed");
    const QString earlier = dir + QStringLiteral("/talk-converted.mp4");
    ASSERT_TRUE(testsupport::writeFile(earlier, "the finished output"));
    auto item = DownloadedItem::create();
    item->setFilePath(dir + QStringLiteral("/talk.webm"));
    {
      // The test's own reference to the first task ends with this block, so the item alone decides
      // how long that task lives.
      auto first = std::make_shared<IM_ConvertTask>(nullptr, earlier);
      item->setConverterItem(first);
      item->setCovertedFilePath(earlier);  // as the finished end left it
      item->setTaskStatus(DownloadedItem::kTaskConverted);
    }
    auto again = std::make_shared<IM_ConvertTask>(nullptr, dir + QStringLiteral("/again.mp4"));
    item->setConverterItem(again);
    // Taking a new task makes the record forget the earlier output. That path must not be left for
    // the end of the new task to act on.
    EXPECT_TRUE(item->covertedFilePath().isEmpty());
    if (cancel)
      again->cancel();
    else
      again->start();
    ASSERT_TRUE(again->waitForFinished(20000));
    ASSERT_EQ(again->state(),
              cancel ? unsigned(kConvertTaskCanceled) : unsigned(kConvertTaskFailed));
    // The two ends leave different marks on the record: a cancelled task sets it back to having no
    // task, while a failed one stays visible as failed.
    EXPECT_EQ(item->taskStatus(),
              cancel ? unsigned(DownloadedItem::kTaskNone) : unsigned(DownloadedItem::kTaskFailed));
    EXPECT_EQ(testsupport::readFile(earlier), QByteArray("the finished output"));
    EXPECT_TRUE(trashedNames().isEmpty()) << trashedNames().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(item->covertedFilePath().isEmpty());
  }
}

// The when-finished action looks at every page once a conversion ends; it
// must hear of a failed end as of a finished one, or whether it runs would
// depend on which task happened to end last. A cancelled end is the user's
// own stop and signals nothing.
TEST_F(ReConversion, AFailedEndSignalsTheSchedulerAndACancelledOneDoesNot) {
  for (const bool cancel : {false, true}) {
    SCOPED_TRACE(cancel ? "cancelled" : "failed");
    int signals_ = 0;
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer refers to the counter of this pass of the loop, so it is removed again before
    // the pass ends.
    const quint64 token = center.addObserver(this, QStringLiteral("TimeForScheduledTask"),
                                             [&](const platform::Notification&) { ++signals_; });
    auto item = DownloadedItem::create();
    item->setFilePath(dir + QStringLiteral("/talk.webm"));
    auto task = std::make_shared<IM_ConvertTask>(nullptr, dir + QStringLiteral("/out.mp4"));
    item->setConverterItem(task);
    if (cancel)
      task->cancel();
    else
      task->start();
    ASSERT_TRUE(task->waitForFinished(20000));
    // A failed end stops the wait as soon as its signal arrives. For a cancelled end the wait has
    // to run its full, shorter time, since only time passing can show that no signal comes.
    testsupport::waitFor([&] { return signals_ > 0; }, cancel ? 300 : 5000);
    EXPECT_EQ(signals_, cancel ? 0 : 1);
    center.removeObserver(token);
  }
}

TEST_F(ReConversion, ATrashThatRefusesNeverLeadsToAnOutrightDelete) {
  // Must live until the end of the test, because its destructor makes the trash usable again.
  RefusingTrash trash;
  ASSERT_TRUE(trash.ok());
  const QString file = dir + QStringLiteral("/keep.mp4");
  ASSERT_TRUE(testsupport::writeFile(file, "user data"));
  // A refusal is reported as false and the file stays as it was; there is no fallback that deletes
  // it.
  EXPECT_FALSE(DownloadedItem::deleteFileToTrash(file));
  EXPECT_EQ(testsupport::readFile(file), QByteArray("user data"));

  // One step mode: the converted file takes the download's place; the
  // download, which the trash will not take, stays as it was.
  const QString source = dir + QStringLiteral("/talk.webm");
  const QString out = dir + QStringLiteral("/out/talk-converted.mp4");
  ASSERT_TRUE(testsupport::writeFile(source, "downloaded"));
  ASSERT_TRUE(testsupport::writeFile(out, "converted file"));
  auto item = DownloadedItem::create();
  item->setFilePath(source);
  item->setIsDownAndConvertOneMode(true);
  IM_ConvertTask task(nullptr, out);
  item->finishConvertAfterDoSomething(&task);
  // The record moves on to the converted file even though the download could not be trashed, so
  // both files remain.
  EXPECT_EQ(item->filePath(), dir + QStringLiteral("/out/talk.mp4"));
  EXPECT_EQ(testsupport::readFile(source), QByteArray("downloaded"));
}

}  // namespace
