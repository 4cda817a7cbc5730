// Reading and writing every field of every format through the file record,
// read back by the service and by ffprobe, with the cover art in and out.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileInfo>

#include "MediaMetaRating.h"
#include "Paths.h"
#include "TagloomTestSupport.h"

using namespace tagloomtest;

namespace {

// The four texts that name the work and its people all differ, as do the numbers 3, 12, 1 and 2,
// so two swapped fields can't compare equal. The year agrees with the release date.
// expectFfprobeAudio repeats these values as literals: change them in both places.
std::shared_ptr<AudioMediaMetaData> audioRecord() {
  auto a = std::make_shared<AudioMediaMetaData>();
  a->mediaType = 1;
  a->title = QStringLiteral("Söng «Title»");
  a->artist = QStringLiteral("Artist Ünïcode");
  a->album = QStringLiteral("The Album");
  a->albumArtist = QStringLiteral("Album Artist");
  a->year = 2004;
  a->releaseDate = QStringLiteral("2004-05-01");
  a->trackNumber = 3;
  a->trackCount = 12;
  a->discNumber = 1;
  a->discCount = 2;
  a->genre = QStringLiteral("Rock");
  a->comment = QStringLiteral("A comment");
  a->rating = QStringLiteral("4");
  return a;
}

// Kind 10 gets a season, an episode and a TV rating; the other kinds leave both numbers empty and
// take a movie rating. The show name is set for any kind, and expectFfprobeVideo looks for it
// under a different tag depending on the kind.
std::shared_ptr<VideoMediaMetaData> videoRecord(int mediaType) {
  auto v = std::make_shared<VideoMediaMetaData>();
  v->mediaType = mediaType;
  v->title = QStringLiteral("Pilot");
  v->tvname = QStringLiteral("The Show");
  v->season = mediaType == 10 ? QStringLiteral("2") : QString();
  v->episode = mediaType == 10 ? QStringLiteral("5") : QString();
  // The ampersand here and the angle brackets below have to be escaped in the XML that holds the
  // people lists, and come back unescaped.
  v->actors = {QStringLiteral("Ann & Bob"), QStringLiteral("Chloé")};
  v->directors = {QStringLiteral("Dee")};
  v->screenWriters = {QStringLiteral("Eve"), QStringLiteral("Fay <F>")};
  v->tagLine = QStringLiteral("One line");
  v->overview = QStringLiteral("What happens.");
  v->comment = QStringLiteral("A comment");
  v->releaseDate = QStringLiteral("2010-03-04");
  v->genre = QStringLiteral("Drama");
  v->contentRating = mediaType == 10 ? QStringLiteral("TV-14") : QStringLiteral("PG-13");
  v->hdVideo = 2;
  return v;
}

// The bitrate comes from the sound stream, not from the written record, so it need only be
// positive. The cover isn't compared here; the round trip compares its bytes.
void expectSameAudio(const AudioMediaMetaData& got, const AudioMediaMetaData& want) {
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(got.artist, want.artist);
  EXPECT_EQ(got.album, want.album);
  EXPECT_EQ(got.albumArtist, want.albumArtist);
  EXPECT_EQ(got.year, want.year);
  EXPECT_EQ(got.releaseDate, want.releaseDate);
  EXPECT_EQ(got.trackNumber, want.trackNumber);
  EXPECT_EQ(got.trackCount, want.trackCount);
  EXPECT_EQ(got.discNumber, want.discNumber);
  EXPECT_EQ(got.discCount, want.discCount);
  EXPECT_EQ(got.genre, want.genre);
  EXPECT_EQ(got.comment, want.comment);
  EXPECT_EQ(got.rating, want.rating);
  EXPECT_GT(got.bitrate, 0);
}

// The kind is compared too, because the round trip saves three kinds over the same file and a
// stale one must show.
void expectSameVideo(const VideoMediaMetaData& got, const VideoMediaMetaData& want) {
  EXPECT_EQ(got.mediaType, want.mediaType);
  EXPECT_EQ(got.title, want.title);
  EXPECT_EQ(got.tvname, want.tvname);
  EXPECT_EQ(got.season, want.season);
  EXPECT_EQ(got.episode, want.episode);
  EXPECT_EQ(got.actors, want.actors);
  EXPECT_EQ(got.directors, want.directors);
  EXPECT_EQ(got.screenWriters, want.screenWriters);
  EXPECT_EQ(got.tagLine, want.tagLine);
  EXPECT_EQ(got.overview, want.overview);
  EXPECT_EQ(got.comment, want.comment);
  EXPECT_EQ(got.releaseDate, want.releaseDate);
  EXPECT_EQ(got.genre, want.genre);
  EXPECT_EQ(got.contentRating, want.contentRating);
  EXPECT_EQ(got.hdVideo, want.hdVideo);
}

// What ffprobe must show of the audio record, per format family.
void expectFfprobeAudio(const QString& format, const QMap<QString, QString>& tags) {
  EXPECT_EQ(tags.value("title"), QStringLiteral("Söng «Title»")) << qPrintable(format);
  EXPECT_EQ(tags.value("artist"), QStringLiteral("Artist Ünïcode"));
  EXPECT_EQ(tags.value("album"), QStringLiteral("The Album"));
  EXPECT_EQ(tags.value("album_artist"), QStringLiteral("Album Artist"));
  EXPECT_EQ(tags.value("date"), QStringLiteral("2004-05-01"));
  EXPECT_EQ(tags.value("genre"), QStringLiteral("Rock"));
  EXPECT_EQ(tags.value("comment"), QStringLiteral("A comment"));
  // ffprobe shows FLAC numbers and totals as separate tags, but joins them for the other formats,
  // as in "3/12".
  if (format == QLatin1String("flac")) {
    EXPECT_EQ(tags.value("track"), QStringLiteral("3"));
    EXPECT_EQ(tags.value("tracktotal"), QStringLiteral("12"));
    EXPECT_EQ(tags.value("disc"), QStringLiteral("1"));
    EXPECT_EQ(tags.value("disctotal"), QStringLiteral("2"));
  } else {
    EXPECT_EQ(tags.value("track"), QStringLiteral("3/12"));
    EXPECT_EQ(tags.value("disc"), QStringLiteral("1/2"));
  }
}

void expectFfprobeVideo(const VideoMediaMetaData& v, const QMap<QString, QString>& tags) {
  EXPECT_EQ(tags.value("title"), v.title);
  EXPECT_EQ(tags.value("description"), v.overview);
  EXPECT_EQ(tags.value("comment"), v.comment);
  EXPECT_EQ(tags.value("date"), v.releaseDate);
  EXPECT_EQ(tags.value("genre"), v.genre);
  EXPECT_EQ(tags.value("hd_video"), QStringLiteral("2"));
  EXPECT_EQ(tags.value("tagline"), v.tagLine);
  // The value is XML text, so the name is looked for in its escaped form.
  EXPECT_TRUE(tags.value("itunmovi").contains(QStringLiteral("<string>Ann &amp; Bob</string>")));
  EXPECT_TRUE(tags.value("itunmovi").contains(QStringLiteral("<key>screenwriters</key>")));
  // The show name belongs in "show" for kind 10 and in "episode_id" otherwise. As the round trip
  // saves kind 10 first into the same file, the check that "show" is absent also proves that a
  // later save removes it.
  if (v.mediaType == 10) {
    EXPECT_EQ(tags.value("media_type"), QStringLiteral("10"));
    EXPECT_EQ(tags.value("show"), v.tvname);
    EXPECT_EQ(tags.value("season_number"), QStringLiteral("2"));
    EXPECT_EQ(tags.value("episode_sort"), QStringLiteral("5"));
    EXPECT_EQ(tags.value("itunextc"), QStringLiteral("us-tv|TV-14|500|"));
  } else {
    // Kind 25 is stored as 0, yet expectSameVideo wants 25 back, so the reader has to map 0 to 25
    // again.
    EXPECT_EQ(tags.value("media_type"),
              v.mediaType == 25 ? QStringLiteral("0") : QStringLiteral("9"));
    EXPECT_EQ(tags.value("episode_id"), v.tvname);
    EXPECT_FALSE(tags.contains("show"));
    EXPECT_EQ(tags.value("itunextc"), QStringLiteral("mpaa|PG-13|300|"));
  }
}

// The picture ffprobe sees attached to the file: its codec name, "" none.
QString attachedPictureCodec(const QString& path) {
  // If ffprobe writes nothing, the JSON document is null, the loop has no streams to visit and the
  // result is an empty string, which fails the caller's comparison.
  QByteArray out;
  testsupport::runProgram(
      "ffprobe",
      {"-v", "error", "-show_entries", "stream=codec_name:stream_disposition=attached_pic", "-of",
       "json", path},
      &out);
  for (const auto& s : QJsonDocument::fromJson(out).object()["streams"].toArray()) {
    const QJsonObject stream = s.toObject();
    // An ordinary video stream has 0 here, so the film's own codec isn't taken for that of the
    // cover.
    if (stream["disposition"].toObject()["attached_pic"].toInt() == 1)
      return stream["codec_name"].toString();
  }
  return QString();
}

class TagRoundTrip : public ::testing::TestWithParam<FormatCase> {};

}  // namespace

// The item is loaded once; then each record is put into it, saved, read back from disk and checked
// with ffprobe. All saves go to the same file, so a save must also replace what the one before it
// left.
TEST_P(TagRoundTrip, EveryFieldAndTheCoverComeBack) {
  const FormatCase& c = GetParam();
  const QString format = QLatin1String(c.name);
  const QString fixture = fixtureOf(c);
  ASSERT_FALSE(fixture.isEmpty());
  // The saves rewrite the file, so the test works on a copy and leaves the shared fixture as it
  // is.
  QTemporaryDir dir;
  const QString path = copyInto(dir, fixture, "clip." + format);
  ASSERT_TRUE(MediaMetaManager::share().startService());

  // Through the file record, as the editor does it.
  auto item = MediaMetaManager::share().loadMediaItem(path);
  ASSERT_TRUE(item);
  RecordingDelegate delegate;
  ASSERT_EQ(runToEnd(item, delegate, false), QStringLiteral("loaded"));
  // Comparing the whole list also rules out a second or an unexpected event.
  EXPECT_EQ(delegate.events, (QStringList{"start", "loaded"}));
  EXPECT_FALSE(delegate.offMainThread);
  EXPECT_EQ(item->fileType(), c.fileType);
  ASSERT_TRUE(item->metaData());

  // JPEG covers for some formats, PNG for the others.
  const QString coverExt = (format == "flac" || format == "ogg" || format == "m4a") ? "png" : "jpg";
  const QString cover = coverFixture(coverExt);
  ASSERT_FALSE(cover.isEmpty());

  QList<MediaMetaDataPtr> records;
  // The order matters: the kinds 9 and 25 have no season or episode and must clear those that kind
  // 10 wrote.
  if (c.fileType == 2)
    records = {videoRecord(10), videoRecord(9), videoRecord(25)};
  else
    records = {audioRecord()};
  for (const MediaMetaDataPtr& want : records) {
    SCOPED_TRACE(QStringLiteral("%1 kind %2").arg(format).arg(want->mediaType).toStdString());
    // The editor changes the loaded record in place.
    if (c.fileType == 2) {
      // Assigning through the pointer changes the object that the item holds, which is what the
      // save writes. The static cast of the wanted record holds because the list was built from
      // the same file type.
      auto loaded = std::dynamic_pointer_cast<VideoMediaMetaData>(item->metaData());
      ASSERT_TRUE(loaded);
      *loaded = *std::static_pointer_cast<VideoMediaMetaData>(want);
    } else {
      auto loaded = std::dynamic_pointer_cast<AudioMediaMetaData>(item->metaData());
      ASSERT_TRUE(loaded);
      *loaded = *std::static_pointer_cast<AudioMediaMetaData>(want);
    }
    // Set after the assignment above, which overwrites the whole record, this path included.
    item->metaData()->artworkPath = cover;
    ASSERT_EQ(runToEnd(item, delegate, true), QStringLiteral("saved"))
        << qPrintable(delegate.error.message);
    EXPECT_FALSE(delegate.offMainThread);

    int type = 0;
    MediaFileError error;
    // This reads a new record from the file, so the comparison doesn't see what the item still has
    // in memory.
    const MediaMetaDataPtr got = MediaMetaManager::readFileMetaData(path, &type, &error);
    ASSERT_TRUE(got) << qPrintable(error.message);
    EXPECT_EQ(type, c.fileType);
    QString artwork;
    if (c.fileType == 2) {
      auto v = std::dynamic_pointer_cast<VideoMediaMetaData>(got);
      ASSERT_TRUE(v);
      expectSameVideo(*v, *std::static_pointer_cast<VideoMediaMetaData>(want));
      artwork = v->banner;
    } else {
      auto a = std::dynamic_pointer_cast<AudioMediaMetaData>(got);
      ASSERT_TRUE(a);
      expectSameAudio(*a, *std::static_pointer_cast<AudioMediaMetaData>(want));
      artwork = a->artworkUrl;
    }
    // The cover out: written into the private artwork folder, same bytes.
    EXPECT_EQ(QFileInfo(artwork).absolutePath(), MediaMetaManager::artworkCacheFolder());
    // Equal bytes mean that the cover was neither re-encoded nor cut.
    EXPECT_EQ(testsupport::readFile(artwork), testsupport::readFile(cover));

    if (format == "mp3" || format == "m4a" || format == "flac")
      expectFfprobeAudio(format, ffprobeTags(path));
    if (format == "mp4")
      expectFfprobeVideo(*std::static_pointer_cast<VideoMediaMetaData>(want), ffprobeTags(path));
    if (format == "mp3" || format == "m4a" || format == "mp4" || format == "flac") {
      // ffprobe reports a JPEG picture as "mjpeg".
      EXPECT_EQ(attachedPictureCodec(path), coverExt == "png" ? "png" : "mjpeg");
    }
    EXPECT_TRUE(ffprobeReads(path));
  }

  // Clearing the fields clears them in the file.
  auto cleared = item->metaData()->clone();
  // The clone keeps the item's own record unchanged, and the static save writes it without going
  // through the item.
  cleared->title.clear();
  cleared->comment.clear();
  cleared->artworkPath.clear();
  ASSERT_TRUE(MediaMetaManager::saveFileMetaData(path, *cleared));
  const MediaMetaDataPtr back = MediaMetaManager::readFileMetaData(path);
  ASSERT_TRUE(back);
  // A null and an empty QString compare equal, so either passes.
  EXPECT_EQ(back->title, QString());
  EXPECT_EQ(back->comment, QString());
  MediaMetaManager::share().removeMediaItem(item);
}

// The format name becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, TagRoundTrip, ::testing::ValuesIn(formats()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MediaMetaManager, ArtworkFolderIsPrivateToTheUser) {
  const QString folder = MediaMetaManager::artworkCacheFolder();
  EXPECT_TRUE(folder.startsWith(platform::Paths::caches() + "/"));
  // The folder is made again with open permissions, so startService must tighten an existing
  // folder, not just create a private one. Another test may have started the service already, so a
  // repeated call has to do this too.
  QDir(folder).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(folder));
  ::chmod(QFile::encodeName(folder).constData(), 0777);
  ASSERT_TRUE(MediaMetaManager::share().startService());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
  // The mask drops the file type but keeps the setuid, setgid and sticky bits, which must be clear
  // as well.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(MediaFileItem, FileTypeFollowsTheStreamsNotTheName) {
  QTemporaryDir dir;
  // An MP4 holding only sound is audio; a video file with a cover stays video.
  const QString sound =
      testsupport::ffmpegFixture("tagloom-sound-only.mp4", tone() + QStringList{"-c:a", "aac"});
  ASSERT_FALSE(sound.isEmpty());
  int type = 0;
  ASSERT_TRUE(MediaMetaManager::readFileMetaData(sound, &type));
  EXPECT_EQ(type, 1);
  EXPECT_TRUE(
      std::dynamic_pointer_cast<AudioMediaMetaData>(MediaMetaManager::readFileMetaData(sound)));

  // The save below changes the file, hence the copy.
  const QString video = copyInto(dir, testsupport::fixtureMp4(), "movie.mp4");
  auto record = MediaMetaManager::readFileMetaData(video, &type);
  ASSERT_TRUE(record);
  EXPECT_EQ(type, 2);
  record->artworkPath = coverFixture("jpg");
  ASSERT_TRUE(MediaMetaManager::saveFileMetaData(video, *record));
  ASSERT_TRUE(MediaMetaManager::readFileMetaData(video, &type));
  EXPECT_EQ(type, 2);
}

TEST(MediaMetaRating, TextsAndMenuTags) {
  // The position in the list is the menu tag, so the order counts: "PG-13" is 3 and "TV-MA" is 12.
  const QStringList texts = {"",     "G",     "PG",   "PG-13", "R",     "NC-17", "Unrated",
                             "TV-Y", "TV-Y7", "TV-G", "TV-PG", "TV-14", "TV-MA"};
  for (int tag = 0; tag < texts.size(); ++tag) {
    EXPECT_EQ(MediaMetaRating::movieRatingToStr(tag), texts[tag]);
    EXPECT_EQ(MediaMetaRating::movieRatingFromStr(texts[tag]), tag);
  }
  // In the form stored in files the rating is the part between the first two bars. Case is
  // ignored, and an unknown text gives 0, the tag of the empty rating.
  EXPECT_EQ(MediaMetaRating::movieRatingFromStr("mpaa|PG-13|300|"), 3);
  EXPECT_EQ(MediaMetaRating::movieRatingFromStr("us-tv|TV-MA|600|"), 12);
  EXPECT_EQ(MediaMetaRating::movieRatingFromStr("pg-13"), 3);
  EXPECT_EQ(MediaMetaRating::movieRatingFromStr("X-99"), 0);
  // The tags run from 0 to 12, so 13 and -1 are the nearest values outside and give an empty text.
  EXPECT_EQ(MediaMetaRating::movieRatingToStr(13), QString());
  EXPECT_EQ(MediaMetaRating::movieRatingToStr(-1), QString());
}
