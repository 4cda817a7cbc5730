#pragma once
// A small video site on a MediaHttpServer for download tests: media files
// made with ffmpeg (cached in the test data folder) and pages that yt-dlp's
// generic extractor reads.
//
//   /watch/clip.html     a page with one <video>: sources of 240 and 360 lines
//                        (res attributes), subtitles in "en" and "fr", a poster
//   /media/clip240.mp4   320x240 H.264 + AAC, 2 s (the direct address)
//   /media/clip360.mp4   640x360 H.264 + AAC, 2 s
//   /dash/clip.mpd       DASH: video of 240 and 360 lines, sound apart
//   /watch/list.html     a page of three <video> elements (a playlist)
//   /hls/clip.m3u8       HLS of the 240 clip (a format yt-dlp fetches itself)
//   /media/big.mp4       640x360 H.264 + AAC of about 3.8 MB, and its page
//                        /watch/big.html (for pausing, killing, throttling)
//   /poster.jpg, /sub/en.vtt, /sub/fr.vtt
//
// Pages made by page() point their <video> at any address, e.g. a resource
// with a fault.

#include <QByteArray>
#include <QString>

#include "MediaHttpServer.h"

namespace testsupport {

class VideoSite {
 public:
  VideoSite();
  bool isReady() const { return ready_; }  // false when a fixture could not be made
  MediaHttpServer& server() { return server_; }
  QString url(const QString& path) const { return server_.url(path); }

  // A page titled `title` with one <video> whose source is `src` (a path or
  // an address), with an optional res attribute and subtitle track.
  QString page(const QString& path, const QString& title, const QString& src, int res = 0,
               bool subtitles = false);
  // The bytes served at a path (for comparing downloads).
  QByteArray bytes(const QString& path) const;
  // The file on disk served at a media path.
  QString file(const QString& path) const;

  static QString bigFixture();

 private:
  void serveFile(const QByteArray& path, const QString& file, const QByteArray& type);
  void serveText(const QByteArray& path, const QByteArray& text, const QByteArray& type);
  MediaHttpServer server_;
  bool ready_ = false;
};

}  // namespace testsupport
