// The tags the metadata editor gives a conversion item (its ID3
// information) reach the converted file: real conversions to MP4 and MP3,
// read back with ffprobe, cover picture included.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "ConvertTaskTestSupport.h"
#include "FFmpegCommand.h"
#include "IM_ID3Info.h"

using namespace convtest;

namespace {

// Milliseconds: three minutes for a whole conversion, passed to waitForFinished.
constexpr int kLong = 180000;

struct Facts {
  QJsonObject tags;         // the container's tags
  QJsonObject coverStream;  // the attached picture's stream; empty without one
};

// Runs ffprobe with JSON output and picks out the two parts the tests compare. The exit code is
// not looked at: if ffprobe fails or prints no JSON, both objects stay empty, so a failed probe
// shows up as missing tags in the caller's checks.
Facts probeTags(const QString& path) {
  Facts f;
  QByteArray out;
  testsupport::runProgram(QStringLiteral("ffprobe"),
                          {"-v", "error", "-show_format", "-show_streams", "-of", "json", path},
                          &out);
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  f.tags = root.value(QLatin1String("format")).toObject().value(QLatin1String("tags")).toObject();
  for (const QJsonValue& v : root.value(QLatin1String("streams")).toArray()) {
    const QJsonObject s = v.toObject();
    // ffprobe gives each disposition as 0 or 1, and a missing key reads as 0 through toInt, so
    // ordinary streams drop out. With several attached pictures the last one is kept.
    if (s.value(QLatin1String("disposition"))
            .toObject()
            .value(QLatin1String("attached_pic"))
            .toInt())
      f.coverStream = s;
  }
  return f;
}

class EditedTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    cover_ = out(QStringLiteral("cover art.png"));
    // The 48x32 size is read back from the MP4's picture stream, so a change here must be made in
    // that test too. The space in the file name takes such a path through the conversion as well.
    QImage img(48, 32, QImage::Format_RGB888);
    img.fill(QColor(20, 200, 40));
    ASSERT_TRUE(img.save(cover_));
  }
  QString out(const QString& name) const { return dir_.path() + QLatin1Char('/') + name; }

  // Converts the item through a task, as a conversion row does.
  void convert(const IM_MediaItemPtr& item, const QString& output) {
    // An ASSERT in this helper leaves only the helper, not the test that called it; after a failed
    // conversion the test goes on and its own checks fail too.
    IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr, true);
    ASSERT_TRUE(task);
    task->start();
    ASSERT_TRUE(task->waitForFinished(kLong));
    ASSERT_EQ(task->state(), 7u) << qPrintable(task->lastErrorString());
  }

  QTemporaryDir dir_;
  QString cover_;
};

// The editor's OK: the fields are filled, the item is marked and the block
// built; the artwork well hands over its picture afterwards.
void editLikeTheEditor(IM_ID3Info& id3, const std::function<void(IM_ID3Info&)>& fill,
                       const QString& cover) {
  // The order matters: the picture path is set after the block is built, so a cover found in the
  // output shows that a picture handed over that late is still picked up.
  fill(id3);
  id3.hasLoadID3Info = true;
  id3.setDataInfoToEncoding();
  id3.picturePath = cover;
}

TEST_F(EditedTagsTest, TvEpisodeTagsAndCoverReachAnMp4) {
  IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
  ASSERT_TRUE(item);
  editLikeTheEditor(
      *item->ID3Info(),
      [](IM_ID3Info& id3) {
        id3.videoKind = 10;
        // The colon, umlauts, quotes and comma in these values must come back unchanged, which
        // shows that no step on the way to ffmpeg splits, escapes or re-encodes them.
        id3.show = QStringLiteral("The Show: Grüße");
        id3.title = QStringLiteral("Pilot, \"part\" one");
        id3.season = 2;
        id3.episode = 5;
        id3.genre = QStringLiteral("Drama");
        id3.releaseDate = QStringLiteral("2004-05-01");
        id3.comment = QStringLiteral("A comment");
        id3.description = QStringLiteral("What happens");
        id3.artist = QStringLiteral("Someone");
      },
      cover_);
  const QString output = out(QStringLiteral("episode.mp4"));
  convert(item, output);

  const Facts f = probeTags(output);
  // These are the names ffprobe reports, not the field names: season 2 comes back as season_number
  // "2", and videoKind 10 as media_type "10". hd_video is not filled in above; it follows from the
  // picture size.
  const QList<std::pair<const char*, QString>> expected = {
      {"title", QStringLiteral("Pilot, \"part\" one")},
      {"show", QStringLiteral("The Show: Grüße")},
      {"season_number", QStringLiteral("2")},
      {"episode_sort", QStringLiteral("5")},
      {"media_type", QStringLiteral("10")},
      {"genre", QStringLiteral("Drama")},
      {"date", QStringLiteral("2004-05-01")},
      {"comment", QStringLiteral("A comment")},
      {"description", QStringLiteral("What happens")},
      {"artist", QStringLiteral("Someone")},
      {"hd_video", QStringLiteral("0")},
  };
  // A missing tag reads as an empty string, which equals none of the expected values. EXPECT lets
  // the loop go on, so one run names every wrong key.
  for (const auto& [key, value] : expected)
    EXPECT_EQ(f.tags.value(QLatin1String(key)).toString(), value) << key;
  ASSERT_FALSE(f.coverStream.isEmpty()) << "no attached picture";
  EXPECT_EQ(f.coverStream.value(QLatin1String("width")).toInt(), 48);
  EXPECT_EQ(f.coverStream.value(QLatin1String("height")).toInt(), 32);
  // The film itself is still there.
  const Probed p = ffprobe(output);
  ASSERT_TRUE(p.stream(QStringLiteral("audio")));
  EXPECT_EQ(p.stream(QStringLiteral("video"))->codec, QStringLiteral("h264"));
}

TEST_F(EditedTagsTest, MusicTagsAndCoverReachAnMp3) {
  const Target mp3{"mp3", "MP3 ", nullptr, 0,      0,     0,       0,    "MP3 ",
                   44100, 2,      128000,  ".mp3", "mp3", nullptr, "mp3"};
  IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp3);
  ASSERT_TRUE(item);
  editLikeTheEditor(
      *item->ID3Info(),
      [](IM_ID3Info& id3) {
        id3.videoKind = 100;
        id3.title = QStringLiteral("Song 日本");
        id3.artist = QStringLiteral("Artist, The");
        id3.album = QStringLiteral("Album");
        id3.albumArtist = QStringLiteral("Various");
        id3.genre = QStringLiteral("Jazz");
        // The number and the count are separate fields but share one tag: "3" and "12" are
        // expected back as track "3/12".
        id3.year = 1999;
        id3.trackNumber = QStringLiteral("3");
        id3.trackCount = QStringLiteral("12");
        id3.comment = QStringLiteral("Liner note");
      },
      cover_);
  const QString output = out(QStringLiteral("song.mp3"));
  convert(item, output);

  const Facts f = probeTags(output);
  const QList<std::pair<const char*, QString>> expected = {
      {"title", QStringLiteral("Song 日本")},    {"artist", QStringLiteral("Artist, The")},
      {"album", QStringLiteral("Album")},        {"album_artist", QStringLiteral("Various")},
      {"genre", QStringLiteral("Jazz")},         {"track", QStringLiteral("3/12")},
      {"comment", QStringLiteral("Liner note")},
  };
  for (const auto& [key, value] : expected)
    EXPECT_EQ(f.tags.value(QLatin1String(key)).toString(), value) << key;
  // Only the beginning is compared, so a fuller date starting with the year 1999 passes too.
  EXPECT_TRUE(f.tags.value(QLatin1String("date")).toString().startsWith(QLatin1String("1999")));
  ASSERT_FALSE(f.coverStream.isEmpty()) << "no APIC picture";
  // ffprobe shows the picture type of an ID3 APIC frame as the stream's comment tag; "Cover
  // (front)" is the front cover type.
  EXPECT_EQ(f.coverStream.value(QLatin1String("tags"))
                .toObject()
                .value(QLatin1String("comment"))
                .toString(),
            QStringLiteral("Cover (front)"));
}

TEST_F(EditedTagsTest, OnlyTagsTheEditorFilledAreWritten) {
  // ID3 information the editor never filled (read from the source when the
  // row was made) is not written; a record's own block wins over the item's.
  IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target());
  ASSERT_TRUE(item);
  item->ID3Info()->title = QStringLiteral("Not edited");
  // The block is built but hasLoadID3Info is left unset, so the first job shows that the flag, not
  // the block, decides whether the item's tags are written.
  item->ID3Info()->setDataInfoToEncoding();
  // No conversion is started in this test; it reads the argument list of the job. contains
  // compares whole arguments, so "title=..." must be one complete list element.
  FFmpegJob job = BuildConversionJob(*item, out(QStringLiteral("a.mp4")), {});
  ASSERT_TRUE(job.error.isEmpty());
  EXPECT_FALSE(job.arguments.contains(QStringLiteral("title=Not edited")));

  // Nothing but the flag changes between the two jobs, and the block is not built again.
  item->ID3Info()->hasLoadID3Info = true;
  job = BuildConversionJob(*item, out(QStringLiteral("a.mp4")), {});
  EXPECT_TRUE(job.arguments.contains(QStringLiteral("title=Not edited")));

  // The item's own tags stay marked as filled, so both sources offer a title here, and the item's
  // must be absent from the arguments, not just come second.
  tagEncodeParamEx own = *item->encodeParam();
  own.metaDataInfo.bValid = 1;
  StringToWChar(QStringLiteral("From the record"), own.metaDataInfo.szTitle);
  item->setEncodeParam(&own);
  job = BuildConversionJob(*item, out(QStringLiteral("a.mp4")), {});
  EXPECT_TRUE(job.arguments.contains(QStringLiteral("title=From the record")));
  EXPECT_FALSE(job.arguments.contains(QStringLiteral("title=Not edited")));
}

TEST_F(EditedTagsTest, HdFlagFollowsTheWrittenPictureSize) {
  struct Case {
    int width, height;
    const char* expected;
  };
  // One size for each value of the flag; the exact sizes at which it changes from 0 to 1 and from
  // 1 to 2 are not pinned down here.
  const Case cases[] = {
      {320, 240, "hd_video=0"}, {1280, 720, "hd_video=1"}, {1920, 1080, "hd_video=2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    IM_MediaItemPtr item = itemWithRecord(testsupport::fixtureMp4(), mp4Target(c.width, c.height));
    ASSERT_TRUE(item);
    // setDataInfoToEncoding is not called here, so the flag must reach the arguments without that
    // step.
    item->ID3Info()->videoKind = 9;
    item->ID3Info()->title = QStringLiteral("Film");
    item->ID3Info()->hasLoadID3Info = true;
    const FFmpegJob job = BuildConversionJob(*item, out(QStringLiteral("a.mp4")), {});
    ASSERT_TRUE(job.error.isEmpty());
    EXPECT_TRUE(job.arguments.contains(QLatin1String(c.expected)))
        << qPrintable(job.arguments.join(' '));
  }
}

}  // namespace
