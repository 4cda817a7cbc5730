/*
 * Turns fixture names into paths of real media files by running ffmpeg, dvdauthor and genisoimage.
 * The fixture functions hold little but names and arguments; ffmpegFixture() completes the command
 * line, and cached() decides whether it runs at all. Fixtures built from other fixtures fetch
 * those first and return an empty path when one is missing. The cache looks at the name alone, so
 * changed arguments or steps take effect only under a new name or once the cached entry is
 * deleted.
 */
#include "MediaFixtures.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <functional>

namespace testsupport {
namespace {

// Blocks until the program ends; only a normal exit with code 0 counts as success. An empty env
// leaves the child with the environment of the test process.
bool run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {}) {
  QProcess p;
  if (!env.isEmpty()) p.setProcessEnvironment(env);
  // Merged, so that readAll() below also prints what the program wrote to stderr.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) {
    std::fprintf(stderr, "fixture: cannot start %s\n", qPrintable(program));
    return false;
  }
  // Allows three minutes. After a timeout the return destroys p, which kills the child.
  if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    std::fprintf(stderr, "fixture: %s %s failed:\n%s\n", qPrintable(program), qPrintable(args.join(' ')),
                 p.readAll().constData());
    return false;
  }
  return true;
}

// Makes `name` in the cache with make(tmpPath) under a lock; the result is
// renamed into place only when make succeeded.
QString cached(const QString& name, const std::function<bool(const QString& tmp)>& make) {
  const QString dir = testDataDir();
  const QString path = dir + QLatin1Char('/') + name;
  // Needs no lock: a file under its final name is already complete.
  if (QFileInfo::exists(path)) return path;
  QLockFile lock(path + QStringLiteral(".lock"));
  // Zero means that age does not make a lock stale. With the default of 30 s another process could
  // take the lock over while a slow ffmpeg run still holds it.
  lock.setStaleLockTime(0);
  if (!lock.tryLock(300000)) return {};
  // Another process may have made the fixture during the wait for the lock.
  if (QFileInfo::exists(path)) return path;
  // Lies in the folder of the final path, so the rename stays within one file system. The name
  // comes last to keep its suffix: process 4711 making tone-mono.wav writes
  // .tmp-4711-tone-mono.wav.
  const QString tmp = dir + QStringLiteral("/.tmp-%1-").arg(QCoreApplication::applicationPid()) + name;
  if (QFileInfo(tmp).isDir()) QDir(tmp).removeRecursively();
  else QFile::remove(tmp);
  if (!make(tmp)) {
    if (QFileInfo(tmp).isDir()) QDir(tmp).removeRecursively();
    else QFile::remove(tmp);
    return {};
  }
  // A fixture can be a folder, hence the second try with QDir.
  if (!QFile::rename(tmp, path) && !QDir().rename(tmp, path)) return {};
  return path;
}

}  // namespace

QString ffmpegFixture(const QString& name, const QStringList& args) {
  return cached(name, [&](const QString& tmp) {
    // With -nostdin ffmpeg leaves the input of the test process alone, and -v error keeps the
    // output that run() may print down to real errors.
    QStringList all{QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error")};
    all += args;
    // The output format follows the final name, not the temporary one.
    const QString ext = QFileInfo(name).suffix().toLower();
    // Muxer names can differ from the extension, as matroska does for mkv. For an extension not
    // listed no -f is added, and ffmpeg goes by the suffix of tmp.
    static const QHash<QString, QString> kMuxers = {{"mp4", "mp4"}, {"mkv", "matroska"}, {"wav", "wav"},
                                                    {"mp3", "mp3"}, {"mpg", "dvd"},      {"mov", "mov"},
                                                    {"avi", "avi"}, {"vob", "dvd"},      {"ts", "mpegts"},
                                                    {"webm", "webm"}, {"flac", "flac"}, {"m4a", "ipod"}};
    // An -f before the last -i describes an input; only one after it sets the output format.
    // fixtureWav() has its -f at index 0 and its -i at index 2, so "-f wav" is appended.
    if (!args.contains(QStringLiteral("-f")) || args.lastIndexOf(QStringLiteral("-f")) < args.lastIndexOf(QStringLiteral("-i")))
      if (kMuxers.contains(ext)) all << QStringLiteral("-f") << kMuxers.value(ext);
    all << tmp;
    return run(QStringLiteral("ffmpeg"), all);
  });
}

QString fixtureMp4() {
  // The sine source is mono, so -ac 2 makes the stereo track. testsrc yields RGB frames; yuv420p
  // forces the chroma format that H.264 players commonly decode.
  return ffmpegFixture(QStringLiteral("clip-h264-aac.mp4"),
                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                        "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                        "-c:a", "aac", "-b:a", "96k", "-metadata:s:a:0", "language=eng", "-shortest"});
}

QString fixtureMkv() {
  const QString srt = cached(QStringLiteral("subtitle-es.srt"), [](const QString& tmp) {
    return writeFile(tmp, "1\n00:00:00,500 --> 00:00:02,000\nHola\n\n2\n00:00:02,000 --> 00:00:02,900\nAdios\n");
  });
  if (srt.isEmpty()) return {};
  // Inputs are numbered in the order of their -i. Without the -map options ffmpeg would pick one
  // audio stream and drop the other.
  return ffmpegFixture(QStringLiteral("clip-multi.mkv"),
                       {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=30:duration=3",
                        "-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=3",
                        "-f", "lavfi", "-i", "sine=frequency=600:sample_rate=48000:duration=3",
                        "-i", srt,
                        "-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3:s",
                        "-c:v", "mpeg4", "-q:v", "5",
                        "-c:a:0", "ac3", "-ac:a:0", "2", "-c:a:1", "mp2", "-ac:a:1", "1",
                        "-c:s", "srt",
                        "-metadata:s:a:0", "language=eng", "-metadata:s:a:1", "language=fre",
                        "-metadata:s:s:0", "language=spa"});
}

QString fixtureWav() {
  // 1.5 s at 22050 Hz are 33075 samples of 2 bytes, so 66150 bytes of sound.
  return ffmpegFixture(QStringLiteral("tone-mono.wav"),
                       {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050:duration=1.5",
                        "-ac", "1", "-c:a", "pcm_s16le"});
}

QString fixtureMp3() {
  return ffmpegFixture(QStringLiteral("tone-stereo.mp3"),
                       {"-f", "lavfi", "-i", "sine=frequency=523:sample_rate=44100:duration=2.5",
                        "-ac", "2", "-c:a", "libmp3lame", "-b:a", "128k"});
}

// The 4 s NTSC title of the DVD fixtures, as an MPEG program stream.
static QString dvdTitleMpg() {
  // Cached under its own name, so the plain and the menu DVD share one encoding. The rate
  // 30000/1001 is NTSC's 29.97 frames per second.
  return ffmpegFixture(
      QStringLiteral("dvd-title.mpg"),
      {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001:duration=4",
       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4",
       "-target", "ntsc-dvd", "-ac", "2", "-metadata:s:a:0", "language=eng"});
}

QString fixtureDvdFolder() {
  const QString mpg = dvdTitleMpg();
  if (mpg.isEmpty()) return {};
  return cached(QStringLiteral("dvd-folder"), [&](const QString& tmp) {
    // Starts from the system environment because setProcessEnvironment() replaces all of it, PATH
    // included.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
    // The first run writes the title set with chapters at 0 s and 2 s. The second, -T, writes the
    // disc's table of contents from the title sets it finds in tmp, so it has to come last.
    return run(QStringLiteral("dvdauthor"), {"-o", tmp, "-t", "-c", "0,2", "-a", "ac3+en", mpg}, env) &&
           run(QStringLiteral("dvdauthor"), {"-o", tmp, "-T"}, env);
  });
}

QString fixtureDvdIso() {
  const QString folder = fixtureDvdFolder();
  if (folder.isEmpty()) return {};
  return cached(QStringLiteral("dvd-image.iso"), [&](const QString& tmp) {
    return run(QStringLiteral("genisoimage"), {"-quiet", "-dvd-video", "-V", "TESTDVD", "-o", tmp, folder});
  });
}

QString fixtureDvdMenuFolder() {
  const QString title = dvdTitleMpg();
  const QString menu = ffmpegFixture(
      QStringLiteral("dvd-menu.mpg"),
      {"-f", "lavfi", "-i", "color=c=blue:size=720x480:rate=30000/1001:duration=1",
       "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo", "-t", "1", "-target", "ntsc-dvd", "-ac", "2"});
  const QString second = ffmpegFixture(
      QStringLiteral("dvd-title2.mpg"),
      {"-f", "lavfi", "-i", "testsrc2=size=720x480:rate=30000/1001:duration=3",
       "-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=3",
       "-target", "ntsc-dvd", "-ac", "2"});
  if (title.isEmpty() || menu.isEmpty() || second.isEmpty()) return {};
  return cached(QStringLiteral("dvd-menu-folder"), [&](const QString& tmp) {
    // Next to tmp rather than in it, since dvdauthor builds the disc folder there.
    const QString xml = tmp + QStringLiteral(".xml");
    // The three-argument arg() fills all places in one pass, so a percent sign followed by a digit
    // in a path is not taken for another place.
    const QString text = QStringLiteral(
        "<dvdauthor>\n"
        " <vmgm><menus><pgc entry=\"title\"><vob file=\"%1\"/><post>jump title 1;</post></pgc></menus></vmgm>\n"
        " <titleset>\n"
        "  <menus><pgc entry=\"root\"><vob file=\"%1\"/><post>jump title 1;</post></pgc></menus>\n"
        "  <titles><pgc><vob file=\"%2\" chapters=\"0,2\"/></pgc><pgc><vob file=\"%3\"/></pgc></titles>\n"
        " </titleset>\n"
        " <titleset><titles><pgc><vob file=\"%3\"/></pgc></titles></titleset>\n"
        "</dvdauthor>\n").arg(menu, title, second);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
    const bool authored = writeFile(xml, text.toUtf8()) &&
                          run(QStringLiteral("dvdauthor"), {"-o", tmp, "-x", xml}, env);
    // Removed on failure too, because cached() cleans up tmp alone.
    QFile::remove(xml);
    if (!authored) return false;
    // Title set 1's title VOBs in two parts, as a disc holds a title set
    // larger than one part.
    const QString whole = tmp + QStringLiteral("/VIDEO_TS/VTS_01_1.VOB");
    const QByteArray bytes = readFile(whole);
    // Cuts at a whole 2048-byte sector, the unit in which a DVD addresses its VOBs. 11 sectors
    // (22528 bytes) give 5 (10240 bytes) to the first part and 6 to the second; fewer than two
    // sectors give 0, which fails the fixture.
    const qsizetype cut = bytes.size() / 2048 / 2 * 2048;
    return cut > 0 && writeFile(whole, bytes.left(cut)) &&
           writeFile(tmp + QStringLiteral("/VIDEO_TS/VTS_01_2.VOB"), bytes.mid(cut));
  });
}

QString fixtureSilenceThenTone() {
  // The inner quotes keep the commas of the expression from being read as separators between
  // filters.
  return ffmpegFixture(QStringLiteral("silence-then-tone.wav"),
                       {"-f", "lavfi", "-i",
                        "aevalsrc=exprs='if(lt(t,1),0,0.8*sin(2*PI*440*t))':s=22050:d=2",
                        "-ac", "1", "-c:a", "pcm_s16le"});
}

QString fixtureVideoOnlyMp4() {
  return ffmpegFixture(QStringLiteral("video-only.mp4"),
                       {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString fixtureRotatedMp4() {
  const QString wide = ffmpegFixture(QStringLiteral("anamorphic.mp4"),
                                     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1",
                                      "-vf", "setsar=4/3", "-c:v", "libx264", "-preset", "ultrafast",
                                      "-pix_fmt", "yuv420p"});
  if (wide.isEmpty()) return {};
  // ffmpeg 5 cannot write a display matrix, so the track header's matrix is
  // set here: a quarter turn clockwise.
  return cached(QStringLiteral("rotated-anamorphic.mp4"), [&](const QString& tmp) {
    QByteArray data = readFile(wide);
    const qsizetype at = data.indexOf("tkhd");
    if (at < 0) return false;
    const int version = uchar(data[at + 4]);
    // Behind the type come version, flags, times, track id and duration: 24 bytes in version 0, 36
    // in version 1 with its 64-bit times and duration. Another 16 bytes hold layer, group, volume
    // and reserved fields. In version 0 the matrix thus starts at at + 44.
    const qsizetype matrix = at + 4 + (version == 0 ? 24 : 36) + 16;
    // Row by row, in 16.16 fixed point, with the last column in 2.30: 0x10000 and 0x40000000 both
    // mean 1. A point (x, y) goes to (-y, x), which with y pointing down is the clockwise turn.
    const qint32 values[9] = {0, 0x10000, 0, -0x10000, 0, 0, 0, 0, 0x40000000};
    if (matrix + 36 > data.size()) return false;
    // MP4 stores numbers with the highest byte first: -0x10000 becomes ff ff 00 00. The bytes are
    // replaced in place, so the file keeps its length and the sample offsets in it stay valid.
    for (int i = 0; i < 9; ++i)
      for (int b = 0; b < 4; ++b) data[matrix + i * 4 + b] = char((quint32(values[i]) >> (24 - 8 * b)) & 0xff);
    return writeFile(tmp, data);
  });
}

}  // namespace testsupport
