/*
 * Checks how an IM_MediaItem is built from a program description and a file or DVD description,
 * and how it then behaves as editable state. Most tests fill the ProgramInfo and file objects by
 * hand through small builders, so each expected value can be traced to a number set a few lines
 * away; the last two use fixture media that is really probed. An item keeps fixed-size C records
 * (tagMediaInfo, tagEncodeParamEx and others) beside its Qt-side values, and many checks read both
 * to see that they agree. Later tests cover deep copying, trim sections, text cut to field size,
 * external subtitles and archiving.
 */
#include "IM_MediaItem.h"

#include "DVDFunctions.h"
#include "KeyedArchiver.h"
#include "MediaFixtures.h"
#include "OVIFOFileInfo.h"
#include "TestSupport.h"
#include "VuvavadorFunctions.h"
#include "DateTimeZones.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>

namespace {

uint32_t fourcc(const char* s) { return StringToFourCC(QString::fromLatin1(s)); }

// Tests raw bytes, not fields, so padding inside a record counts too: a record passes only if its
// whole storage was zeroed.
bool allZero(const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i)
    if (b[i]) return false;
  return true;
}

// Builds one stream of the class given as T. Empty strings stand for facts a prober did not find,
// and a bit rate left out stays 0, which lets callers test the fallback descriptions.
template <typename T>
std::shared_ptr<T> stream(int id, const char* codec, const char* lang, const char* langDesc,
                          int bitRate = 0) {
  auto s = std::make_shared<T>();
  s->setID(id);
  s->setCodecName(QString::fromLatin1(codec));
  s->setLanguageCode(QString::fromLatin1(lang));
  s->setLanguageDesc(QString::fromLatin1(langDesc));
  s->setBitRate(bitRate);
  return s;
}

// A program as the prober would describe a film with two audio tracks (the
// second marked default) and two subtitle tracks.
ProgramInfoPtr filmProgram() {
  auto p = std::make_shared<ProgramInfo>();
  p->setID(1);
  // Differs on purpose from the 100.25 seconds that fileInfo() sets, so a check can tell whether a
  // length came from the program or from the file.
  p->setMediaLength(99.5);
  p->setBitrate(5400000);
  auto v = stream<IM_VideoStreamInfo>(0, "h264", "", "", 5000000);
  v->setFourCC(fourcc("avc1"));
  v->setVideoSrcInfo({1920, 1080, 29.97});
  p->videoStreamInfos().append(v);
  auto a1 = stream<IM_AudioStreamInfo>(1, "ac3", "eng", "English", 384000);
  a1->setFourCC(fourcc("ac-3"));
  a1->setAudioInfo({48000, 2});
  auto a2 = stream<IM_AudioStreamInfo>(2, "mp2", "fre", "", 128000);  // language from its code
  a2->setAudioInfo({44100, 1});
  // The flag sits on the second track, so choosing by flag (ID 2) and choosing the first (ID 1)
  // give different results.
  a2->setDefault(true);
  p->audioStreamInfos().append(a1);
  p->audioStreamInfos().append(a2);
  p->subPicStreamInfos().append(stream<IM_SubPicStreamInfo>(3, "subrip", "spa", "Spanish"));
  auto s2 = stream<IM_SubPicStreamInfo>(4, "hdmv_pgs_subtitle", "", "");
  // No language here but a stream name: the description has to fall back to the track's position
  // and append this name.
  s2->setStreamName("Commentary");
  p->subPicStreamInfos().append(s2);
  return p;
}

// Describes a media file without opening one; the path is only a name. Tags go in as the prober's
// key and value strings, and an empty map stands for a file without tags.
OVMediaFileInfoPtr fileInfo(const QString& path, const QVariantMap& tags = {}) {
  auto f = std::make_shared<OVMediaFileInfo>();
  f->setFilePath(path);
  f->setValid(true);
  f->setDuration(100.25);
  f->setFileSize(67500000);
  f->setCreationTime(QDateTime(QDate(2021, 5, 3), QTime(10, 20, 30), kUtcZone));
  f->setMetadata(tags);
  return f;
}

// A DVD title whose numbers fit together. Each chapter is number, start, length, and each start is
// the sum of the lengths before it: 0, 100, 100 + 120 = 220, ending at 220 + 80 = 300, the title's
// length.
ProgramInfoPtr dvdTitle(int number) {
  auto p = std::make_shared<ProgramInfo>();
  p->setID(number);
  p->setName(QStringLiteral("Title %1").arg(number));
  p->setMediaLength(300);
  p->setBitrate(6400000);
  p->setTitleSetNumber(1);
  auto v = stream<IM_VideoStreamInfo>(0xE0, "mpeg2video", "", "", 6000000);
  v->setVideoSrcInfo({720, 480, 29.97});
  p->videoStreamInfos().append(v);
  auto a = stream<IM_AudioStreamInfo>(0x80, "ac3", "en", "English", 192000);
  a->setAudioInfo({48000, 6});
  p->audioStreamInfos().append(a);
  p->setChapters({{1, 0, 100}, {2, 100, 120}, {3, 220, 80}});
  return p;
}

TEST(MediaItem, ProgramFactsLandInTheRecordAndAccessors) {
  const QVariantMap tags{{"title", "Holiday"},        {"artist", "The Family"},
                         {"album_artist", "Parents"}, {"album", "Summer"},
                         {"genre", "Home"},           {"date", "2021-05-03"},
                         {"track", "3/12"},           {"disc", "1/2"},
                         {"comment", "nice"},         {"description", "A day at the sea"},
                         {"show", "Trips"},           {"season_number", "2"},
                         {"episode_sort", "5"},       {"stereo_mode", "top_bottom"},
                         {"spherical", "equirectangular"}};
  const auto program = filmProgram();
  const auto file = fileInfo("/videos/Holiday.Trip.mp4", tags);
  const IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(program, file);
  ASSERT_TRUE(item);

  EXPECT_EQ(item->mediaType(), IM_MediaItem::kMediaTypeFile);
  EXPECT_EQ(item->mediaPath(), "/videos/Holiday.Trip.mp4");
  EXPECT_EQ(WCharToString(item->mediaInfo()->szSrcPath, 256), "/videos/Holiday.Trip.mp4");
  EXPECT_EQ(item->dstTitle(), "Holiday.Trip");
  EXPECT_EQ(item->displayName(), "Holiday.Trip");
  // The program's length wins over the file's: 99.5, not 100.25. The record's dDuration, checked
  // below, still holds the file's 100.25, so the two must not be used for one another.
  EXPECT_DOUBLE_EQ(item->length(), 99.5);
  EXPECT_DOUBLE_EQ(item->trimLength(), 99.5);
  EXPECT_EQ(item->createAt(), file->creationTime());
  EXPECT_TRUE(item->supportMetadata());
  EXPECT_EQ(item->programInfo(), program);
  EXPECT_EQ(item->mediaFileInfo(), file);
  EXPECT_FALSE(item->isDVDTitle() || item->isDVDChapter() || item->isGroup());
  EXPECT_TRUE(item->hasVideo());
  EXPECT_TRUE(item->hasAudio());
  EXPECT_EQ(item->width(), 1920);
  EXPECT_EQ(item->height(), 1080);

  const tagMediaInfo& m = *item->mediaInfo();
  EXPECT_DOUBLE_EQ(m.dFrameRate, 29.97);
  EXPECT_EQ(m.nLosslessWidth, 1920);
  EXPECT_EQ(m.nLosslessHeight, 1080);
  EXPECT_DOUBLE_EQ(m.dLosslessFrameRate, 29.97);
  EXPECT_EQ(m.nCurVideoStreamID, 0);
  EXPECT_EQ(m.nCurAudioStreamID, 2);  // the default track, not the first
  EXPECT_EQ(m.nSampleRate, 44100);
  EXPECT_EQ(m.nChannels, 1);
  EXPECT_EQ(m.nAudioBitrate, 128000);
  EXPECT_EQ(m.nVideoBitrate, 5000000);
  EXPECT_EQ(m.dwVideoFourCC, fourcc("avc1"));
  EXPECT_DOUBLE_EQ(m.dDuration, 100.25);
  EXPECT_EQ(m.nFileSize, 67500000);
  EXPECT_EQ(m.nCurSubtitleStreamID, -1);
  EXPECT_EQ(m.rcCrop.left, 0);
  EXPECT_EQ(m.rcCrop.top, 0);
  EXPECT_EQ(m.rcCrop.right, 1920);
  EXPECT_EQ(m.rcCrop.bottom, 1080);
  EXPECT_EQ(m.effect.nVolume, 100);
  // Starts at nBrightness and covers the rest of the record. The count is right only while nVolume
  // is the first field with nBrightness directly after it; a field put before them or between them
  // would make this read past the end.
  EXPECT_TRUE(allZero(&m.effect.nBrightness, sizeof m.effect - sizeof m.effect.nVolume));
  EXPECT_EQ(m.nOutputWidth, 1920);
  EXPECT_EQ(m.nOutputHeight, 1080);
  EXPECT_EQ(m.bCanStreamCopy, 1);
  EXPECT_EQ(m.bKeepOriginalAudio, 1);
  EXPECT_EQ(m.nPendingEditCount, 0);
  // The angle comes from the "spherical" tag and the layout from "stereo_mode": top_bottom gives 2
  // here, while left_right gives 1 in the next test.
  EXPECT_EQ(m.nVRViewAngle, 360);
  EXPECT_EQ(m.nVR3DLayout, 2);
  EXPECT_EQ(item->videoInfo()->nWidth, 1920);
  EXPECT_EQ(item->videoInfo()->nHeight, 1080);
  EXPECT_EQ(item->audioInfo()->nSampleRate, 44100);
  EXPECT_TRUE(allZero(item->encodeParam(), sizeof(tagEncodeParamEx)));
  EXPECT_FALSE(item->bUse2Dto3D());

  const IM_ID3Info& id3 = *item->ID3Info();
  EXPECT_EQ(id3.title, "Holiday");
  EXPECT_EQ(id3.artist, "The Family");
  EXPECT_EQ(id3.albumArtist, "Parents");
  EXPECT_EQ(id3.album, "Summer");
  EXPECT_EQ(id3.genre, "Home");
  EXPECT_EQ(id3.releaseDate, "2021-05-03");
  // Taken from the front of the date text "2021-05-03", which is itself kept whole as the release
  // date.
  EXPECT_EQ(id3.year, 2021);
  // One tag "3/12" is split at the slash into number and count; the disc tag "1/2" is split in the
  // same way.
  EXPECT_EQ(id3.trackNumber, "3");
  EXPECT_EQ(id3.trackCount, "12");
  EXPECT_EQ(id3.discNumber, "1");
  EXPECT_EQ(id3.discCount, "2");
  EXPECT_EQ(id3.comment, "nice");
  EXPECT_EQ(id3.description, "A day at the sea");
  EXPECT_EQ(id3.show, "Trips");
  EXPECT_EQ(id3.season, 2);
  EXPECT_EQ(id3.episode, 5);

  // Streams: readable descriptions in stream order; selection by index.
  EXPECT_EQ(item->audioTrackDescriptions(),
            (QStringList{"English - AC-3 - Stereo", "French - MP2 - Mono"}));
  // An index counts positions in the stream list, while an ID is the stream's own number: index 1
  // is the track with ID 2.
  EXPECT_EQ(item->indexOfSelectedAudioStream(), 1);
  item->setIndexOfSelectedAudioStream(0);
  EXPECT_EQ(item->indexOfSelectedAudioStream(), 0);
  EXPECT_EQ(item->iDOfSelectedAudioStream(), 1);
  // Selecting a track also rewrites the audio facts in the record: the first track's 2 channels at
  // 48000 replace the second's 1 at 44100.
  EXPECT_EQ(item->mediaInfo()->nChannels, 2);
  EXPECT_EQ(item->mediaInfo()->nSampleRate, 48000);
  // With two tracks only 0 and 1 are valid. Everything else, including 2, the first index past the
  // end, leaves the choice at ID 1.
  for (int bad : {2, -1, 99}) item->setIndexOfSelectedAudioStream(bad);
  EXPECT_EQ(item->iDOfSelectedAudioStream(), 1);

  EXPECT_EQ(item->subtitleDescriptions(), (QStringList{"Spanish (SubRip)", "Subtitle 2 (PGS) - Commentary"}));
  EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
  item->setIndexOfSelectedSubtitle(1);
  EXPECT_EQ(item->indexOfSelectedSubtitle(), 1);
  EXPECT_EQ(item->iDOfSelectedSubtitle(), 4);
  item->setIndexOfSelectedSubtitle(2);  // no such stream: unchanged
  EXPECT_EQ(item->iDOfSelectedSubtitle(), 4);
  // For subtitles -1 is a real choice meaning none, so it clears the selection; for audio the same
  // value was ignored above.
  item->setIndexOfSelectedSubtitle(-1);
  EXPECT_EQ(item->indexOfSelectedSubtitle(), -1);
  EXPECT_EQ(item->mediaInfo()->nCurSubtitleStreamID, -1);
}

TEST(MediaItem, SourceKindsDecideTheDefaults) {
  // Audio only, no program length, no tags: the file's duration, no video ids.
  auto audioOnly = std::make_shared<ProgramInfo>();
  // The stream's ID is 0, which is a valid ID. Absence is -1, as the video check below shows, so
  // code must not treat 0 as "no stream".
  auto a = stream<IM_AudioStreamInfo>(0, "flac", "", "");
  a->setAudioInfo({96000, 6});
  audioOnly->audioStreamInfos().append(a);
  const auto item = IM_MediaItem::initMediaItemWithProgramInfo(audioOnly, fileInfo("/m/Song.flac"));
  EXPECT_FALSE(item->hasVideo());
  EXPECT_TRUE(item->hasAudio());
  EXPECT_EQ(item->iDOfSelectedVideoStream(), -1);
  EXPECT_EQ(item->iDOfSelectedAudioStream(), 0);  // the first when none is default
  EXPECT_DOUBLE_EQ(item->length(), 100.25);
  EXPECT_FALSE(item->supportMetadata());
  EXPECT_EQ(item->mediaInfo()->nVRViewAngle, 0);
  EXPECT_EQ(item->mediaInfo()->nVR3DLayout, 0);
  // With no language the track is named by its position counted from 1, and 6 channels read as
  // 5.1.
  EXPECT_EQ(item->audioTrackDescriptions(), QStringList{"Track 1 - FLAC - 5.1"});
  EXPECT_TRUE(item->subtitleDescriptions().isEmpty());

  struct Case {
    const char* path;
    bool metadata;
  };
  // The answer depends on the extension, in any letter case. The last row has "mp4" as its whole
  // name and no extension, so it must not count.
  for (const Case& c : {Case{"/m/a.MP4", true}, Case{"/m/a.m4v", true}, Case{"/m/a.mov", true},
                        Case{"/m/a.m4a", true}, Case{"/m/a.m4b", true}, Case{"/m/a.mp3", true},
                        Case{"/m/a.mkv", false}, Case{"/m/a.avi", false}, Case{"/m/mp4", false}})
    EXPECT_EQ(IM_MediaItem::initMediaItemWithProgramInfo(filmProgram(), fileInfo(c.path))
                  ->supportMetadata(),
              c.metadata)
        << c.path;

  // Side-by-side 3D without a sphere.
  const auto sbs = IM_MediaItem::initMediaItemWithProgramInfo(
      filmProgram(), fileInfo("/m/3d.mkv", {{"stereo_mode", "left_right"}}));
  // The two facts are independent: a stereo layout without a spherical tag sets the layout and
  // leaves the view angle at 0.
  EXPECT_EQ(sbs->mediaInfo()->nVR3DLayout, 1);
  EXPECT_EQ(sbs->mediaInfo()->nVRViewAngle, 0);
}

TEST(MediaItem, DVDTitleHasOneChildPerChapter) {
  // Filled by hand, so no disc is read. The item needs the DVD's path, label and image flag from
  // it, and the streams and chapters come from the title.
  auto ifo = std::make_shared<OVIFOFileInfo>();
  ifo->setDVDPath("/media/discs/MOVIE_DISC");
  ifo->setFilePath("/media/discs/MOVIE_DISC");
  ifo->setValid(true);
  const auto title = dvdTitle(2);
  const IM_MediaItemPtr item = IM_MediaItem::initDVDItemWithTitleInfo(title, ifo);

  EXPECT_EQ(item->mediaType(), IM_MediaItem::kMediaTypeDVD);
  EXPECT_TRUE(item->isDVDTitle());
  EXPECT_FALSE(item->isDVDChapter());
  EXPECT_EQ(item->mediaPath(), "/media/discs/MOVIE_DISC:2");
  QString dvd;
  int number = 0;
  // The path is the DVD's path, a colon and the title number. Splitting it again has to return
  // both parts, since readers of the path get the title only from there.
  ASSERT_TRUE(SplitDVDTitlePath(item->mediaPath(), &dvd, &number));
  EXPECT_EQ(dvd, "/media/discs/MOVIE_DISC");
  EXPECT_EQ(number, 2);
  EXPECT_EQ(item->dstTitle(), "MOVIE_DISC_Title2");
  EXPECT_EQ(item->displayName(), "Title 2");
  EXPECT_DOUBLE_EQ(item->begin(), 0);
  EXPECT_DOUBLE_EQ(item->length(), 300);
  EXPECT_EQ(item->programInfo(), title);
  EXPECT_EQ(item->mediaFileInfo(), ifo);
  EXPECT_EQ(item->width(), 720);
  EXPECT_EQ(item->iDOfSelectedAudioStream(), 0x80);
  EXPECT_EQ(item->audioTrackDescriptions(), QStringList{"English - AC-3 - 5.1"});
  EXPECT_FALSE(item->supportMetadata());
  // Worked out from the title's bit rate and length: 6400000 bits × 300 s / 8 = 240000000 bytes.
  EXPECT_EQ(item->mediaInfo()->nFileSize, 240000000);  // the title's bytes, not the disc's

  ASSERT_EQ(item->numberOfChildren(), 3);
  const double begins[] = {0, 100, 220}, lengths[] = {100, 120, 80};
  for (int k = 0; k < 3; ++k) {
    const IM_MediaItemPtr c = item->children().at(k);
    EXPECT_TRUE(c->isDVDChapter());
    EXPECT_FALSE(c->isDVDTitle());
    // A chapter has no path of its own. It points at the same title and differs by its begin and
    // length, so a reader needs all three to find it.
    EXPECT_EQ(c->mediaPath(), item->mediaPath());
    EXPECT_DOUBLE_EQ(c->begin(), begins[k]);
    EXPECT_DOUBLE_EQ(c->length(), lengths[k]);
    EXPECT_EQ(c->dstTitle(), QStringLiteral("MOVIE_DISC_Title2_Chapter%1").arg(k + 1));
    EXPECT_EQ(c->mediaType(), IM_MediaItem::kMediaTypeDVD);
    EXPECT_EQ(c->programInfo(), title);
    EXPECT_EQ(c->numberOfChildren(), 0);
    EXPECT_TRUE(item->hasChild(c));
    // Membership goes by identity, not by equal contents: a copy of a chapter is not a child.
    EXPECT_FALSE(item->hasChild(c->copy()));
  }

  // Names: the volume label wins; a VIDEO_TS folder names its parent;
  // an image is media type 2. Titles never hold ':' or '/'.
  struct Case {
    const char* dvdPath;
    const char* label;
    bool iso;
    const char* dstTitle;
    int type;
  };
  // An empty label makes the name come from the path. The first two rows show that the letter case
  // and a trailing slash do not matter, the fourth drops ".iso", and the last turns both ':' and
  // '/' into '-', so "A:B/C" becomes "A-B-C".
  const Case cases[] = {
      {"/media/x/Wedding/VIDEO_TS", "", false, "Wedding_Title2", 1},
      {"/media/x/Wedding/video_ts/", "", false, "Wedding_Title2", 1},
      {"/home/u/disc.iso", "TESTDVD", true, "TESTDVD_Title2", 2},
      {"/home/u/Summer 2020.iso", "", true, "Summer 2020_Title2", 2},
      {"/dev/sr0", "A:B/C", false, "A-B-C_Title2", 1},
  };
  for (const Case& c : cases) {
    auto info = std::make_shared<OVIFOFileInfo>();
    info->setDVDPath(c.dvdPath);
    info->setVolumeLabel(c.label);
    info->setISOImage(c.iso);
    const auto t = IM_MediaItem::initDVDItemWithTitleInfo(dvdTitle(2), info);
    EXPECT_EQ(t->dstTitle(), c.dstTitle) << c.dvdPath;
    EXPECT_EQ(t->mediaType(), c.type) << c.dvdPath;
    EXPECT_EQ(t->children().at(1)->dstTitle(), QString(c.dstTitle) + "_Chapter2");
  }
}

// Works in three steps: fill an item in every kind of storage it has, check that the copy has
// equal facts, then change the copy everywhere and check that the original kept its values. A
// member added to the item later needs a line in each step, or a shared pointer to it would go
// unnoticed.
TEST(MediaItem, CopiesAreDeepAndIndependent) {
  auto ifo = std::make_shared<OVIFOFileInfo>();
  ifo->setDVDPath("/media/DISC");
  const IM_MediaItemPtr original = IM_MediaItem::initDVDItemWithTitleInfo(dvdTitle(1), ifo);
  original->addTrimSection(TrimSection::initWithStart(10, 20));
  original->addTrimSection(TrimSection::initWithStart(50, 5));
  original->setValue(true, "IsBurn");
  original->setValue(QStringLiteral("keep"), "note");
  original->ID3Info()->title = "Original";
  original->encodeParam()->video.nBitrate = 4000000;
  original->externalSubtitlePathArray() << "/subs/a.srt";
  original->setFormatId(42);
  original->setImage(QImage(4, 4, QImage::Format_RGB32));

  const IM_MediaItemPtr copy = original->copy();
  ASSERT_NE(copy, original);
  // Equal facts…
  EXPECT_EQ(copy->mediaPath(), original->mediaPath());
  EXPECT_EQ(copy->dstTitle(), original->dstTitle());
  // Compares bytes including padding, so the record has to be copied as one block; copying it
  // field by field could leave the padding different.
  EXPECT_EQ(std::memcmp(copy->mediaInfo(), original->mediaInfo(), sizeof(tagMediaInfo)), 0);
  EXPECT_EQ(std::memcmp(copy->encodeParam(), original->encodeParam(), sizeof(tagEncodeParamEx)), 0);
  EXPECT_EQ(copy->formatId(), 42);
  EXPECT_EQ(copy->numberOfTrimSections(), 2);
  // The sum of the two sections, 20 + 5, and not the title's 300.
  EXPECT_DOUBLE_EQ(copy->trimLength(), 25);
  EXPECT_EQ(copy->numberOfChildren(), 3);
  EXPECT_EQ(copy->valueForKey("IsBurn"), QVariant(true));
  EXPECT_EQ(copy->ID3Info()->title, "Original");
  EXPECT_EQ(copy->externalSubtitlePathArray(), QStringList{"/subs/a.srt"});
  // The description of the source is the same object in both items, so changing it through one
  // item shows in the other. Only the item's own state is copied.
  EXPECT_EQ(copy->programInfo(), original->programInfo());  // shared facts

  // …held separately.
  copy->mediaInfo()->nWidth = 1;
  copy->cropRect()->right = 2;
  copy->effect()->nVolume = 3;
  copy->encodeParam()->video.nBitrate = 4;
  // Edits the section object itself, not the list. A copied list that still pointed at the same
  // sections would change the original's first length from 20 to 99.
  copy->trimSections().first()->setLength(99);
  copy->removeTrimSection(copy->trimSections().last());
  // Children have to be copied as deeply as their parent: this changes a child's Qt-side title,
  // and the next line its record.
  copy->children().first()->setDstTitle("changed");
  copy->children().first()->mediaInfo()->nHeight = 5;
  copy->addChild(std::make_shared<IM_MediaItem>());
  copy->setValue(false, "IsBurn");
  // Stores an invalid value under the key in the copy; the original must still answer "keep".
  copy->setValue(QVariant(), "note");
  copy->ID3Info()->title = "Copy";
  copy->externalSubtitlePathArray().clear();
  copy->setDstTitle("other");
  copy->setMediaPath("/elsewhere.mp4");

  EXPECT_EQ(original->mediaInfo()->nWidth, 720);
  EXPECT_EQ(original->cropRect()->right, 720);
  EXPECT_EQ(original->effect()->nVolume, 100);
  EXPECT_EQ(original->encodeParam()->video.nBitrate, 4000000);
  ASSERT_EQ(original->numberOfTrimSections(), 2);
  EXPECT_DOUBLE_EQ(original->trimSections().first()->length(), 20);
  EXPECT_DOUBLE_EQ(original->trimLength(), 25);
  ASSERT_EQ(original->numberOfChildren(), 3);
  EXPECT_EQ(original->children().first()->dstTitle(), "DISC_Title1_Chapter1");
  EXPECT_EQ(original->children().first()->mediaInfo()->nHeight, 480);
  EXPECT_EQ(original->valueForKey("IsBurn"), QVariant(true));
  EXPECT_EQ(original->valueForKey("note"), QVariant(QStringLiteral("keep")));
  EXPECT_EQ(original->ID3Info()->title, "Original");
  EXPECT_EQ(original->externalSubtitlePathArray(), QStringList{"/subs/a.srt"});
  EXPECT_EQ(original->dstTitle(), "DISC_Title1");
  EXPECT_EQ(original->mediaPath(), "/media/DISC:1");
  // The path exists twice, as a string and in the record's fixed field, and changing the copy's
  // path must reach neither of the original's.
  EXPECT_EQ(WCharToString(original->mediaInfo()->szSrcPath, 256), "/media/DISC:1");
}

TEST(MediaItem, TrimSectionsKeepTheirOrder) {
  IM_MediaItem item;
  item.setLength(600);
  EXPECT_DOUBLE_EQ(item.trimLength(), 600);
  EXPECT_DOUBLE_EQ(item.trimBegin(), 0);

  const auto a = TrimSection::initWithStart(30, 10);
  const auto b = TrimSection::initWithStart(100, 50);
  const auto c = TrimSection::initWithStart(5, 1);
  const auto d = TrimSection::initWithStart(400, 2);
  const auto e = TrimSection::initWithStart(500, 3);
  item.addTrimSections({a, b});
  // Index 1 puts it between the two, giving a, c, b. The next line puts d in front and the one
  // after it e at the end, so the list becomes d, a, c, b, e.
  item.insertTrimSection(c, 1);
  item.insertTrimSection(d, -4);  // clamped to the front
  item.insertTrimSection(e, 99);  // and to the end
  EXPECT_EQ(item.trimSections(), (QList<TrimSectionPtr>{d, a, c, b, e}));
  // All five lengths in list order: 2 + 10 + 1 + 50 + 3 = 66.
  EXPECT_DOUBLE_EQ(item.trimLength(), 66);
  EXPECT_DOUBLE_EQ(item.trimBegin(), 400);  // the first section, not the earliest

  // The item sees sections edited in place.
  a->setLength(20);
  // Nothing told the item about the edit, so the total has to be summed on request: 66 grows by
  // 10. A total stored when sections are added would be stale here.
  EXPECT_DOUBLE_EQ(item.trimLength(), 76);

  item.removeTrimSection(b->copy());  // an equal section is not that section
  EXPECT_EQ(item.numberOfTrimSections(), 5);
  item.removeTrimSection(d);
  EXPECT_EQ(item.trimSections(), (QList<TrimSectionPtr>{a, c, b, e}));
  // With d gone, a is first in the list, so the begin is 30 although c starts earlier, at 5.
  EXPECT_DOUBLE_EQ(item.trimBegin(), 30);
  item.removeAllTrimSections();
  EXPECT_EQ(item.numberOfTrimSections(), 0);
  // Without sections the trimmed length is the full length again, not 0.
  EXPECT_DOUBLE_EQ(item.trimLength(), 600);
}

TEST(MediaItem, WideTextFieldsAreBounded) {
  // 5000 characters in all, far more than the 256 slots of the record's field. The string accessor
  // keeps the whole path, while the record keeps 255 characters and a terminator.
  const QString longPath = "/" + QString(4999, QLatin1Char('p'));
  IM_MediaItem item;
  item.setMediaPath(longPath);
  EXPECT_EQ(item.mediaPath(), longPath);
  const tagMediaInfo& m = *item.mediaInfo();
  EXPECT_EQ(m.szSrcPath[255], U'\0');
  EXPECT_EQ(WCharToString(m.szSrcPath, 256), longPath.left(255));
  EXPECT_EQ(m.nWidth, 0);  // nothing written past the field

  // A record made elsewhere: copied, path from its field.
  tagMediaInfo record{};
  StringToWChar(QStringLiteral("/iso/Disc.iso"), record.szSrcPath);
  record.dDuration = 12;
  const auto fromRecord = IM_MediaItem::initWithMediaInfo(&record, IM_MediaItem::kMediaTypeDVD);
  // Changed after the item was made: the checks below must still see 12 and the first path, which
  // shows that the item holds its own record and the caller's may go away.
  record.dDuration = 99;
  StringToWChar(QStringLiteral("/changed"), record.szSrcPath);
  EXPECT_EQ(fromRecord->mediaPath(), "/iso/Disc.iso");
  EXPECT_EQ(fromRecord->mediaType(), IM_MediaItem::kMediaTypeDVD);
  EXPECT_DOUBLE_EQ(fromRecord->length(), 12);
  EXPECT_EQ(fromRecord->displayName(), "Disc");

  // External subtitle path: the record holds it cut and terminated, the item
  // the whole path, until the record is restored to another path.
  const QString longSub = longPath + ".srt";
  item.setExternalSubtitlePath(longSub);
  EXPECT_EQ(item.externalSubtitle()->szPath[1023], U'\0');
  EXPECT_EQ(item.externalSubtitlePath(), longSub);
  // Saves and restores the record as raw bytes, so no setter runs. The item can notice the new
  // path only by looking at the record when asked, and must then drop the long path it kept beside
  // it.
  tagExternalSubtitle saved;
  std::memcpy(&saved, item.externalSubtitle(), sizeof saved);
  StringToWChar(QStringLiteral("/other.srt"), saved.szPath);
  std::memcpy(item.externalSubtitle(), &saved, sizeof saved);
  EXPECT_EQ(item.externalSubtitlePath(), "/other.srt");

  // Accessors read the records, also fields filled to the last character.
  tagWatermarkEffect* w = item.watermarkEffect();
  // Fills all slots and leaves no terminator. The reader has to stop at the field's size, and must
  // then return 1024 characters.
  for (char32_t& ch : w->szImagePath) ch = U'x';
  StringToWChar(QStringLiteral("© Family"), w->textItem.szText);
  StringToWChar(QStringLiteral("DejaVu Serif"), w->textItem.szFontName);
  w->textItem.uFontSize = 36;
  w->textItem.textColor = RGBCOLOR{10, 20, 30, 255};
  w->nOpacity = 70;
  EXPECT_EQ(item.watermarkImagePath(), QString(1024, QLatin1Char('x')));
  EXPECT_EQ(item.watermarkText(), QStringLiteral("© Family"));
  EXPECT_EQ(item.watermarkTextFontName(), "DejaVu Serif");
  EXPECT_EQ(item.watermarkTextFontSize(), 36u);
  EXPECT_EQ(item.watermarkTextColor(), QColor(10, 20, 30));
  EXPECT_EQ(item.watermarkOpacity(), 70);

  tagExternalSubtitle* s = item.externalSubtitle();
  for (char32_t& ch : s->szFontName) ch = U'f';
  s->color = RGBCOLOR{0, 0, 0, 0};
  s->nFontSize = 30;
  s->nFontStyle = 2;
  s->fVerticalPosPercent = 0.25f;
  s->nTransparency = 40;
  EXPECT_EQ(item.externalSubtitleFontName(), QString(1024, QLatin1Char('f')));
  // An all-zero colour reads as an invalid QColor, which keeps "no colour set" apart from a real
  // colour such as the yellow below.
  EXPECT_FALSE(item.externalSubtitleColor().isValid());
  s->color = RGBCOLOR{255, 255, 0, 255};
  EXPECT_EQ(item.externalSubtitleColor(), QColor(Qt::yellow));
  EXPECT_EQ(item.externalSubtitleFontSize(), 30);
  EXPECT_EQ(item.externalSubtitleFontStyle(), 2);
  EXPECT_FLOAT_EQ(item.externalSubtitleVerticalPosPercent(), 0.25f);
  EXPECT_EQ(item.externalSubtitleTrans(), 40);

  // The metadata block of the encode record.
  IM_ID3Info id3;
  // Longer than the 256-slot title field, so 255 characters and the terminator are expected back.
  id3.title = QString(300, QLatin1Char('t'));
  id3.trackNumber = "4";
  id3.trackCount = "10";
  // No disc count is set, so the field must read "2" without a slash, while track 4 of 10 is
  // joined to "4/10".
  id3.discNumber = "2";
  id3.season = 3;
  id3.episode = 7;
  id3.videoKind = 10;
  id3.year = 1999;
  id3.picturePath = "/covers/a.jpg";
  // Copies the fields into the block the encoder record uses. It has to come after they are set:
  // the block is checked only from here on.
  id3.setDataInfoToEncoding();
  const tagMetaDataInfo& md = id3.encodingMetaData();
  EXPECT_EQ(md.bValid, 1);
  EXPECT_EQ(WCharToString(md.szTitle, 256), QString(255, QLatin1Char('t')));
  EXPECT_EQ(WCharToString(md.szTrackNumber, 32), "4/10");
  EXPECT_EQ(WCharToString(md.szDiscNumber, 32), "2");
  EXPECT_EQ(md.nSeason, 3);
  EXPECT_EQ(md.nEpisode, 7);
  EXPECT_EQ(md.nVideoKind, 10);
  EXPECT_EQ(md.nYear, 1999);
  EXPECT_EQ(WCharToString(md.szPicturePath, 1024), "/covers/a.jpg");
}

TEST(MediaItem, RecordsAreCopiedIn) {
  IM_MediaItem item;
  tagEncodeParamEx param{};
  param.video.nWidth = 1280;
  param.bUse2Dto3D = 1;
  // The record is copied, so the change to the caller's one on the next line must not show.
  item.setEncodeParam(&param);
  param.video.nWidth = 1;
  EXPECT_EQ(item.encodeParam()->video.nWidth, 1280);
  EXPECT_TRUE(item.bUse2Dto3D());
  // A null pointer is allowed and resets the record to zeros; it does not keep the old settings.
  item.setEncodeParam(nullptr);
  EXPECT_TRUE(allZero(item.encodeParam(), sizeof(tagEncodeParamEx)));

  tagRotationData r{90, 1, 1};
  item.setRotation(&r);
  r.uRotateAngle = 180;
  EXPECT_EQ(item.rotation()->uRotateAngle, 90u);
  EXPECT_EQ(item.mediaInfo()->rotation.uRotateAngle, 90u);  // the accessors point into the record

  IM_MediaItem parent;
  parent.encodeParam()->video.nBitrate = 777;
  parent.setFormatId(9);
  parent.setDstName("Movie.mp4");
  item.setDstTitle("Movie_Chapter1");
  // Takes the encoder settings and the format from the parent, but not its name: the output name
  // is the item's own title with the extension of the parent's output, "Movie_Chapter1" + ".mp4".
  item.applyEncSettingOfMediaItem(parent);
  EXPECT_EQ(item.encodeParam()->video.nBitrate, 777);
  EXPECT_EQ(item.formatId(), 9);
  EXPECT_EQ(item.dstName(), "Movie_Chapter1.mp4");

  // Size estimate: the bit rates when known, else the file's own rate.
  tagMediaInfo m{};
  m.nVideoBitrate = 5000000;
  m.nAudioBitrate = 192000;
  m.nHasVideo = m.nHasAudio = 1;
  // The result is in units of 1048576 bytes. Video and audio rates add up to 5192000 bits per
  // second, so 60 seconds take 38940000 bytes, about 37.1.
  EXPECT_DOUBLE_EQ(IM_MediaItem::estimateDiskSpaceWithMediaInfo(&m, 60),
                   5192000.0 * 60 / 8 / 1048576);
  m.nVideoBitrate = m.nAudioBitrate = 0;
  m.nFileSize = 100 * 1048576;
  m.dDuration = 200;
  // Without bit rates the file's own average is used: 100 units over 200 seconds is 0.5 a second,
  // so 50 seconds take 25.
  EXPECT_DOUBLE_EQ(IM_MediaItem::estimateDiskSpaceWithMediaInfo(&m, 50), 25);
  m.nFileSize = 0;
  m.nWidth = 640;
  m.nHeight = 480;
  // With neither bit rates nor a file size there is still an estimate for video. Only a lower
  // bound is checked, as the exact figure is a guess.
  EXPECT_GT(IM_MediaItem::estimateDiskSpaceWithMediaInfo(&m, 50), 1);
  EXPECT_EQ(IM_MediaItem::estimateDiskSpaceWithMediaInfo(&m, 0), 0);
  EXPECT_EQ(IM_MediaItem::estimateDiskSpaceWithMediaInfo(&m, -5), 0);
  EXPECT_EQ(IM_MediaItem::estimateDiskSpaceWithMediaInfo(nullptr, 50), 0);
}

TEST(MediaItem, ExternalSubtitleChoiceStaysCoherent) {
  IM_MediaItem item;
  EXPECT_EQ(item.externalSubtitlePathIndexInArray(), -1);
  item.externalSubtitlePathArray() << "/s/b.srt" << "/s/a.ass";
  item.setExternalSubtitlePathIndexInArray(1);
  EXPECT_EQ(item.externalSubtitlePath(), "/s/a.ass");
  EXPECT_TRUE(item.useExternalSubtitle());
  EXPECT_EQ(WCharToString(item.externalSubtitle()->szPath, 1024), "/s/a.ass");

  // Sorting the array (as the subtitle menu does) keeps the choice.
  item.externalSubtitlePathArray().sort(Qt::CaseInsensitive);
  // The array is handed out for callers to reorder, so the choice has to follow the path, not the
  // position: "/s/a.ass" moves from index 1 to 0 and stays chosen.
  EXPECT_EQ(item.externalSubtitlePathIndexInArray(), 0);

  item.setExternalSubtitlePathIndexInArray(7);  // past the array: ignored
  EXPECT_EQ(item.externalSubtitlePath(), "/s/a.ass");
  item.setExternalSubtitlePath("/s/c.vtt");     // a new path joins the array
  // The array now holds a.ass, b.srt and c.vtt, so the path just added is at index 2.
  EXPECT_EQ(item.externalSubtitlePathIndexInArray(), 2);
  EXPECT_EQ(item.externalSubtitlePathArray().size(), 3);
  // Clears the choice and the path in use but keeps the three entries, so that one can be chosen
  // again.
  item.setExternalSubtitlePathIndexInArray(-1);
  EXPECT_FALSE(item.useExternalSubtitle());
  EXPECT_EQ(item.externalSubtitlePath(), "");
  EXPECT_EQ(item.externalSubtitlePathIndexInArray(), -1);
  EXPECT_EQ(item.externalSubtitlePathArray().size(), 3);
}

// Decodes an archive and returns its root as an item. A failed decode is recorded without ending
// the test, and null comes back then, as it does for a root of another class, so callers must
// check the result before using it.
IM_MediaItemPtr unarchived(const QByteArray& data) {
  QString error;
  const auto root = platform::KeyedUnarchiver::unarchiveObjectWithData(data, &error);
  EXPECT_TRUE(root.has_value()) << error.toStdString();
  return root ? std::dynamic_pointer_cast<IM_MediaItem>(root->value<platform::CodingPtr>()) : nullptr;
}

TEST(MediaItem, ArchiveRoundTrip) {
  // Done before anything is decoded, since the unarchiver has to make an object of this class from
  // the data.
  IM_MediaItem::registerArchiveClass();
  auto ifo = std::make_shared<OVIFOFileInfo>();
  ifo->setDVDPath("/nowhere/DISC");
  ifo->setISOImage(true);
  const IM_MediaItemPtr item = IM_MediaItem::initDVDItemWithTitleInfo(dvdTitle(3), ifo);
  // The values 12.5 and 30.25 have exact binary forms, so a round trip through either format can
  // be compared without a tolerance.
  item->addTrimSection(TrimSection::initWithStart(12.5, 30.25));
  item->addTrimSection(TrimSection::initWithStart(1, 2));
  item->setDstName("Film.mp4");
  item->setFormatId(17);
  item->setIndexOfSelectedSubtitle(-1);
  item->externalSubtitlePathArray() << "/s/one.srt" << "/s/two.srt";
  item->setExternalSubtitlePathIndexInArray(1);
  item->cropRect()->left = 8;
  item->setValue(true, "IsBurn");
  item->setValue(QStringLiteral("x"), "label");
  // A QSize is a value the archive does not carry. It must be left out quietly, without failing
  // the archive or the values beside it.
  item->setValue(QVariant::fromValue(QSize(1, 2)), "notArchived");
  item->setCreateAt(QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), kUtcZone));

  for (auto format : {platform::PropertyList::Format::Binary, platform::PropertyList::Format::Xml}) {
    // The item is wrapped as a CodingPtr because unarchived() takes that same type out of the
    // QVariant; a QVariant holding another pointer type would not match.
    const QByteArray data =
        platform::KeyedArchiver::archivedData(QVariant::fromValue(platform::CodingPtr(item)), format);
    ASSERT_FALSE(data.isEmpty());
    const IM_MediaItemPtr back = unarchived(data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->mediaPath(), "/nowhere/DISC:3");
    EXPECT_EQ(WCharToString(back->mediaInfo()->szSrcPath, 256), "/nowhere/DISC:3");
    // The kind is DVDImage because the disc description was marked as an image, although its path
    // has no ".iso" ending.
    EXPECT_EQ(back->mediaType(), IM_MediaItem::kMediaTypeDVDImage);
    EXPECT_TRUE(back->isDVDTitle());
    EXPECT_EQ(back->dstTitle(), "DISC_Title3");
    EXPECT_EQ(back->dstName(), "Film.mp4");
    EXPECT_EQ(back->displayName(), "Title 3");
    EXPECT_EQ(back->formatId(), 17);
    EXPECT_DOUBLE_EQ(back->length(), 300);
    EXPECT_EQ(back->createAt(), item->createAt());
    ASSERT_EQ(back->numberOfTrimSections(), 2);
    EXPECT_DOUBLE_EQ(back->trimSections()[0]->start(), 12.5);
    EXPECT_DOUBLE_EQ(back->trimSections()[0]->length(), 30.25);
    EXPECT_DOUBLE_EQ(back->trimSections()[1]->start(), 1);
    // Both lengths came back: 30.25 + 2 = 32.25.
    EXPECT_DOUBLE_EQ(back->trimLength(), 32.25);
    ASSERT_EQ(back->numberOfChildren(), 3);
    EXPECT_TRUE(back->children()[2]->isDVDChapter());
    EXPECT_DOUBLE_EQ(back->children()[2]->begin(), 220);
    EXPECT_EQ(back->children()[2]->dstTitle(), "DISC_Title3_Chapter3");
    EXPECT_EQ(back->iDOfSelectedVideoStream(), 0xE0);
    EXPECT_EQ(back->iDOfSelectedAudioStream(), 0x80);
    EXPECT_EQ(back->indexOfSelectedSubtitle(), -1);
    EXPECT_EQ(back->width(), 720);
    EXPECT_EQ(back->cropRect()->left, 8);
    EXPECT_EQ(back->externalSubtitlePathArray(), (QStringList{"/s/one.srt", "/s/two.srt"}));
    EXPECT_EQ(back->externalSubtitlePathIndexInArray(), 1);
    EXPECT_TRUE(back->useExternalSubtitle());
    EXPECT_EQ(back->valueForKey("IsBurn").toBool(), true);
    EXPECT_EQ(back->valueForKey("label").toString(), "x");
    EXPECT_FALSE(back->valueForKey("notArchived").isValid());
    EXPECT_EQ(back->programInfo(), nullptr);  // rebuilt without probing
  }
}

// The real prober's facts, end to end.
TEST(MediaItem, ItemFromAProbedFile) {
  const QString mkv = testsupport::fixtureMkv();
  ASSERT_FALSE(mkv.isEmpty());
  const auto info = OVMediaFileInfo::initWithMediaFilePath(mkv);
  ASSERT_TRUE(info && info->isValid()) << (info ? info->errorString().toStdString() : "");
  // The program is taken from the file's child entry, and that child, not the outer object, is
  // passed on as the item's file.
  const auto child = info->mediafileInfoAtchildFileIndex(0);
  ASSERT_TRUE(child);
  const auto item = IM_MediaItem::initMediaItemWithProgramInfo(child->programInfos().itemAtIndex(0), child);
  EXPECT_EQ(item->mediaPath(), mkv);
  EXPECT_EQ(item->width(), 640);
  EXPECT_EQ(item->height(), 360);
  // Encoded streams rarely end exactly on the nominal length, so a tolerance is allowed; the DVD
  // test below does the same with a wider one.
  EXPECT_NEAR(item->length(), 3, 0.2);
  EXPECT_EQ(item->audioTrackDescriptions(), (QStringList{"English - AC-3 - Stereo", "French - MP2 - Mono"}));
  EXPECT_EQ(item->subtitleDescriptions(), QStringList{"Spanish (SubRip)"});
  EXPECT_GT(IM_MediaItem::estimateDiskSpaceWithMediaInfo(item->mediaInfo(), item->length()), 0);
}

TEST(MediaItem, ItemsForTheTitlesOfAnAuthoredDVD) {
  const QString folder = testsupport::fixtureDvdFolder();
  ASSERT_FALSE(folder.isEmpty());
  const auto ifo = OVIFOFileInfo::initWithDVDPath(folder);
  ASSERT_TRUE(ifo && ifo->isValid()) << (ifo ? ifo->errorString().toStdString() : "");
  ASSERT_GE(ifo->programInfos().count(), 1);
  const auto title = ifo->programInfos().itemAtIndex(0);
  const auto item = IM_MediaItem::initDVDItemWithTitleInfo(title, ifo);
  EXPECT_EQ(item->mediaType(), IM_MediaItem::kMediaTypeDVD);
  // The loader and the item each form a title's path, and the two must agree, or looking up the
  // item's title by path would miss.
  EXPECT_EQ(item->mediaPath(), ifo->titlePath(title->ID()));
  EXPECT_NEAR(item->length(), 4, 0.5);
  ASSERT_EQ(item->numberOfChildren(), 2);
  // The chapters have to cover the title without a gap or an overlap, so their lengths add up to
  // its length within the rounding allowed.
  EXPECT_NEAR(item->children()[0]->length() + item->children()[1]->length(), item->length(), 0.5);
  EXPECT_FALSE(item->dstTitle().contains(':') || item->dstTitle().contains('/'));
  EXPECT_EQ(item->audioTrackDescriptions().size(), 1);
}

}  // namespace
