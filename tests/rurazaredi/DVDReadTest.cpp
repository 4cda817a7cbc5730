// Reading DVD-Video with libdvdread: titles, chapters and streams of a DVD
// folder and an ISO image in every accepted path form, damaged and foreign
// input, and the byte stream of a title.

#include "CodecFourCC.h"
#include "DVDAudioBitRate.h"
#include "DVDReadIfo.h"
#include "DVDReadSupport.h"
#include "DVDTitleStream.h"
#include "DriveList.h"
#include "MediaFixtures.h"
#include "OVIFOFileInfo.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

using namespace testsupport;

namespace {

QString videoTs(const QString& dvd) { return dvd + QStringLiteral("/VIDEO_TS"); }

// Copies a tree depth first and stops at the first failure, leaving what was copied so far.
// QFile::copy does not overwrite, so the target must not already hold the same file names. With
// lowerCase the names below the target are lowered at each level, while the target's own name
// stays as given.
bool copyFolder(const QString& from, const QString& to, bool lowerCase = false) {
  if (!QDir().mkpath(to)) return false;
  for (const QFileInfo& e : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
    const QString name = lowerCase ? e.fileName().toLower() : e.fileName();
    if (e.isDir() ? !copyFolder(e.filePath(), to + '/' + name, lowerCase) : !QFile::copy(e.filePath(), to + '/' + name))
      return false;
  }
  return true;
}

// Checks the facts of the fixture DVD: one NTSC title of 4 s in two
// chapters with one English AC-3 stereo track.
void expectFixtureTitles(const OVIFOFileInfoPtr& info) {
  // A failing ASSERT returns from this helper only; the test that called it goes on with its own
  // checks.
  ASSERT_TRUE(info->isValid()) << info->errorString().toStdString();
  EXPECT_TRUE(info->isDVD());
  ASSERT_EQ(info->programInfos().count(), 1);
  const ProgramInfoPtr title = info->programInfos().itemAtIndex(0);
  EXPECT_EQ(title->ID(), 1);
  EXPECT_EQ(title->name(), QStringLiteral("Title 1"));
  EXPECT_NEAR(title->mediaLength(), 4.0, 0.1);
  EXPECT_NEAR(info->duration(), 4.0, 0.1);
  EXPECT_EQ(title->titleSetNumber(), 1);
  EXPECT_EQ(title->angleCount(), 1);
  EXPECT_GT(title->bitrate(), 1000000);  // DVD video runs at megabits

  ASSERT_EQ(title->chapters().size(), 2);
  const DVDChapterInfo first = title->chapters().at(0);
  const DVDChapterInfo second = title->chapters().at(1);
  EXPECT_EQ(first.number, 1);
  EXPECT_EQ(second.number, 2);
  EXPECT_DOUBLE_EQ(first.start, 0.0);
  // The chapter mark at 2 s moves to the start of its group of pictures
  // (the fixture's last one before 2 s starts at 1.8 s).
  EXPECT_NEAR(first.length, 1.8, 0.05);
  // Exact equality is wanted here: the second chapter starts where the first ends, so 1.8 s and
  // 2.2 s together cover the 4 s title without a gap.
  EXPECT_DOUBLE_EQ(second.start, first.length);
  EXPECT_NEAR(second.length, 2.2, 0.05);
  EXPECT_NEAR(first.length + second.length, title->mediaLength(), 0.01);

  ASSERT_EQ(title->videoStreamInfos().count(), 1);
  const auto video = title->videoStreamInfos().itemAtIndex(0);
  EXPECT_EQ(video->ID(), 0xE0);
  EXPECT_EQ(video->fourCC(), MakeFourCC("MP2V"));
  EXPECT_EQ(video->videoSrcInfo().width, 720);
  EXPECT_EQ(video->videoSrcInfo().height, 480);
  EXPECT_NEAR(video->videoSrcInfo().frameRate, 29.97, 0.01);

  ASSERT_EQ(title->audioStreamInfos().count(), 1);
  const auto audio = title->audioStreamInfos().itemAtIndex(0);
  // FFmpeg gives the track this same id when it reads the title as a stream, as TitleAsFFmpegInput
  // checks, so the two views of a title can be matched by id.
  EXPECT_EQ(audio->ID(), 0x80);
  EXPECT_EQ(audio->fourCC(), MakeFourCC("AC3 "));
  EXPECT_EQ(audio->codecName(), QStringLiteral("ac3"));
  EXPECT_EQ(audio->audioInfo().channels, 2);
  EXPECT_EQ(audio->audioInfo().sampleRate, 48000);
  EXPECT_EQ(audio->languageCode(), QStringLiteral("en"));
  EXPECT_EQ(audio->languageDesc(), QStringLiteral("English"));
  EXPECT_EQ(audio->streamDescription(), QStringLiteral("English (AC-3)"));
  // The information files know no AC-3 rate: it comes from the first frame
  // (ffmpeg writes DVD AC-3 at 448 kb/s), and the picture has the rest.
  EXPECT_EQ(audio->bitRate(), 448000);
  EXPECT_EQ(video->bitRate(), title->bitrate() - 448000);
  EXPECT_EQ(title->subPicStreamInfos().count(), 0);
}

// Comparing digests keeps a failed check from printing whole video files.
QByteArray sha1(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

// Reads from the current position until read() returns 0, the end of the title. A negative result
// is reported as a failure with the stream's reason, and the bytes gathered up to then are still
// returned.
QByteArray readAll(DVDTitleStream& stream) {
  QByteArray all;
  QByteArray chunk(100000, Qt::Uninitialized);  // not a multiple of the sector size
  for (;;) {
    // 100000 bytes are 48 sectors of 2048 plus 1696 bytes, so the second read starts inside a
    // sector and the stream has to join partial sectors correctly.
    const qint64 n = stream.read(chunk.data(), chunk.size());
    if (n <= 0) {
      EXPECT_EQ(n, 0) << stream.errorString().toStdString();
      break;
    }
    all.append(chunk.constData(), n);
  }
  return all;
}

}  // namespace

// Opens the same DVD through different paths. The titles must come out alike; what changes is the
// root reported by dvdPath() and the title path built on it.
TEST(DVDRead, FolderInEveryPathForm) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  // A disc package holding VIDEO_TS, a folder holding the files directly
  // (as links to files kept inside it) and a copy with lower-case names.
  const QString package = tmp.filePath("Movie.dvdmedia");
  ASSERT_TRUE(copyFolder(videoTs(dvd), package + "/VIDEO_TS"));
  const QString flat = tmp.filePath("flat");
  ASSERT_TRUE(copyFolder(videoTs(dvd), flat + "/kept"));
  // The link target is relative and so is resolved from the folder holding the link. The copy into
  // "kept" comes first because it also creates the "flat" folder.
  for (const QFileInfo& f : QDir(videoTs(dvd)).entryInfoList(QDir::Files))
    ASSERT_TRUE(QFile::link("kept/" + f.fileName(), flat + '/' + f.fileName()));
  ASSERT_TRUE(writeFile(flat + "/notes.txt", QByteArray(1000, 'x')));  // not part of the DVD
  const QString lower = tmp.filePath("lower");
  // The whole DVD folder is copied, not just its VIDEO_TS, so the folder's own name becomes
  // "video_ts" as well as the file names in it.
  ASSERT_TRUE(copyFolder(dvd, lower, true));
  // One expected size serves all path forms. In "flat" it holds only if the 1000 bytes of
  // notes.txt are left out and the files in "kept" are not counted a second time beside their
  // links.
  qint64 dvdBytes = 0;
  for (const QFileInfo& f : QDir(videoTs(dvd)).entryInfoList(QDir::Files)) dvdBytes += f.size();

  const struct {
    QString path;
    QString root;
  } cases[] = {
      {dvd, dvd},
      {dvd + "/", dvd},
      // A VIDEO_TS folder, or a file in it, is read as chosen: the titles
      // name the folder the user chose, whose files alone are read.
      {videoTs(dvd), videoTs(dvd)},
      {videoTs(dvd) + "/VIDEO_TS.IFO", videoTs(dvd)},
      {videoTs(dvd) + "/VTS_01_1.VOB", videoTs(dvd)},
      {videoTs(dvd) + "/VTS_01_0.BUP", videoTs(dvd)},
      {package, package},
      {flat, flat},
      {lower, lower},
  };
  for (const auto& c : cases) {
    // The checks in expectFixtureTitles report the helper's own lines, so the trace is what tells
    // which path failed.
    SCOPED_TRACE(c.path.toStdString());
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(c.path);
    expectFixtureTitles(info);
    EXPECT_EQ(info->dvdPath(), c.root);
    EXPECT_FALSE(info->isISOImage());
    EXPECT_FALSE(info->isDiskDVD());
    // The title path is the root, a colon and the title number, the form that DVDTitleStream::open
    // takes.
    EXPECT_EQ(info->titlePath(1), c.root + ":1");
    EXPECT_EQ(info->fileSize(), dvdBytes);
  }
}

TEST(DVDRead, IsoImage) {
  const QString iso = fixtureDvdIso();
  ASSERT_FALSE(iso.isEmpty());
  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(iso);
  expectFixtureTitles(info);
  EXPECT_TRUE(info->isISOImage());
  EXPECT_FALSE(info->isDiskDVD());
  EXPECT_EQ(info->volumeLabel(), QStringLiteral("TESTDVD"));
  EXPECT_EQ(info->metadata().value(QStringLiteral("volume_label")).toString(), QStringLiteral("TESTDVD"));
  EXPECT_EQ(info->dvdPath(), iso);
  // For an image the size is that of the whole file, whereas a folder counts the files of its DVD.
  EXPECT_EQ(info->fileSize(), QFileInfo(iso).size());
  EXPECT_EQ(info->titlePath(1), iso + ":1");
}

TEST(DVDRead, MountPointOfAnOpticalDriveIsADiscDVD) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  // The fake drive lets an ordinary folder pass as the mount point of a disc, so no hardware is
  // needed.
  auto fake = std::make_shared<platform::FakeDriveBackend>();
  fake->addDrive(QStringLiteral("fake0"));
  ASSERT_TRUE(fake->insertDisc(QStringLiteral("fake0"), dvd));
  platform::DriveList::share().setBackend(fake);
  const OVIFOFileInfoPtr disc = OVIFOFileInfo::initWithDVDPath(dvd);
  // Here the path is one level below the mount point, and it must still be recognised as lying on
  // the disc.
  const OVIFOFileInfoPtr viaVideoTs = OVIFOFileInfo::initWithDVDPath(videoTs(dvd));
  fake->ejectDisc(QStringLiteral("fake0"));
  // The same folder is opened again without a disc in the drive. It must still read as a DVD but
  // no longer count as a disc, which shows that the flag comes from the drive list and not from
  // the folder's contents.
  const OVIFOFileInfoPtr ejected = OVIFOFileInfo::initWithDVDPath(dvd);
  // The drive list is shared by the whole process, so the fake is taken out before the checks and
  // later tests do not meet it.
  platform::DriveList::share().setBackend(nullptr);

  expectFixtureTitles(disc);
  // The disc has been ejected and the backend replaced by now, so this info must have kept the
  // answer from when it was opened.
  EXPECT_TRUE(disc->isDiskDVD());
  EXPECT_TRUE(viaVideoTs->isDiskDVD());
  EXPECT_FALSE(disc->isISOImage());
  EXPECT_TRUE(ejected->isValid());
  EXPECT_FALSE(ejected->isDiskDVD());
}

// A block device stands for a disc in a drive; a read-only loop device over
// the ISO image is one (skipped where loop devices cannot be made).
TEST(DVDRead, BlockDeviceIsADiscDVD) {
  const QString iso = fixtureDvdIso();
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(iso.isEmpty());
  QByteArray out;
  // losetup picks a free loop device and prints its name. A non-zero result, for example without
  // the rights to make one, skips the test instead of failing it.
  if (runProgram(QStringLiteral("losetup"), {"-f", "--show", "--read-only", iso}, &out) != 0)
    GTEST_SKIP() << "no loop device available";
  // The printed name ends in a line break, which has to go before it can be used as a path.
  const QString device = QString::fromLocal8Bit(out).trimmed();
  // Gives the loop device back however the test ends, also after a failed ASSERT. It is declared
  // before the info and the stream, so it is destroyed after them and the device is detached only
  // once they are gone.
  struct Detach {
    QString device;
    ~Detach() { runProgram(QStringLiteral("losetup"), {"-d", device}); }
  } detach{device};
  ASSERT_TRUE(device.startsWith("/dev/"));

  const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(device);
  expectFixtureTitles(info);
  EXPECT_TRUE(info->isDiskDVD());
  EXPECT_FALSE(info->isISOImage());
  EXPECT_EQ(info->dvdPath(), device);
  EXPECT_EQ(info->volumeLabel(), QStringLiteral("TESTDVD"));
  // The size expected for a device is that of the title's video file, not of the whole image as
  // with an ISO path.
  EXPECT_EQ(info->fileSize(), QFileInfo(videoTs(dvd) + "/VTS_01_1.VOB").size());

  QString error;
  std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(info->titlePath(1), &error);
  ASSERT_TRUE(stream) << error.toStdString();
  EXPECT_EQ(sha1(readAll(*stream)), sha1(readFile(videoTs(dvd) + "/VTS_01_1.VOB")));
}

TEST(DVDRead, NoOrDamagedDVDIsInvalidWithAReason) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());

  const QString empty = tmp.filePath("empty");
  QDir().mkpath(empty);
  const QString text = tmp.filePath("notes.txt");
  writeFile(text, QByteArray("not a disc\n").repeated(100));
  const QString zero = tmp.filePath("zero.iso");
  writeFile(zero, QByteArray());
  QByteArray noise(1 << 20, Qt::Uninitialized);
  // The fixed seed makes the noise the same in each run, so a failure can be repeated.
  QRandomGenerator rng(7);
  for (char& c : noise) c = char(rng.bounded(256));
  const QString noiseIso = tmp.filePath("noise.iso");
  writeFile(noiseIso, noise);

  // An ISO 9660 image of a folder without DVD video.
  const QString plain = tmp.filePath("plain");
  writeFile(plain + "/readme.txt", "hello\n");
  const QString plainIso = tmp.filePath("plain.iso");
  // Here the tool is required: if genisoimage does not succeed the test fails, unlike the losetup
  // case, which is skipped.
  ASSERT_EQ(runProgram(QStringLiteral("genisoimage"), {"-quiet", "-V", "PLAIN", "-o", plainIso, plain}), 0);

  // Manager information damaged, with and without its backup.
  const QString broken = tmp.filePath("broken");
  ASSERT_TRUE(copyFolder(dvd, broken));
  writeFile(videoTs(broken) + "/VIDEO_TS.IFO", noise.left(20000));
  QFile::remove(videoTs(broken) + "/VIDEO_TS.BUP");
  const QString brokenBoth = tmp.filePath("broken-both");
  ASSERT_TRUE(copyFolder(dvd, brokenBoth));
  writeFile(videoTs(brokenBoth) + "/VIDEO_TS.IFO", noise.left(20000));
  // Starting 5 bytes later gives the backup different noise from the main file, so the two damaged
  // copies do not agree with each other either.
  writeFile(videoTs(brokenBoth) + "/VIDEO_TS.BUP", noise.mid(5, 20000));
  // Title set information damaged (both copies).
  const QString brokenTitles = tmp.filePath("broken-titles");
  ASSERT_TRUE(copyFolder(dvd, brokenTitles));
  writeFile(videoTs(brokenTitles) + "/VTS_01_0.IFO", noise.left(30000));
  writeFile(videoTs(brokenTitles) + "/VTS_01_0.BUP", noise.mid(9, 30000));
  // Manager information cut short.
  const QString truncated = tmp.filePath("truncated");
  ASSERT_TRUE(copyFolder(dvd, truncated));
  for (const char* name : {"/VIDEO_TS.IFO", "/VIDEO_TS.BUP"}) {
    const QByteArray ifo = readFile(videoTs(dvd) + name);
    // 300 bytes keep the start of the file and the pointer at 0xC4, but not the title table it
    // points to, which begins at a later 2048-byte sector.
    writeFile(videoTs(truncated) + name, ifo.left(300));
  }

  // Messages name the last part of the path, not the full temporary one. Those for damaged DVDs
  // may go on with details, so only their beginning is compared.
  const struct {
    QString path;
    QString error;  // the start of the reason
  } cases[] = {
      {tmp.filePath("missing"), "\"missing\" does not exist."},
      {QString(), "No DVD path was given."},
      {empty, "No DVD video was found in \"empty\"."},
      {text, "No DVD video was found in \"notes.txt\"."},
      {zero, "No DVD video was found in \"zero.iso\"."},
      {noiseIso, "No DVD video was found in \"noise.iso\"."},
      {plainIso, "No DVD video was found in \"plain.iso\"."},
      {broken, "The DVD video in \"broken\" is damaged"},
      {brokenBoth, "The DVD video in \"broken-both\" is damaged"},
      {brokenTitles, "The titles of the DVD in \"broken-titles\" cannot be read."},
      {truncated, "The DVD video in \"truncated\" is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // In these cases failure is reported through an info object that is invalid and carries a
    // reason, not through a null pointer.
    const OVIFOFileInfoPtr info = OVIFOFileInfo::initWithDVDPath(c.path);
    EXPECT_FALSE(info->isValid());
    EXPECT_TRUE(info->errorString().startsWith(c.error)) << info->errorString().toStdString();
    // An invalid info still has a title list that can be asked for its count, and it is empty.
    EXPECT_EQ(info->programInfos().count(), 0);
  }

  // A damaged manager file with its backup intact still reads: the backup
  // is there for that.
  const QString backedUp = tmp.filePath("backed-up");
  ASSERT_TRUE(copyFolder(dvd, backedUp));
  writeFile(videoTs(backedUp) + "/VIDEO_TS.IFO", noise.left(20000));
  expectFixtureTitles(OVIFOFileInfo::initWithDVDPath(backedUp));
}

TEST(DVDRead, TitleStreamReadsTheTitlesVideoFiles) {
  const QString dvd = fixtureDvdFolder();
  const QString iso = fixtureDvdIso();
  ASSERT_FALSE(dvd.isEmpty());
  ASSERT_FALSE(iso.isEmpty());
  // The only title fills the title set's VOB files.
  QByteArray vobs;
  // Parts count from 1 because VTS_01_0.VOB holds the menu and is not part of the title. Numbers
  // without a file are skipped, and the rest are joined in order to form the reference bytes.
  for (int part = 1; part <= 9; ++part) {
    const QString vob = videoTs(dvd) + QStringLiteral("/VTS_01_%1.VOB").arg(part);
    if (QFileInfo::exists(vob)) vobs += readFile(vob);
  }
  // Makes sure there is real data to compare with: an empty reference would make the digest check
  // meaningless, and the seeks below need room.
  ASSERT_GT(vobs.size(), 100000);

  for (const QString& titlePath : {dvd + ":1", iso + ":1"}) {
    SCOPED_TRACE(titlePath.toStdString());
    QString error;
    std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(titlePath, &error);
    ASSERT_TRUE(stream) << error.toStdString();
    EXPECT_EQ(stream->titleNumber(), 1);
    EXPECT_NEAR(stream->length(), 4.0, 0.1);
    EXPECT_EQ(stream->size(), vobs.size());
    EXPECT_EQ(sha1(readAll(*stream)), sha1(vobs));
    EXPECT_EQ(stream->pos(), stream->size());

    // Seeking anywhere, including into the middle of a sector.
    for (const qint64 at : {qint64(0), qint64(2048 * 3 + 5), stream->size() / 2 + 17, stream->size() - 100}) {
      // The second position, 6149, is byte 5 of the fourth sector. The last one leaves 100 bytes,
      // so the request for 5000 must give exactly 100 and not an error.
      ASSERT_TRUE(stream->seek(at));
      QByteArray part(5000, Qt::Uninitialized);
      const qint64 n = stream->read(part.data(), part.size());
      ASSERT_EQ(n, std::min<qint64>(5000, stream->size() - at));
      EXPECT_EQ(part.left(n), vobs.mid(at, n));
    }
    // Valid positions run from 0 to the size, both included. Seeking to the size is allowed and
    // the next read then gives 0, while one byte further is refused.
    EXPECT_FALSE(stream->seek(-1));
    EXPECT_FALSE(stream->seek(stream->size() + 1));
    EXPECT_TRUE(stream->seek(stream->size()));
    char byte;
    EXPECT_EQ(stream->read(&byte, 1), 0);

    // Chapters count from 1 and the fixture has two. Both 0 and 3 give -1, which cannot be
    // confused with 0, the valid offset of the first chapter.
    EXPECT_EQ(stream->chapterOffset(1), 0);
    EXPECT_GT(stream->chapterOffset(2), 0);
    EXPECT_LT(stream->chapterOffset(2), stream->size());
    EXPECT_EQ(stream->chapterOffset(3), -1);
    EXPECT_EQ(stream->chapterOffset(0), -1);
  }

  QString error;
  EXPECT_FALSE(DVDTitleStream::open(dvd + ":2", &error));
  EXPECT_EQ(error, QStringLiteral("The DVD has no title 2."));
  EXPECT_FALSE(DVDTitleStream::open(dvd, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(DVDTitleStream::open(QStringLiteral("/nonexistent/disc.iso:1"), &error));
  EXPECT_EQ(error, QStringLiteral("\"disc.iso\" does not exist."));
}

TEST(DVDRead, TitleStreamOfACutOrMissingVideoFile) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  QTemporaryDir tmp;
  const QString cut = tmp.filePath("cut");
  ASSERT_TRUE(copyFolder(dvd, cut));
  const QString vob = videoTs(cut) + "/VTS_01_1.VOB";
  const QByteArray whole = readFile(vob);
  // Dividing and multiplying by 2048 rounds the half down to whole sectors: 1000000 bytes would
  // give 500000, then 244 sectors, or 499712 bytes. The information files stay as they were and
  // still describe the full title.
  const QByteArray half = whole.left(whole.size() / 2 / 2048 * 2048);
  ASSERT_TRUE(writeFile(vob, half));
  QString error;
  std::unique_ptr<DVDTitleStream> stream = DVDTitleStream::open(cut + ":1", &error);
  ASSERT_TRUE(stream) << error.toStdString();
  // Only what is there can be read; the cells past the end are left out.
  EXPECT_EQ(stream->size(), half.size());
  EXPECT_EQ(sha1(readAll(*stream)), sha1(half));

  ASSERT_TRUE(QFile::remove(vob));
  // The information files are intact, so the title is found and only its video is absent. That
  // case has its own message, different from the one for an unknown title.
  EXPECT_FALSE(DVDTitleStream::open(cut + ":1", &error));
  EXPECT_EQ(error, QStringLiteral("The video files of title 1 cannot be opened."));
  EXPECT_FALSE(DVDTitleStream::openFormatContext(cut + ":1", &error));
}

TEST(DVDRead, TitleAsFFmpegInput) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  QString error;
  DVDTitleFormatContextPtr ctx = DVDTitleStream::openFormatContext(dvd + ":1", &error);
  ASSERT_TRUE(ctx) << error.toStdString();
  bool video = false, audio = false;
  // The streams are found by codec and id because the order in which FFmpeg lists them is not
  // relied on.
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVCodecParameters* par = ctx->streams[i]->codecpar;
    if (par->codec_id == AV_CODEC_ID_MPEG2VIDEO && par->width == 720 && par->height == 480) video = true;
    if (par->codec_id == AV_CODEC_ID_AC3 && ctx->streams[i]->id == 0x80) audio = true;
  }
  EXPECT_TRUE(video);
  EXPECT_TRUE(audio);
  // Every packet of the title can be read, and the timestamps span its length.
  AVPacket* packet = av_packet_alloc();
  int packets = 0;
  int64_t lastPts = AV_NOPTS_VALUE;
  AVRational tb{1, 1};
  // The loop ends at the end of the title but also on a read error, so the packet count and the
  // last timestamp checked below are what show that it got through.
  while (av_read_frame(ctx.get(), packet) >= 0) {
    const AVStream* st = ctx->streams[packet->stream_index];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && packet->pts != AV_NOPTS_VALUE) {
      // Timestamps in the stream need not begin at zero, so the stream's start is taken off to get
      // a time within the title. Without a known start nothing is subtracted.
      lastPts = packet->pts - (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
      // The time base is kept with the timestamp it belongs to. With ticks of 1/90000 s, for
      // example, 360000 ticks are 4 s.
      tb = st->time_base;
    }
    ++packets;
    // Each successful read hands over a reference to packet data, which must be released before
    // the packet is used again.
    av_packet_unref(packet);
  }
  // Freed before the ASSERT below, which could leave the test early.
  av_packet_free(&packet);
  // Four seconds hold about 120 pictures and 125 AC-3 frames of 32 ms, so a complete read passes
  // this limit with room to spare.
  EXPECT_GT(packets, 100);
  ASSERT_NE(lastPts, AV_NOPTS_VALUE);
  // The tolerance is wide because the last packet with a timestamp need not hold the last picture
  // shown.
  EXPECT_NEAR(lastPts * av_q2d(tb), 4.0, 0.3);
  // Seeking back works through the title stream.
  EXPECT_GE(av_seek_frame(ctx.get(), -1, 0, AVSEEK_FLAG_BYTE), 0);

  EXPECT_FALSE(DVDTitleStream::openFormatContext(dvd + ":9", &error));
  EXPECT_FALSE(error.isEmpty());
}

// The four bytes are hours, minutes, seconds and pictures in BCD, and the top two bits of the last
// byte choose the rate. In the first case 0x10 means 10 pictures, not 16, and 1:02:03 gives 3723
// s.
TEST(DVDRead, TimesOfTheInformationFiles) {
  // BCD times with their frame rates.
  EXPECT_DOUBLE_EQ(DVDReadTimeSeconds(dvd_time_t{0x01, 0x02, 0x03, 0x40 | 0x10}), 3723 + 10 / 25.0);
  // NTSC: 30 pictures a second counted, 30000/1001 shown.
  EXPECT_NEAR(DVDReadTimeSeconds(dvd_time_t{0x00, 0x00, 0x04, 0xC0 | 0x29}), 149 * 1.001 / 30, 1e-9);
  // 1:59 is 119 s, or 3570 counted pictures; 27 more make 3597, shown in about 120.02 s.
  EXPECT_NEAR(DVDReadTimeSeconds(dvd_time_t{0x00, 0x01, 0x59, 0xC0 | 0x27}), 3597 * 1.001 / 30, 1e-9);
  // Two hours on the counter are 216000 pictures. Shown at 30000/1001 a second they last 7207.2 s,
  // so the difference grows with the length of the title.
  EXPECT_NEAR(DVDReadTimeSeconds(dvd_time_t{0x02, 0x00, 0x00, 0xC0 | 0x00}), 7207.2, 1e-6);
  EXPECT_DOUBLE_EQ(DVDReadTimeSeconds(dvd_time_t{0x00, 0x59, 0x59, 0x00 | 0x12}), 3599);  // no rate: frames ignored
}

namespace {

// Reads a big-endian number. The uchar step matters because char may be signed and a byte such as
// 0xCC would otherwise spread its sign over the higher bits. The caller must keep all four bytes
// inside the array.
uint32_t be32(const QByteArray& d, int at) {
  return uint32_t(uchar(d[at])) << 24 | uint32_t(uchar(d[at + 1])) << 16 | uint32_t(uchar(d[at + 2])) << 8 |
         uint32_t(uchar(d[at + 3]));
}
// Writes the high byte first, so 0x1234 is stored as 0x12, 0x34. It overwrites in place and does
// not extend the array.
void setBe16(QByteArray& d, qsizetype at, uint16_t v) {
  d[at] = char(v >> 8);
  d[at + 1] = char(v);
}
void setBe32(QByteArray& d, qsizetype at, uint32_t v) {
  setBe16(d, at, uint16_t(v >> 16));
  setBe16(d, at + 2, uint16_t(v));
}

// Parses and lays out title 1 of a manager and title set information.
bool layoutFirstTitle(const QByteArray& vmg, const QByteArray& vts, DVDReadTitle* title, QString* error) {
  DVDReadManagerInfo manager;
  DVDReadTitleSetInfo set;
  // A refused manager ends here with the helper's own word "manager", which lets the table below
  // tell it from a refusal by the layout.
  if (!DVDReadParseManagerInfo(vmg, &manager)) {
    *error = "manager";
    return false;
  }
  // A title set that does not parse is not refused here. The layout gets a null pointer for it and
  // has to answer with its own message, so parse and layout failures of the set read the same to
  // the caller.
  const bool setOk = DVDReadParseTitleSetInfo(vts, &set);
  // value(0) gives a default entry if the list is empty, where at(0) would be an invalid access.
  return DVDReadLayoutTitle(1, manager.titles.value(0), setOk ? &set : nullptr, title, error);
}

}  // namespace

// The information files are parsed by our own code (libdvdread's parser
// frees twice on some damaged files): every table is checked against the
// bytes it is read from.
TEST(DVDRead, DamagedInformationBytes) {
  const QString dvd = fixtureDvdFolder();
  ASSERT_FALSE(dvd.isEmpty());
  const QByteArray vmg = readFile(videoTs(dvd) + "/VIDEO_TS.IFO");
  const QByteArray vts = readFile(videoTs(dvd) + "/VTS_01_0.IFO");
  DVDReadTitle title;
  QString error;
  // The undamaged bytes must lay out first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(layoutFirstTitle(vmg, vts, &title, &error)) << error.toStdString();
  ASSERT_EQ(title.chapters.size(), 2);
  ASSERT_FALSE(title.cells.isEmpty());

  // The field at 0xCC holds a sector number, hence the factor 2048.
  const qsizetype pgcit = qsizetype(be32(vts, 0xCC)) * 2048;
  // The chain table has an 8-byte header. Its first entry holds the chain's offset in its second
  // four bytes, counted from the start of the table and not of the file.
  const qsizetype pgc = pgcit + be32(vts, pgcit + 8 + 4);
  // The damages below write into the chain's header as far as 0xE9, so those positions must exist
  // in the fixture.
  ASSERT_LT(pgc + 0xEC, vts.size());
  const QString unreadable = QStringLiteral("The information of title 1 cannot be read.");
  // Each damage changes one of the two files and leaves the other whole. Some values are chosen
  // for their arithmetic: 0x7FFFFFF0 is only 16 below 2^31, so adding the table's own offset to it
  // in a 32-bit int would overflow.
  const struct {
    const char* name;
    std::function<void(QByteArray& vmg, QByteArray& vts)> damage;
    QString error;
  } cases[] = {
      {"manager cut inside its title table", [](QByteArray& m, QByteArray&) { m.truncate(2056); }, "manager"},
      {"title table past the end", [](QByteArray& m, QByteArray&) { setBe32(m, 0xC4, 4000); }, "manager"},
      {"no titles", [](QByteArray& m, QByteArray&) { setBe16(m, qsizetype(be32(m, 0xC4)) * 2048, 0); }, "manager"},
      {"not a manager", [](QByteArray& m, QByteArray&) { m[3] = 'X'; }, "manager"},
      {"title set cut short", [](QByteArray&, QByteArray& t) { t.truncate(2048); }, unreadable},
      {"chain table past the end", [](QByteArray&, QByteArray& t) { setBe32(t, 0xCC, 100000); }, unreadable},
      {"absurd chain count", [pgcit](QByteArray&, QByteArray& t) { setBe16(t, pgcit, 60000); }, unreadable},
      {"chain past the end", [pgcit](QByteArray&, QByteArray& t) { setBe32(t, pgcit + 12, 0x7FFFFFF0); },
       unreadable},
      {"cell table past the end", [pgc](QByteArray&, QByteArray& t) { setBe16(t, pgc + 0xE8, 0xFFF0); }, unreadable},
      {"chapter on a missing program", [pgc](QByteArray&, QByteArray& t) { t[pgc + 2] = 1; }, unreadable},
      {"program starting past the cells",
       [pgc](QByteArray&, QByteArray& t) { t[pgc + qsizetype(uchar(t[pgc + 0xE7])) + 1] = char(9); }, unreadable},
      {"title missing from its title set", [](QByteArray& m, QByteArray&) {
         // Title entries follow the 8-byte header of the table. Byte 7 of the first entry is the
         // title's number within its title set; 5 does not exist there, although the title set
         // itself is intact.
         m[qsizetype(be32(m, 0xC4)) * 2048 + 8 + 7] = 5;
       }, unreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The copies share their data with the originals until the first write detaches them, so vmg
    // and vts stay whole for the next case.
    QByteArray m = vmg, t = vts;
    c.damage(m, t);
    // Cleared so that the message of the case before cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(layoutFirstTitle(m, t, &title, &error));
    EXPECT_EQ(error, c.error);
  }

  // Random damage, as a disc with read errors or a cut copy gives it: never
  // a read outside the bytes, and what lays out is consistent.
  QRandomGenerator rng(99);
  // The generator has a fixed seed, so a failing round comes up again with the same bytes.
  for (int round = 0; round < 400; ++round) {
    QByteArray m = vmg, t = vts;
    QByteArray& target = rng.bounded(2) ? m : t;
    // Writes one to six random bytes at random places; a place may be hit twice or get its old
    // value back.
    for (int n = 1 + rng.bounded(6); n > 0; --n) target[rng.bounded(int(target.size()))] = char(rng.bounded(256));
    // About one round in eight also cuts the file, to any length from nothing to one byte less
    // than before.
    if (rng.bounded(8) == 0) target.truncate(rng.bounded(int(target.size())));
    // Refusing damaged bytes is a correct result, so only what was accepted is examined.
    if (!layoutFirstTitle(m, t, &title, &error)) continue;
    // The two lists run in parallel, one cell entry for each chapter, and code that walks them by
    // a common index depends on equal lengths.
    EXPECT_EQ(title.chapters.size(), title.chapterCells.size());
    for (const int cell : title.chapterCells) EXPECT_LE(cell, title.cells.size());
    // The small allowance covers rounding in the floating-point times.
    for (const DVDChapterInfo& ch : title.chapters) EXPECT_LE(ch.start, title.length + 1e-9);
    // A cell must not run backwards, or a length worked out from its sectors would be meaningless.
    for (const DVDReadCell& cell : title.cells) EXPECT_LE(cell.firstSector, cell.lastSector);
  }
}

TEST(DVDRead, AudioFrameHeadersGiveTheirRates) {
  // In the AC-3 rows the low six bits of byte 4 are the frame size code (0x1E is 30) and the top
  // two the sample rate, where 0xD4 has the reserved value 3. The next byte shifted right by 3 is
  // the bsid: 0x40 gives 8, 0x80 gives 16, which is E-AC-3. In the MPEG rows the high half of the
  // third byte is the rate index: 0xB4 gives 11, or 224 kb/s for MPEG-1 layer II.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int (*rate)(const uint8_t*, int);
    // In bits per second; 0 means that the header gives no usable rate, be it reserved, free, cut
    // short or without its sync word.
    int expected;
  } cases[] = {
      // AC-3: 48 kHz, frame size code 30 (448 kb/s), bsid 8.
      {"ac3 448", {0x0B, 0x77, 0x12, 0x34, 0x1E, 0x40, 0x00}, DVDAudioBitRate::ac3FrameBitRate, 448000},
      {"ac3 192", {0x0B, 0x77, 0x00, 0x00, 0x14, 0x40, 0x00}, DVDAudioBitRate::ac3FrameBitRate, 192000},
      {"ac3 reserved rate", {0x0B, 0x77, 0x00, 0x00, 0xD4, 0x40}, DVDAudioBitRate::ac3FrameBitRate, 0},
      {"e-ac3", {0x0B, 0x77, 0x00, 0x00, 0x14, 0x80}, DVDAudioBitRate::ac3FrameBitRate, 0},
      {"ac3 no sync", {0x0B, 0x78, 0x00, 0x00, 0x14, 0x40}, DVDAudioBitRate::ac3FrameBitRate, 0},
      {"ac3 cut", {0x0B, 0x77, 0x00}, DVDAudioBitRate::ac3FrameBitRate, 0},
      // DTS: rate index 15 (768 kb/s) and 24 (1536 kb/s) in bits 38 to 42
      // after the sync word.
      {"dts 768",
       {0x7F, 0xFE, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0xE0, 0x00, 0x00},
       DVDAudioBitRate::dtsFrameBitRate, 768000},
      {"dts 1536",
       {0x7F, 0xFE, 0x80, 0x01, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00},
       DVDAudioBitRate::dtsFrameBitRate, 1536000},
      // MPEG-1 layer II at 224 and 384 kb/s, 48 kHz; MPEG-2 layer II at 64.
      {"mp2 224", {0xFF, 0xFD, 0xB4, 0x00}, DVDAudioBitRate::mpegAudioFrameBitRate, 224000},
      {"mp2 384", {0xFF, 0xFD, 0xE4, 0x00}, DVDAudioBitRate::mpegAudioFrameBitRate, 384000},
      {"mpeg-2 layer II 64", {0xFF, 0xF5, 0x84, 0x00}, DVDAudioBitRate::mpegAudioFrameBitRate, 64000},
      {"mp2 free rate", {0xFF, 0xFD, 0x04, 0x00}, DVDAudioBitRate::mpegAudioFrameBitRate, 0},
      {"mp2 bad index", {0xFF, 0xFD, 0xF4, 0x00}, DVDAudioBitRate::mpegAudioFrameBitRate, 0},
  };
  // The length passed is that of the row's own bytes, so the three-byte AC-3 row tests a header
  // that ends before its rate field.
  for (const Case& c : cases)
    EXPECT_EQ(c.rate(c.bytes.data(), int(c.bytes.size())), c.expected) << c.name;
}
