/*
 * Turns the JSON that yt-dlp prints for a page into formats, subtitles and playlist entries, and
 * picks from them what to download. fromYtDlpJson parses the document, walks its text a second
 * time with KeyOrder to recover the order of the languages, and fills the analysis through
 * readSingle, readFormat and readSubtitles. sniffingResult then lists one candidate per height
 * plus the sound, while choose settles on one format or a pair to join; both rank formats with
 * better, so they must change together. The toJson and fromJson pairs store a page's analysis
 * under shorter keys of their own.
 */
#include "VDAnalysis.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "OVMediaDownloadTask.h"
#include "VDAddress.h"

namespace {

// Used where the codecs are not stated, to guess from the extension that a format carries sound
// alone.
const QStringList kAudioExts = {"m4a",  "mp3", "aac",  "ogg",  "oga",
                                "opus", "wav", "flac", "weba", "mka"};

bool isAudioExt(const QString& ext) { return kAudioExts.contains(ext.toLower()); }

QString text(const QJsonValue& v) { return v.isString() ? v.toString() : QString(); }

// A number written as a JSON string, such as "720", counts as missing and gives 0.
double number(const QJsonValue& v) { return v.isDouble() ? v.toDouble() : 0.0; }

// Rounds to the nearest integer, 212.6 to 213, and gives 0 for missing, negative, non-finite or
// huge input. The limit of 9e15 keeps llround in range and stays below 2^53, up to which a double
// holds integers exactly; VDFormat::toJson relies on this when it stores sizes as doubles.
qint64 wholeNumber(const QJsonValue& v) {
  const double d = number(v);
  return std::isfinite(d) && d > 0 && d < 9e15 ? qint64(std::llround(d)) : 0;
}

// yt-dlp writes the subtitle languages in the page's order; QJsonObject sorts
// its keys. This reads the key order of "subtitles" and "automatic_captions"
// from the JSON text, of the page's object and of each object of its
// "entries" (a key given twice counts where it came last, as in QJsonObject).
// Only those few objects are entered and only their keys decoded: every other
// value is stepped over in one pass, with no path kept, so the walk is linear
// in the text whatever its nesting, its keys or its arrays. The text is a
// document QJsonDocument has read, which bounds its nesting.
class KeyOrder {
 public:
  struct Orders {
    QStringList subtitles;
    QStringList captions;
  };

  // Does the whole walk at once. The object keeps a reference to the text, not a copy, so the byte
  // array has to outlive it.
  explicit KeyOrder(const QByteArray& json) : s_(json) {
    skipSpace();
    if (more() && s_[i_] == '{') page(top_, true);
  }
  const Orders& top() const { return top_; }
  // An index past the end gives empty orders, and readSubtitles then falls back to the sorted keys
  // of the map.
  Orders entry(int index) const { return entries_.value(index); }

 private:
  const QByteArray& s_;
  qsizetype i_ = 0;
  Orders top_;
  QList<Orders> entries_;

  bool more() const { return i_ < s_.size(); }
  void skipSpace() {
    while (more() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // At the opening quote: steps past the closing one.
  void skipString() {
    // A backslash takes the following byte with it, so an escaped quote does not end the string.
    ++i_;
    while (more() && s_[i_] != '"') i_ += s_[i_] == '\\' ? 2 : 1;
    ++i_;
  }
  // At the opening quote. Keys are compared as decoded text.
  QString string() {
    const qsizetype start = ++i_;
    bool escaped = false;
    while (more() && s_[i_] != '"') {
      escaped = escaped || s_[i_] == '\\';
      i_ += s_[i_] == '\\' ? 2 : 1;
    }
    // A backslash as the last byte moves the position one past the end; the minimum keeps the
    // slice inside the text.
    const QByteArrayView raw = QByteArrayView(s_).sliced(start, std::min(i_, s_.size()) - start);
    ++i_;
    if (!escaped) return QString::fromUtf8(raw);
    // Wrapping the raw bytes in a one-element array lets the JSON parser decode the escapes. Keys
    // without a backslash skip this cost.
    const QJsonDocument d = QJsonDocument::fromJson("[\"" + raw.toByteArray() + "\"]");
    return d.array().at(0).toString();
  }
  // Steps over one value of any size and nesting, without recursion.
  void skipValue() {
    skipSpace();
    int open = 0;
    while (more()) {
      const char c = s_[i_];
      if (c == '"') {
        // Strings are stepped over as a unit, so brackets and commas inside them are not counted.
        skipString();
      } else if (c == '{' || c == '[') {
        ++open;
        ++i_;
      } else if (c == '}' || c == ']') {
        if (open == 0) return;  // the end of the enclosing container
        --open;
        ++i_;
      } else if (c == ',' && open == 0) {
        return;
      } else {
        ++i_;
      }
      if (open == 0 && (c == '"' || c == '}' || c == ']')) return;
    }
  }
  // At '{' or '[': calls f(key) (arrays: f with the element's index) for each
  // member, with i_ at its value; f steps over the value.
  template <typename F>
  void members(F&& f) {
    const char close = s_[i_] == '{' ? '}' : ']';
    ++i_;
    int index = 0;
    for (;;) {
      skipSpace();
      if (!more()) return;
      const char c = s_[i_];
      if (c == close) {
        ++i_;
        return;
      }
      if (c == ',') {
        ++i_;
        continue;
      }
      // Remembers the position so that a pass without progress can be noticed. Without that check,
      // a stray character that no branch consumes would keep this loop running forever; moving to
      // the end of the text also stops the enclosing walks.
      const qsizetype before = i_;
      if (close == ']') {
        f(QString(), index++);
      } else if (c == '"') {
        const QString key = string();
        skipSpace();
        if (more() && s_[i_] == ':') ++i_;
        skipSpace();
        f(key, 0);
      }
      if (i_ == before) {  // not JSON after all: nothing more to learn
        i_ = s_.size();
        return;
      }
    }
  }
  bool atObject() const { return more() && s_[i_] == '{'; }
  bool atArray() const { return more() && s_[i_] == '['; }
  // Collects the keys of the object at the current position, duplicates included; readSubtitles
  // removes those.
  QStringList keys() {
    QStringList out;
    members([&](const QString& key, int) {
      out << key;
      skipValue();
    });
    return out;
  }
  // The page's object, or (top == false) an object of its entries.
  void page(Orders& orders, bool top) {
    members([&](const QString& key, int) {
      if (key == QLatin1String("subtitles") && atObject()) {
        orders.subtitles = keys();
      } else if (key == QLatin1String("automatic_captions") && atObject()) {
        orders.captions = keys();
      } else if (top && key == QLatin1String("entries") && atArray()) {
        // When "entries" occurs twice, the later array replaces the earlier one, so the indexes
        // still match the array that QJsonObject keeps.
        entries_.clear();
        members([&](const QString&, int) {
          // An element that is not an object, such as null, also gets a slot, since fromYtDlpJson
          // looks up the order by array index. The reference passed to page stays valid because a
          // nested call does not append to this list.
          entries_.append(Orders());
          if (atObject())
            page(entries_.last(), false);
          else
            skipValue();
        });
      } else {
        skipValue();
      }
    });
  }
};

// Gives at most one subtitle file per language, chosen by file type. The order is only a hint:
// names missing from the map are ignored, and names missing from the order are added after it,
// sorted.
QList<VDSubtitle> readSubtitles(const QJsonObject& map, const QStringList& order) {
  // The page's order, then any language the walk of the text did not see;
  // each language once.
  QStringList langs;
  QSet<QString> seen;
  for (const QString& k : order)
    if (map.contains(k) && !seen.contains(k)) {
      seen.insert(k);
      langs << k;
    }
  for (const QString& k : map.keys())
    if (!seen.contains(k)) langs << k;
  QList<VDSubtitle> out;
  static const QStringList kPreferred = {"vtt", "srt", "ttml", "srv3", "srv2", "srv1", "json3"};
  for (const QString& lang : langs) {
    // The "live_chat" track is a chat replay, not a translation or transcript, so it is not
    // offered as a language.
    if (!map.contains(lang) || lang == QLatin1String("live_chat")) continue;
    std::optional<VDSubtitle> best;
    int bestRank = 1000;
    for (const QJsonValue& v : map.value(lang).toArray()) {
      const QJsonObject o = v.toObject();
      const QString url = text(o.value(QStringLiteral("url")));
      if (!VDAddress::isFetchable(QUrl(url))) continue;
      QString ext = text(o.value(QStringLiteral("ext"))).toLower();
      // A lower rank is better: "vtt" has 0 and "srt" 1. An unlisted type gets 100, which is still
      // below the starting 1000, so it is taken when nothing better exists. On equal rank the
      // earlier file stays.
      const int rank = kPreferred.contains(ext) ? int(kPreferred.indexOf(ext)) : 100;
      if (rank < bestRank) {
        bestRank = rank;
        best = VDSubtitle{lang, url, ext.isEmpty() ? QStringLiteral("vtt") : ext};
      }
    }
    if (best) out << *best;
  }
  return out;
}

VDFormat readFormat(const QJsonObject& f) {
  VDFormat fmt;
  fmt.formatId = text(f.value(QStringLiteral("format_id")));
  fmt.url = text(f.value(QStringLiteral("url")));
  fmt.protocol = text(f.value(QStringLiteral("protocol"))).toLower();
  fmt.ext = text(f.value(QStringLiteral("ext"))).toLower();
  fmt.height = int(wholeNumber(f.value(QStringLiteral("height"))));
  fmt.fileSize = wholeNumber(f.value(QStringLiteral("filesize")));
  // Set before the estimate is read, so a size from "filesize_approx" is not marked as exact.
  fmt.sizeExact = fmt.fileSize > 0;
  if (fmt.fileSize == 0) fmt.fileSize = wholeNumber(f.value(QStringLiteral("filesize_approx")));
  fmt.tbr = number(f.value(QStringLiteral("tbr")));
  // Without a total bit rate, the video and audio rates are added; a missing one counts as 0.
  if (fmt.tbr <= 0)
    fmt.tbr = number(f.value(QStringLiteral("vbr"))) + number(f.value(QStringLiteral("abr")));
  // Decides which streams the format carries. Two stated codecs settle it, and so does a single
  // "none", which leaves the other kind: vcodec "none" without acodec means sound. Other cases are
  // guessed and kindKnown is not set, so needsProbe asks for a look at the file. A single codec
  // with a real name, say "avc1" without acodec, is such a case, as it says nothing of the other
  // stream.
  const QJsonValue vcodec = f.value(QStringLiteral("vcodec"));
  const QJsonValue acodec = f.value(QStringLiteral("acodec"));
  const bool vKnown = vcodec.isString(), aKnown = acodec.isString();
  if (vKnown && aKnown) {
    fmt.kindKnown = true;
    fmt.hasVideo = vcodec.toString() != QLatin1String("none");
    fmt.hasAudio = acodec.toString() != QLatin1String("none");
  } else if (vKnown && vcodec.toString() == QLatin1String("none")) {
    fmt.kindKnown = true;
    fmt.hasAudio = true;
  } else if (aKnown && acodec.toString() == QLatin1String("none")) {
    fmt.kindKnown = true;
    fmt.hasVideo = true;
  } else if (isAudioExt(fmt.ext) && fmt.height == 0) {
    fmt.hasAudio = true;  // a guess: a probe confirms it
  } else {
    fmt.hasVideo = true;  // a guess: most files of a video page carry both
    fmt.hasAudio = true;
  }
  const QJsonObject headers = f.value(QStringLiteral("http_headers")).toObject();
  for (auto it = headers.begin(); it != headers.end(); ++it)
    if (it.value().isString()) fmt.headers.insert(it.key(), it.value().toString());
  // Newer yt-dlp hands cookies apart from the headers.
  const QString cookies = text(f.value(QStringLiteral("cookies")));
  fmt.cookies = cookies;
  // A Cookie header already given takes precedence. Otherwise the pairs are kept and the listed
  // attributes dropped: "sid=1; Path=/; Secure; lang=en" becomes "sid=1; lang=en". The names are
  // compared in lower case, but the kept pairs retain their spelling. The full text stays in the
  // cookies field.
  if (!cookies.isEmpty() && !fmt.headers.contains(QStringLiteral("Cookie"))) {
    QStringList pairs;
    for (const QString& part : cookies.split(QLatin1Char(';'))) {
      const QString p = part.trimmed();
      if (p.isEmpty()) continue;
      const QString lower = p.toLower();
      if (lower.startsWith(QLatin1String("domain=")) || lower.startsWith(QLatin1String("path=")) ||
          lower.startsWith(QLatin1String("expires=")) || lower == QLatin1String("secure"))
        continue;
      pairs << p;
    }
    if (!pairs.isEmpty())
      fmt.headers.insert(QStringLiteral("Cookie"), pairs.join(QStringLiteral("; ")));
  }
  return fmt;
}

// Reads one media page, which is either the whole document or an entry of a playlist that came
// with its formats. Formats that cannot be used are left out, so the list may end up empty.
VDAnalysis readSingle(const QJsonObject& top, const KeyOrder::Orders& order) {
  VDAnalysis a;
  a.title = text(top.value(QStringLiteral("title"))).trimmed();
  a.duration = wholeNumber(top.value(QStringLiteral("duration")));
  a.webpageUrl = text(top.value(QStringLiteral("webpage_url")));
  a.thumbnail = text(top.value(QStringLiteral("thumbnail")));
  if (a.thumbnail.isEmpty()) {
    const QJsonArray thumbs = top.value(QStringLiteral("thumbnails")).toArray();
    // yt-dlp sorts the thumbnails from worst to best, so the last one is taken.
    if (!thumbs.isEmpty())
      a.thumbnail = text(thumbs.last().toObject().value(QStringLiteral("url")));
  }
  if (!VDAddress::isFetchable(QUrl(a.thumbnail))) a.thumbnail.clear();
  QJsonArray formats = top.value(QStringLiteral("formats")).toArray();
  // A page with a single direct file may have no format list. Its own object then carries "url",
  // "ext" and the like, and is read as the one format.
  if (formats.isEmpty() && top.contains(QStringLiteral("url"))) formats.append(top);
  for (const QJsonValue& v : formats) {
    VDFormat f = readFormat(v.toObject());
    // Only http and https addresses are fetched, by the engine or by yt-dlp:
    // a page must not lead us to this machine's files or other schemes.
    if (!VDAddress::isFetchable(QUrl(f.url))) continue;
    // Picture strips for seeking and web archives are not media.
    if (f.ext == QLatin1String("mhtml") || f.protocol.contains(QLatin1String("mhtml"))) continue;
    // The number is the position among the accepted formats, so a first format without an id gets
    // "0".
    if (f.formatId.isEmpty()) f.formatId = QString::number(a.formats.size());
    a.formats << f;
  }
  a.subtitles = readSubtitles(top.value(QStringLiteral("subtitles")).toObject(), order.subtitles);
  a.automaticCaptions =
      readSubtitles(top.value(QStringLiteral("automatic_captions")).toObject(), order.captions);
  return a;
}

// Orders formats of one kind: the wanted container first, then files that
// need no join, then the higher bit rate, then the larger file.
bool better(const VDFormat& a, const VDFormat& b, const QString& wantedExt) {
  const bool aw = !wantedExt.isEmpty() && a.ext == wantedExt;
  const bool bw = !wantedExt.isEmpty() && b.ext == wantedExt;
  if (aw != bw) return aw;
  const bool aBoth = a.hasVideo && a.hasAudio, bBoth = b.hasVideo && b.hasAudio;
  if (aBoth != bBoth) return aBoth;
  if (a.isPlainHttp() != b.isPlainHttp()) return a.isPlainHttp();
  if (a.tbr != b.tbr) return a.tbr > b.tbr;
  return a.fileSize > b.fileSize;
}

// Names the container to prefer for the sound. bestAudio may still return another one if the page
// lacks it, and joinedExt then picks a container for the pair.
QString audioPartner(const QString& videoExt) {
  if (videoExt == QLatin1String("webm")) return QStringLiteral("webm");
  return QStringLiteral("m4a");
}

// mp4 with m4a stays mp4 and webm with opus stays webm. Mixed pairs, such as mp4 with webm sound,
// go into mkv, which accepts nearly any codec.
QString joinedExt(const VDFormat& video, const VDFormat& audio) {
  const QString v = video.ext, a = audio.ext;
  if ((v == QLatin1String("mp4") || v == QLatin1String("m4v")) &&
      (a == QLatin1String("m4a") || a == QLatin1String("mp4") || a == QLatin1String("aac")))
    return QStringLiteral("mp4");
  if (v == QLatin1String("webm") && (a == QLatin1String("webm") || a == QLatin1String("weba") ||
                                     a == QLatin1String("opus") || a == QLatin1String("ogg")))
    return QStringLiteral("webm");
  return QStringLiteral("mkv");
}

// The wanted extension affects the ranking, not the filter. If a call finds a sound-only format, a
// call with another extension on the same list finds one too; sniffingResult depends on that.
std::optional<VDFormat> bestAudio(const QList<VDFormat>& formats, const QString& wantedExt) {
  std::optional<VDFormat> best;
  for (const VDFormat& f : formats) {
    if (!f.hasAudio || f.hasVideo) continue;
    if (!best || better(f, *best, wantedExt)) best = f;
  }
  return best;
}

}  // namespace

// An empty protocol counts as plain when the URL itself is http or https. Streaming protocols such
// as "m3u8_native" do not, although their URLs are http too.
bool VDFormat::isPlainHttp() const {
  return (protocol.isEmpty() || protocol == QLatin1String("http") ||
          protocol == QLatin1String("https")) &&
         VDAddress::isFetchable(QUrl(url));
}

// A format that was probed is not probed again, whatever is still unknown. Otherwise a probe is
// due when the streams are a guess, when a video lacks its height, or when both size and duration
// are missing; one of the two is enough.
bool VDFormat::needsProbe() const {
  if (probed) return false;
  if (!kindKnown) return true;
  if (hasVideo && height == 0) return true;
  return fileSize == 0 && duration == 0;
}

QJsonObject VDFormat::toJson() const {
  QJsonObject o{{"id", formatId},    {"url", url},           {"protocol", protocol},
                {"ext", ext},        {"height", height},     {"size", double(fileSize)},
                {"tbr", tbr},        {"duration", duration}, {"video", hasVideo},
                {"audio", hasAudio}, {"known", kindKnown},   {"probed", probed}};
  // Headers go into an object of their own, so their names cannot collide with the keys above.
  QJsonObject h;
  for (auto it = headers.cbegin(); it != headers.cend(); ++it) h.insert(it.key(), it.value());
  o.insert(QStringLiteral("headers"), h);
  if (!cookies.isEmpty()) o.insert(QStringLiteral("cookies"), cookies);
  return o;
}

VDFormat VDFormat::fromJson(const QJsonObject& o) {
  VDFormat f;
  f.formatId = text(o.value(QStringLiteral("id")));
  f.url = text(o.value(QStringLiteral("url")));
  f.protocol = text(o.value(QStringLiteral("protocol")));
  f.ext = text(o.value(QStringLiteral("ext")));
  f.height = o.value(QStringLiteral("height")).toInt();
  f.fileSize = qint64(o.value(QStringLiteral("size")).toDouble());
  f.sizeExact = o.value(QStringLiteral("exact")).toBool();
  f.tbr = o.value(QStringLiteral("tbr")).toDouble();
  f.duration = o.value(QStringLiteral("duration")).toDouble();
  f.hasVideo = o.value(QStringLiteral("video")).toBool();
  f.hasAudio = o.value(QStringLiteral("audio")).toBool();
  f.kindKnown = o.value(QStringLiteral("known")).toBool();
  f.probed = o.value(QStringLiteral("probed")).toBool();
  const QJsonObject h = o.value(QStringLiteral("headers")).toObject();
  // A header value that is not a string comes back as empty text, but its name is kept.
  for (auto it = h.begin(); it != h.end(); ++it) f.headers.insert(it.key(), it.value().toString());
  f.cookies = text(o.value(QStringLiteral("cookies")));
  return f;
}

QJsonObject VDSubtitle::toJson() const { return {{"lang", lang}, {"url", url}, {"ext", ext}}; }

VDSubtitle VDSubtitle::fromJson(const QJsonObject& o) {
  return {text(o.value(QStringLiteral("lang"))), text(o.value(QStringLiteral("url"))),
          text(o.value(QStringLiteral("ext")))};
}

// Returns nothing and fills the error, if a pointer was given, when the text is not a JSON object.
// A valid document gives an analysis even when no usable format or entry was found, so callers
// must check the lists.
std::optional<VDAnalysis> VDAnalysis::fromYtDlpJson(const QByteArray& json, QString* error) {
  QJsonParseError pe{};
  // yt-dlp prints one JSON document; anything after its last line is noise.
  const QJsonDocument doc = QJsonDocument::fromJson(json.trimmed(), &pe);
  if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
    if (error)
      *error = QStringLiteral("yt-dlp did not answer with JSON (%1)").arg(pe.errorString());
    return std::nullopt;
  }
  // Built after the parse has succeeded, because the walk checks very little itself and expects
  // text that is known to be JSON.
  const KeyOrder order(json);
  const QJsonObject top = doc.object();
  const QString type = text(top.value(QStringLiteral("_type")));
  if (type == QLatin1String("playlist") || type == QLatin1String("multi_video")) {
    VDAnalysis a;
    a.isPlaylist = true;
    a.title = text(top.value(QStringLiteral("title"))).trimmed();
    a.playlistTitle = a.title;
    a.webpageUrl = text(top.value(QStringLiteral("webpage_url")));
    a.thumbnail = text(top.value(QStringLiteral("thumbnail")));
    const QJsonArray entries = top.value(QStringLiteral("entries")).toArray();
    for (int i = 0; i < entries.size(); ++i) {
      const QJsonObject e = entries.at(i).toObject();
      if (e.isEmpty()) continue;
      VDEntry entry;
      entry.index = int(wholeNumber(e.value(QStringLiteral("playlist_index"))));
      // The position in the array stands in for a missing index. Skipped entries still count, so
      // if the first is null, the second gets 2.
      if (entry.index <= 0) entry.index = i + 1;
      entry.title = text(e.value(QStringLiteral("title"))).trimmed();
      entry.duration = wholeNumber(e.value(QStringLiteral("duration")));
      const QString type2 = text(e.value(QStringLiteral("_type")));
      // An entry is read on the spot if it brings formats or is a direct file with URL and
      // protocol. Entries of type "url" or "url_transparent" merely point to another page, so they
      // keep an address to be analysed later.
      if (e.contains(QStringLiteral("formats")) ||
          (type2 != QLatin1String("url") && type2 != QLatin1String("url_transparent") &&
           e.contains(QStringLiteral("url")) && e.contains(QStringLiteral("protocol")))) {
        entry.resolved = std::make_shared<VDAnalysis>(readSingle(e, order.entry(i)));
        entry.url = text(e.value(QStringLiteral("webpage_url")));
        // Without a usable format the entry is treated as unresolved, and the address decides
        // below whether it stays.
        if (entry.resolved->formats.isEmpty()) entry.resolved.reset();
      } else {
        entry.url = text(e.value(QStringLiteral("url")));
        const QString page = text(e.value(QStringLiteral("webpage_url")));
        // Some entries carry a bare id in "url"; the page address replaces it when that one can be
        // fetched.
        if (!VDAddress::isFetchable(QUrl(entry.url)) && VDAddress::isFetchable(QUrl(page)))
          entry.url = page;
      }
      // The playlist's own address is the last resort. A resolved entry is kept even if this is
      // not fetchable, since its formats are already known.
      if (entry.url.isEmpty()) entry.url = a.webpageUrl;
      if (!VDAddress::isFetchable(QUrl(entry.url)) && !entry.resolved) continue;
      a.entries << entry;
    }
    return a;
  }
  VDAnalysis single = readSingle(top, order.top());
  // yt-dlp numbers the media of a page ("Title (1)") even when there is one.
  if (text(top.value(QStringLiteral("extractor_key"))) == QLatin1String("HTML5MediaEmbed") &&
      text(top.value(QStringLiteral("id"))).endsWith(QLatin1String("-1")) &&
      single.title.endsWith(QLatin1String(" (1)")))
    single.title.chop(4);
  return single;
}

// Pads short extensions with spaces and cuts long ones to four characters: "mp4" becomes 'm', 'p',
// '4', ' ', which is 0x6D703420. An empty extension counts as "mp4".
quint32 VDAnalysis::fourCC(const QString& ext) {
  QByteArray code = ext.toLower().toLatin1().left(4);
  if (code.isEmpty()) code = "mp4";
  while (code.size() < 4) code += ' ';
  return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
         (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

OVMediaSniffingResultPtr VDAnalysis::sniffingResult() const {
  auto result = std::make_shared<OVMediaSniffingResult>();
  result->setMediaTitle(title);
  qint64 seconds = duration;
  // Takes the first format duration that rounds to at least one second when the page gives none.
  for (const VDFormat& f : formats)
    if (seconds == 0 && f.duration > 0) seconds = qint64(std::llround(f.duration));
  result->setDuration(seconds);
  result->setThumbnailURL(thumbnail);

  const std::optional<VDFormat> audio = bestAudio(formats, QStringLiteral("m4a"));
  QMap<int, VDFormat> byHeight;  // the best format of each quality
  for (const VDFormat& f : formats) {
    if (!f.hasVideo) continue;
    auto it = byHeight.find(f.height);
    if (it == byHeight.end() || better(f, *it, QStringLiteral("mp4"))) byHeight.insert(f.height, f);
  }
  // The sound to join, by container: a few containers, any number of qualities.
  QHash<QString, std::optional<VDFormat>> partners;
  QList<OVMediaCandidatePtr> candidates;
  // The map is sorted by ascending height, so walking it backwards lists the highest quality
  // first. Videos of unknown height share key 0, give one candidate of quality 0 and come last
  // among the videos.
  for (auto it = byHeight.cend(); it != byHeight.cbegin();) {
    --it;
    const VDFormat& v = *it;
    auto c = std::make_shared<OVMediaCandidate>();
    c->setMediaQuality(unsigned(std::max(0, v.height)));
    // A silent video is paired with sound if the page has a sound-only format; otherwise it is
    // offered as it is.
    if (!v.hasAudio && audio) {
      const QString partnerExt = audioPartner(v.ext);
      if (!partners.contains(partnerExt))
        partners.insert(partnerExt, bestAudio(formats, partnerExt));
      // The partner is not checked for presence: the test of audio above shows that a sound-only
      // format exists, and bestAudio finds one for any extension.
      const std::optional<VDFormat>& partner = partners[partnerExt];
      c->setFormatID(v.formatId + QLatin1Char('+') + partner->formatId);
      // The sum is given when both sizes are known, as the size of one part alone would look like
      // the total.
      c->setFileSize(v.fileSize > 0 && partner->fileSize > 0 ? v.fileSize + partner->fileSize : 0);
      c->setMediaFormat(fourCC(joinedExt(v, *partner)));
    } else {
      c->setFormatID(v.formatId);
      c->setFileSize(v.fileSize);
      c->setMediaFormat(fourCC(v.ext));
    }
    candidates << c;
  }
  if (audio) {
    auto c = std::make_shared<OVMediaCandidate>();
    c->setMediaQuality(0);
    c->setFormatID(audio->formatId);
    c->setFileSize(audio->fileSize);
    c->setMediaFormat(fourCC(audio->ext));
    candidates << c;
  }
  result->setCandidateMedias(candidates);
  QStringList codes;
  for (const VDSubtitle& s : subtitles) codes << s.lang;
  result->setCandidateSubtitles(codes);
  return result;
}

VDChoice VDAnalysis::choose(int contents, unsigned wantedQuality,
                            const QString& wantedFormat) const {
  VDChoice choice;
  const QString wanted = wantedFormat.trimmed().toLower();
  if (contents & OVMediaDownloadTask::kContentAudioOnly) {
    // Since mp3 can be produced by conversion, the search for it prefers an m4a source. Another
    // wanted container is a preference too: if the page lacks it, the best other sound is returned
    // in its own container, without conversion.
    const QString audioWanted =
        wanted == QLatin1String("mp3") || wanted.isEmpty() ? QStringLiteral("m4a") : wanted;
    if (const std::optional<VDFormat> a = bestAudio(formats, audioWanted)) {
      choice.valid = true;
      choice.main = *a;
      if (wanted == QLatin1String("mp3") && a->ext != QLatin1String("mp3")) {
        choice.post = VDChoice::Post::ToMp3;
        choice.outputExt = QStringLiteral("mp3");
      } else {
        choice.outputExt = a->ext.isEmpty() ? QStringLiteral("m4a") : a->ext;
      }
      return choice;
    }
    // No sound-only format: the smallest file with sound gives its sound.
    std::optional<VDFormat> source;
    for (const VDFormat& f : formats) {
      if (!f.hasAudio) continue;
      // Less height usually means less to download for the same sound. Formats of equal height are
      // ranked by better, and an unknown height of 0 sorts before known ones.
      if (!source || (f.height != source->height ? f.height < source->height
                                                 : better(f, *source, QStringLiteral("mp4"))))
        source = f;
    }
    if (!source) return choice;
    choice.valid = true;
    choice.main = *source;
    if (wanted == QLatin1String("mp3")) {
      choice.post = VDChoice::Post::ToMp3;
      choice.outputExt = QStringLiteral("mp3");
    } else {
      choice.post = VDChoice::Post::ExtractAudio;
      const QString e = source->ext;
      // The sound goes into the audio form of the source's family: mp4, m4v and mov give m4a, webm
      // stays webm, and anything else becomes mka.
      choice.outputExt =
          e == QLatin1String("webm") ? QStringLiteral("webm")
          : (e == QLatin1String("mp4") || e == QLatin1String("m4v") || e == QLatin1String("mov"))
              ? QStringLiteral("m4a")
              : QStringLiteral("mka");
    }
    return choice;
  }

  // Video: the best quality at or below the wanted one, else the lowest above it.
  QSet<int> heightSet;
  for (const VDFormat& f : formats)
    if (f.hasVideo) heightSet.insert(f.height);
  QList<int> heights(heightSet.cbegin(), heightSet.cend());
  if (heights.isEmpty()) {
    // Nothing with a picture: a page of sound only still gives its sound.
    if (bestAudio(formats, QString()))
      return choose(OVMediaDownloadTask::kContentAudioOnly, 0, wanted);
    return choice;
  }
  std::sort(heights.begin(), heights.end());
  // With heights 0, 360, 720 and 1080, a wanted quality of 800 gives 720, 240 gives 360, and 0
  // gives 1080. Unknown heights are passed over in both searches and used when the page has no
  // others.
  int height = heights.last();
  if (wantedQuality > 0) {
    const auto below = std::find_if(heights.crbegin(), heights.crend(),
                                    [&](int h) { return h > 0 && unsigned(h) <= wantedQuality; });
    if (below != heights.crend()) {
      height = *below;
    } else {
      const auto above =
          std::find_if(heights.cbegin(), heights.cend(), [](int h) { return h > 0; });
      height = above != heights.cend() ? *above : heights.last();
    }
  }
  const QString videoWanted =
      wanted.isEmpty() || wanted == QLatin1String("mp3") ? QStringLiteral("mp4") : wanted;
  std::optional<VDFormat> video;
  for (const VDFormat& f : formats)
    if (f.hasVideo && f.height == height && (!video || better(f, *video, videoWanted))) video = f;
  choice.valid = true;
  // Set without a check, since the height was taken from a format with video and the loop above
  // meets that format again.
  choice.main = *video;
  choice.quality = unsigned(std::max(0, height));
  if (!video->hasAudio) {
    // Without a sound-only format the silent video is returned alone, in its own container.
    if (const std::optional<VDFormat> a = bestAudio(formats, audioPartner(video->ext))) {
      choice.audio = *a;
      choice.post = VDChoice::Post::Join;
      choice.outputExt = joinedExt(*video, *a);
      return choice;
    }
  }
  choice.outputExt = video->ext.isEmpty() ? QStringLiteral("mp4") : video->ext;
  return choice;
}

std::optional<VDSubtitle> VDAnalysis::subtitleFor(const QString& code) const {
  const QString want = code.trimmed().toLower();
  if (want.isEmpty()) return std::nullopt;
  // The page's own subtitles are searched completely before the automatic captions, so "en" finds
  // a subtitle "en-US" before a caption "en". Within a list an exact code wins over a regional
  // variant.
  for (const QList<VDSubtitle>* list : {&subtitles, &automaticCaptions}) {
    for (const VDSubtitle& s : *list)
      if (s.lang.toLower() == want) return s;
    for (const VDSubtitle& s : *list) {
      const QString l = s.lang.toLower();
      // The separator is part of the comparison, so "en" matches "en-US" and "en_GB" but not
      // "enm". The last test works the other way round: a wanted "pt-BR" accepts plain "pt".
      if (l.startsWith(want + QLatin1Char('-')) || l.startsWith(want + QLatin1Char('_')) ||
          want.startsWith(l + QLatin1Char('-')))
        return s;
    }
  }
  return std::nullopt;
}

// Stores the data of a single page. The playlist flag, title and entries are not written, so they
// do not come back through fromJson.
QJsonObject VDAnalysis::toJson() const {
  QJsonArray f, s, c;
  for (const VDFormat& x : formats) f << x.toJson();
  for (const VDSubtitle& x : subtitles) s << x.toJson();
  for (const VDSubtitle& x : automaticCaptions) c << x.toJson();
  return {{"title", title},         {"duration", double(duration)},
          {"thumbnail", thumbnail}, {"page", webpageUrl},
          {"formats", f},           {"subtitles", s},
          {"captions", c}};
}

VDAnalysis VDAnalysis::fromJson(const QJsonObject& o) {
  VDAnalysis a;
  a.title = text(o.value(QStringLiteral("title")));
  // The duration travels as a double, like the sizes, because JSON numbers in Qt are read back
  // that way; a missing key gives 0.
  a.duration = qint64(o.value(QStringLiteral("duration")).toDouble());
  a.thumbnail = text(o.value(QStringLiteral("thumbnail")));
  a.webpageUrl = text(o.value(QStringLiteral("page")));
  for (const QJsonValue& v : o.value(QStringLiteral("formats")).toArray())
    a.formats << VDFormat::fromJson(v.toObject());
  for (const QJsonValue& v : o.value(QStringLiteral("subtitles")).toArray())
    a.subtitles << VDSubtitle::fromJson(v.toObject());
  for (const QJsonValue& v : o.value(QStringLiteral("captions")).toArray())
    a.automaticCaptions << VDSubtitle::fromJson(v.toObject());
  return a;
}
