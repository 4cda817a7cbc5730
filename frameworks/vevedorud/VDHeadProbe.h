#pragma once
// What an address is, asked of its server before any page analysis: a HEAD
// request, or, when the server refuses HEAD, a GET of its first byte
// (Range: bytes=0-0) whose body is not read. A media file (a video or sound
// type, or a generic binary type under a media file name) is downloaded as
// it is; anything else (a web page, a playlist or manifest, an error
// status, an answer that is not clear) is left to the page analyser.
//
// Redirects are followed here, at most maxRedirects, to http and https
// addresses only. The page's cookies go only to its own host (and not from
// an https page to an http address), as VDCookies scopes them. A server
// that gives no whole answer (silence, or headers without end) within
// timeoutMs of a request, a redirect loop and a redirect to another kind of
// address end the probe with an error that says so; the page analyser would
// meet the same server.
//
// Runs on the event loop of the thread that made it (the main thread);
// nothing blocks. onAnswer is called once, unless cancel() came first.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"

class VDHeadProbe : public QObject {
 public:
  struct Request {
    QUrl url;
    QString cookies;  // "name=value; ..." for the page's host
    int timeoutMs = 30000;
    int maxRedirects = 10;
  };

  struct Answer {
    enum class Kind { Media, NotMedia, Failed };
    Kind kind = Kind::NotMedia;
    QUrl finalUrl;           // after the redirects
    QString contentType;     // lower case, without parameters
    QString fileName;        // Content-Disposition's, else the last part of the final address
    QString ext;             // the file's container extension ("mp4", "mp3", ...)
    bool audioOnly = false;  // the type says sound only
    qint64 length = -1;      // the whole file's length, when the server said
    OVDownloadError error;   // Kind::Failed
  };

  // The User-Agent of the probe, also sent with the download of a media
  // file the probe found.
  static QString userAgent();

  // Whether an answer of this type, for a file of this name, is a media
  // file: video/* and audio/* types of single files (not playlists or
  // manifests), and generic binary types under a media extension. The
  // extension of the file comes back in *ext, *audioOnly tells a sound type.
  static bool isMediaFile(const QString& contentType, const QString& fileName, QString* ext,
                          bool* audioOnly);
  // The file name a Content-Disposition header gives (filename*= before
  // filename=), without any folder part; empty when none.
  static QString fileNameOfDisposition(const QByteArray& header);

  explicit VDHeadProbe(QObject* parent = nullptr);
  ~VDHeadProbe() override;

  std::function<void(const Answer& answer)> onAnswer;

  void start(const Request& request);
  void cancel();

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
