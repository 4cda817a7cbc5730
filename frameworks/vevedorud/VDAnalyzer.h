#pragma once
// The analysis of one address: yt-dlp run as a child process (`-J`), its
// JSON read into a VDAnalysis, then a short look with ffprobe at the
// streams whose kind, picture height or size the page did not say. With
// askServer, the server is asked first what the address is (VDHeadProbe):
// a media file needs no page analysis and becomes a one-format analysis at
// once (its streams looked at with ffprobe only when probeMediaFile says
// that the caller needs their kind, height or duration); anything else
// goes to yt-dlp. All of it runs in child processes and network requests
// driven by the event loop of the thread that made the object (the main
// thread); nothing blocks.
//
// Exactly one of onFinished / onFailed is called, unless cancel() came
// first; after cancel() nothing is called. The callbacks may destroy the
// analyzer only with deleteLater().

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "OVMediaDownloadTaskObserver.h"
#include "VDAnalysis.h"

class QProcess;

class VDAnalyzer : public QObject {
 public:
  struct Request {
    QString program;  // yt-dlp
    QString ffprobe;
    QString url;
    bool playlist = false;  // a playlist is wanted as its entries (--flat-playlist)
    int playlistItem = 0;   // only this entry of a playlist page (from 1)
    QString cookies;        // "name=value; name2=value2" for the page's host
    int timeoutMs = 180000;
    int stallMs = 30000;  // time-out of one network wait
    // Ask the server what the address is before yt-dlp runs (not with a
    // proxy in the environment, which yt-dlp follows and the engine not).
    bool askServer = false;
    // A media file the server named is looked at with ffprobe (its kind,
    // picture height, duration); without it the file's name, type and
    // length are the whole analysis.
    bool probeMediaFile = true;
  };

  explicit VDAnalyzer(QObject* parent = nullptr);
  ~VDAnalyzer() override;

  std::function<void(double progress)> onProgress;
  std::function<void(std::shared_ptr<VDAnalysis> analysis)> onFinished;
  std::function<void(const OVDownloadError& error)> onFailed;

  void start(const Request& request);
  // Only the probes, for an analysis that came with a playlist.
  void startProbes(const Request& request, std::shared_ptr<VDAnalysis> analysis);
  void cancel();

  // A cookie file in yt-dlp's (Netscape) form holding "name=value; ..." for
  // the page's host.
  static bool writeCookieFile(const QString& pageUrl, const QString& cookies, const QString& path);
  // The analysis of a media file from the server's answer about it.
  static VDAnalysis mediaFileAnalysis(const QString& url, const QString& fileName,
                                      const QString& ext, bool audioOnly, qint64 length,
                                      const QString& cookies);
  // The error a failed yt-dlp run means, from its exit and its error text.
  static OVDownloadError errorFromTool(const QString& tool, int exitCode,
                                       const QByteArray& stderrText);

 private:
  struct Private;
  std::unique_ptr<Private> d;
};
