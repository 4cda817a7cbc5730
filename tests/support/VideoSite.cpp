/*
 * Fills a local HTTP server with a small video site: plain clips, a DASH manifest with separate
 * picture and sound, an HLS playlist, subtitles, and pages that link to them. The media come from
 * ffmpeg-made fixtures, which the constructor gathers first and then registers under fixed paths;
 * ready_ records whether all of them could be had. page() adds further pages later, while file()
 * and bytes() lead from a served media path back to its source on disk, so a test can compare a
 * download with it.
 */
#include "VideoSite.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "MediaFixtures.h"
#include "TestSupport.h"

namespace testsupport {

namespace {

// Differs from the 240 clip in picture size, so a test can tell which quality was fetched.
QString clip360() {
  return ffmpegFixture(
      QStringLiteral("clip-360-h264-aac.mp4"),
      {"-f",       "lavfi",     "-i",       "testsrc=size=640x360:rate=25:duration=2",
       "-f",       "lavfi",     "-i",       "sine=frequency=330:sample_rate=44100:duration=2",
       "-ac",      "2",         "-c:v",     "libx264",
       "-preset",  "ultrafast", "-pix_fmt", "yuv420p",
       "-c:a",     "aac",       "-b:a",     "96k",
       "-shortest"});
}

QString videoOnly(int height) {
  // Rounded down to an even number, which H.264 in yuv420p needs: 240 gives 426 and 360 gives 640,
  // the widths the DASH manifest declares.
  const int width = height * 16 / 9 / 2 * 2;
  // -an leaves the sound out: DASH serves it as a file of its own.
  return ffmpegFixture(
      QStringLiteral("dash-video-%1.mp4").arg(height),
      {"-f", "lavfi", "-i",
       QStringLiteral("testsrc=size=%1x%2:rate=25:duration=2").arg(width).arg(height), "-an",
       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

QString soundOnly() {
  return ffmpegFixture(QStringLiteral("dash-audio.m4a"),
                       {"-f", "lavfi", "-i", "sine=frequency=550:sample_rate=44100:duration=2",
                        "-ac", "2", "-vn", "-c:a", "aac", "-b:a", "96k"});
}

// A single frame, written as a JPEG.
QString poster() {
  return ffmpegFixture(QStringLiteral("poster.jpg"),
                       {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=1:duration=1", "-frames:v",
                        "1", "-f", "image2"});
}

// HLS of the 240 clip: a folder with the playlist and its segments.
QString hlsFolder(const QString& source) {
  const QString dir = testDataDir() + QStringLiteral("/hls-clip");
  // The folder gets this name only after ffmpeg has finished, so a playlist found here stands for
  // a complete set that can be reused.
  if (QFileInfo::exists(dir + QStringLiteral("/clip.m3u8"))) return dir;
  // The process id keeps test programs that build the folder at the same time apart; what an
  // earlier process with the same number left behind is cleared first.
  const QString tmp = dir + QStringLiteral(".tmp-") + QString::number(qint64(::getpid()));
  QDir(tmp).removeRecursively();
  QDir().mkpath(tmp);
  // -c copy cuts the clip without encoding it again, so segments can begin only at its key frames
  // and may run longer than the second asked for.
  const int rc =
      runProgram(QStringLiteral("ffmpeg"),
                 {"-y", "-nostdin", "-v", "error", "-i", source, "-c", "copy", "-f", "hls",
                  "-hls_time", "1", "-hls_playlist_type", "vod", "-hls_segment_filename",
                  tmp + QStringLiteral("/seg%d.ts"), tmp + QStringLiteral("/clip.m3u8")});
  if (rc != 0) return {};
  // The rename publishes the finished folder in one step. It fails when another test program got
  // there first; then this copy is dropped and the other one is used.
  if (!QDir().rename(tmp, dir)) QDir(tmp).removeRecursively();
  // Checked again because the rename may also have failed with no folder in place, which must give
  // an empty result.
  return QFileInfo::exists(dir + QStringLiteral("/clip.m3u8")) ? dir : QString();
}

}  // namespace

// Noise hardly compresses, so the file becomes large for its 6 seconds: 3 Mbit/s asks for about
// 2.25 MB of picture, enough for a transfer to be slowed or cut half-way.
QString VideoSite::bigFixture() {
  return ffmpegFixture(
      QStringLiteral("big-noise.mp4"),
      {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=6,noise=alls=40:allf=t", "-f",
       "lavfi", "-i", "sine=duration=6", "-c:v", "libx264", "-preset", "ultrafast", "-b:v", "3M",
       "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

VideoSite::VideoSite() {
  const QString c240 = fixtureMp4(), c360 = clip360(), v240 = videoOnly(240), v360 = videoOnly(360),
                a = soundOnly(), jpg = poster(), big = bigFixture();
  // The segments are cut from the 240 clip, so without it there is nothing to build.
  const QString hls = c240.isEmpty() ? QString() : hlsFolder(c240);
  // The fixed paths below are registered even when a fixture is missing, so ready_ has to tell
  // whether the site can be used.
  ready_ = !c240.isEmpty() && !c360.isEmpty() && !v240.isEmpty() && !v360.isEmpty() &&
           !a.isEmpty() && !jpg.isEmpty() && !big.isEmpty() && !hls.isEmpty();
  serveFile("/media/clip240.mp4", c240, "video/mp4");
  serveFile("/media/clip360.mp4", c360, "video/mp4");
  serveFile("/media/big.mp4", big, "video/mp4");
  serveFile("/dash/v240.mp4", v240, "video/mp4");
  serveFile("/dash/v360.mp4", v360, "video/mp4");
  serveFile("/dash/a.m4a", a, "audio/mp4");
  serveFile("/poster.jpg", jpg, "image/jpeg");
  // Two cues of one second each, together as long as the 2-second clips.
  serveText("/sub/en.vtt",
            "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n\n00:01.000 --> 00:02.000\nWorld\n",
            "text/vtt");
  serveText("/sub/fr.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nBonjour\n", "text/vtt");
  // One video in two qualities, marked by res and label, with a poster and two subtitle languages.
  // The addresses start at the server's root, so they hold whatever folder the page is in.
  serveText("/watch/clip.html",
            "<html><head><title>Test Clip</title></head><body>\n"
            "<video controls poster=\"/poster.jpg\">\n"
            "<source src=\"/media/clip240.mp4\" type=\"video/mp4\" res=\"240\" label=\"240p\">\n"
            "<source src=\"/media/clip360.mp4\" type=\"video/mp4\" res=\"360\" label=\"360p\">\n"
            "<track kind=\"subtitles\" src=\"/sub/en.vtt\" srclang=\"en\">\n"
            "<track kind=\"subtitles\" src=\"/sub/fr.vtt\" srclang=\"fr\">\n"
            "</video></body></html>\n",
            "text/html; charset=utf-8");
  // Three separate videos on one page, for code that must find several entries. They carry no res
  // or label, and the third has no sound.
  serveText("/watch/list.html",
            "<html><head><title>Test List</title></head><body>\n"
            "<video controls><source src=\"/media/clip240.mp4\" type=\"video/mp4\"></video>\n"
            "<video controls><source src=\"/media/clip360.mp4\" type=\"video/mp4\"></video>\n"
            "<video controls><source src=\"/dash/v240.mp4\" type=\"video/mp4\"></video>\n"
            "</body></html>\n",
            "text/html; charset=utf-8");
  page(QStringLiteral("/watch/big.html"), QStringLiteral("Big Clip"),
       QStringLiteral("/media/big.mp4"), 360);
  // The BaseURLs are relative to the manifest, so v240.mp4 leads to /dash/v240.mp4. Sizes, codecs
  // and the 2-second duration describe the fixtures and have to change along with them. Picture
  // and sound sit in separate sets, so a client has to fetch two files and join them.
  serveText("/dash/clip.mpd",
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<MPD xmlns=\"urn:mpeg:dash:schema:mpd:2011\" "
            "profiles=\"urn:mpeg:dash:profile:isoff-on-demand:2011\" "
            "type=\"static\" mediaPresentationDuration=\"PT2.0S\" minBufferTime=\"PT2.0S\">\n"
            " <Period id=\"0\" start=\"PT0.0S\">\n"
            "  <AdaptationSet id=\"0\" contentType=\"video\" mimeType=\"video/mp4\">\n"
            "   <Representation id=\"v240\" codecs=\"avc1.42c01e\" bandwidth=\"150000\" "
            "width=\"426\" height=\"240\">"
            "<BaseURL>v240.mp4</BaseURL></Representation>\n"
            "   <Representation id=\"v360\" codecs=\"avc1.42c01e\" bandwidth=\"200000\" "
            "width=\"640\" height=\"360\">"
            "<BaseURL>v360.mp4</BaseURL></Representation>\n"
            "  </AdaptationSet>\n"
            "  <AdaptationSet id=\"1\" contentType=\"audio\" mimeType=\"audio/mp4\" lang=\"en\">\n"
            "   <Representation id=\"a1\" codecs=\"mp4a.40.2\" bandwidth=\"96000\" "
            "audioSamplingRate=\"44100\">"
            "<BaseURL>a.m4a</BaseURL></Representation>\n"
            "  </AdaptationSet>\n"
            " </Period>\n"
            "</MPD>\n",
            "application/dash+xml");
  if (!hls.isEmpty()) {
    // Goes by what is in the folder, since the number of segments depends on where ffmpeg could
    // cut.
    for (const QString& name : QDir(hls).entryList(QDir::Files)) {
      const QByteArray type =
          name.endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t";
      serveFile("/hls/" + name.toUtf8(), hls + QLatin1Char('/') + name, type);
    }
  }
}

void VideoSite::serveFile(const QByteArray& path, const QString& file, const QByteArray& type) {
  MediaResource r;
  // Only the path is stored here, and body stays empty; the other settings keep their defaults:
  // status 200, byte ranges accepted, no fault.
  r.filePath = file;
  r.contentType = type;
  server_.addResource(path, r);
}

void VideoSite::serveText(const QByteArray& path, const QByteArray& text, const QByteArray& type) {
  MediaResource r;
  r.body = text;
  r.contentType = type;
  server_.addResource(path, r);
}

QString VideoSite::page(const QString& path, const QString& title, const QString& src, int res,
                        bool subtitles) {
  // Title and address go into the HTML as they are, so callers must pass text without quotes or
  // markup characters.
  QByteArray html = "<html><head><title>" + title.toUtf8() +
                    "</title></head><body>\n<video controls>\n<source src=\"" + src.toUtf8() +
                    "\" type=\"video/mp4\"";
  // A res of 360 adds res="360" label="360p"; 0 or less leaves both out, for a page that does not
  // tell its quality.
  if (res > 0)
    html += " res=\"" + QByteArray::number(res) + "\" label=\"" + QByteArray::number(res) + "p\"";
  html += ">\n";
  if (subtitles) html += "<track kind=\"subtitles\" src=\"/sub/en.vtt\" srclang=\"en\">\n";
  html += "</video></body></html>\n";
  // Replaces a page already served at this path, so a test can change a page while the site is up.
  serveText(path.toUtf8(), html, "text/html; charset=utf-8");
  return url(path);
}

QString VideoSite::file(const QString& path) const {
  // These pairs must match the ones the constructor registers. Pages, subtitles, the poster, the
  // manifest and the HLS files are not listed and give an empty path.
  if (path == QLatin1String("/media/clip240.mp4")) return fixtureMp4();
  if (path == QLatin1String("/media/clip360.mp4")) return clip360();
  if (path == QLatin1String("/media/big.mp4")) return bigFixture();
  if (path == QLatin1String("/dash/v240.mp4")) return videoOnly(240);
  if (path == QLatin1String("/dash/v360.mp4")) return videoOnly(360);
  if (path == QLatin1String("/dash/a.m4a")) return soundOnly();
  return {};
}

// For a path that file() does not know, the result is empty, so a comparison should also check
// that there are bytes at all.
QByteArray VideoSite::bytes(const QString& path) const { return readFile(file(path)); }

}  // namespace testsupport
