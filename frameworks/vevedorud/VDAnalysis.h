#pragma once
// What the analysis of a page found, as the engine keeps it: the formats
// with their addresses and request headers, the subtitles, the entries of a
// playlist; read from yt-dlp's JSON, kept in the task's private data in the
// library, turned into the public OVMediaSniffingResult, and the choice of
// the formats to download for a content mask, a quality and a container.

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "OVMediaSniffingResult.h"

struct VDFormat {
  QString formatId;
  QString url;
  QString protocol;  // "http", "https", "m3u8_native", "http_dash_segments", ...
  QString ext;       // container extension ("mp4", "webm", "m4a")
  int height = 0;    // 0 when unknown
  qint64 fileSize = 0;
  bool sizeExact = false;  // fileSize is the file's length, not an estimate
  double tbr = 0;          // kbit/s, 0 when unknown
  double duration = 0;     // seconds, from a probe of the stream (0 when unknown)
  // What the format carries; a codec that the page did not name leaves its
  // kind unknown until a probe of the stream says.
  bool hasVideo = false;
  bool hasAudio = false;
  bool kindKnown = false;
  bool probed = false;
  QMap<QString, QString> headers;  // request headers for the address
  // yt-dlp's cookies for the address with their Domain and Path ("cookies"
  // of newer versions; older ones put a Cookie header in `headers`).
  QString cookies;

  // Transferred by the engine itself (an http/https address fetched in one piece).
  bool isPlainHttp() const;
  // Needs a look at the stream to know its kind, quality or size.
  bool needsProbe() const;
  QJsonObject toJson() const;
  static VDFormat fromJson(const QJsonObject& o);
};

struct VDSubtitle {
  QString lang;
  QString url;
  QString ext;
  QJsonObject toJson() const;
  static VDSubtitle fromJson(const QJsonObject& o);
};

struct VDAnalysis;

struct VDEntry {
  int index = 0;  // position in the playlist, from 1
  QString url;    // page address of the entry
  QString title;
  qint64 duration = 0;
  std::shared_ptr<VDAnalysis> resolved;  // the entry's own analysis when the playlist held it
};

// The formats to download for a task and what to make of them.
struct VDChoice {
  enum class Post {
    None,          // the one format is the file
    Join,          // video + audio joined (ffmpeg, streams copied)
    ExtractAudio,  // the sound of a format with picture, copied
    ToMp3,         // the sound, encoded as MP3
  };
  bool valid = false;
  VDFormat main;                  // the video (or the only) format
  std::optional<VDFormat> audio;  // joined with main
  Post post = Post::None;
  QString outputExt;
  unsigned quality = 0;  // vertical lines of the picture (0: sound only or unknown)
};

struct VDAnalysis {
  QString title;
  qint64 duration = 0;
  QString thumbnail;
  QString webpageUrl;
  QList<VDFormat> formats;
  QList<VDSubtitle> subtitles;          // in the page's order
  QList<VDSubtitle> automaticCaptions;  // made by the site, used when no subtitle matches
  bool isPlaylist = false;
  QString playlistTitle;
  QList<VDEntry> entries;

  // From yt-dlp's JSON (-J); nullopt with a reason for text that is not such JSON.
  static std::optional<VDAnalysis> fromYtDlpJson(const QByteArray& json, QString* error = nullptr);

  // The public result: title, duration, one candidate per quality (with
  // separate sound counted in), one sound-only candidate, subtitle codes.
  OVMediaSniffingResultPtr sniffingResult() const;

  // The formats for a content mask (OVMediaDownloadTask::kContent*), a wanted
  // quality (0: the best) and a wanted container ("" for no preference).
  VDChoice choose(int contents, unsigned wantedQuality, const QString& wantedFormat) const;
  // The subtitle for a language code ("en" also takes "en-US"), or nullopt.
  std::optional<VDSubtitle> subtitleFor(const QString& code) const;

  QJsonObject toJson() const;
  static VDAnalysis fromJson(const QJsonObject& o);

  // Four-character code of a container extension ('mp4 ', 'webm', ...).
  static quint32 fourCC(const QString& ext);
};
