/*
 * Keeps a download's state in a form that survives a restart and gives callers a read-only view of
 * it. Parts, their segments and the claim on the finished name are measured against the files on
 * disk and turned into JSON and back; that JSON travels in the task's stored row and is applied
 * again when the row is restored. The dispatcher changes the shared private state, and the
 * accessors here only read it, apart from the browser name and the observer list. Commands go to
 * the dispatcher the task belongs to and do nothing once that pointer is null.
 */
#include "OVMediaDownloadTask.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

#include "OVMediaDownloadTaskDispatcher.h"
#include "OVMediaDownloadTaskPrivate.h"
#include "VDAddress.h"
#include "VDToolDownload.h"

// ---------------------------------------------------------------- VDPart

bool VDSegment::isWhole(bool first) const {
  // A missing file has size 0 here. Only the first segment may be longer than its range: with a
  // length of 1000, a file of 1200 bytes is whole as the first segment but not as a later one,
  // which must match to the byte.
  const qint64 size = QFileInfo(path).size();
  return first ? size >= length() : size == length();
}

QJsonObject VDPart::toJson() const {
  QJsonArray pieces;
  for (const VDSegment& s : segments)
    pieces << QJsonObject{{"start", double(s.start)}, {"end", double(s.end)}, {"path", s.path}};
  // Byte counts go out as doubles because JSON has no 64-bit integer type; they stay exact up to
  // 2^53.
  return {{"kind", kind},           {"format", format.toJson()},
          {"path", path},           {"tool", tool},
          {"total", double(total)}, {"done", double(done)},
          {"complete", complete},   {"validator", QString::fromLatin1(validator)},
          {"segments", pieces}};
}

VDPart VDPart::fromJson(const QJsonObject& o) {
  VDPart p;
  p.kind = o.value(QStringLiteral("kind")).toString();
  p.format = VDFormat::fromJson(o.value(QStringLiteral("format")).toObject());
  p.path = o.value(QStringLiteral("path")).toString();
  p.tool = o.value(QStringLiteral("tool")).toBool();
  // A record without a total reads as -1, which keeps it apart from a stored 0; a missing done
  // count is simply 0.
  p.total = qint64(o.value(QStringLiteral("total")).toDouble(-1));
  p.done = qint64(o.value(QStringLiteral("done")).toDouble());
  p.complete = o.value(QStringLiteral("complete")).toBool();
  // Latin-1 maps each byte to one character and back, so the validator returns byte for byte.
  p.validator = o.value(QStringLiteral("validator")).toString().toLatin1();
  for (const QJsonValue& v : o.value(QStringLiteral("segments")).toArray()) {
    const QJsonObject s = v.toObject();
    p.segments << VDSegment{qint64(s.value(QStringLiteral("start")).toDouble()),
                            qint64(s.value(QStringLiteral("end")).toDouble()),
                            s.value(QStringLiteral("path")).toString()};
  }
  return p;
}

// Progress is counted from file sizes, so it is right after a stop or a crash, whatever the done
// field says.
qint64 VDPart::bytesOnDisk() const {
  if (path.isEmpty()) return 0;
  if (!segments.isEmpty()) {
    qint64 sum = 0;
    // Bytes past a segment's range are left out, or an overlong first segment would count twice:
    // two ranges of 100 bytes with files of 150 and 40 bytes give 140, not 190.
    for (int i = 0; i < segments.size(); ++i)
      sum += std::min(segments[i].length(), QFileInfo(segments[i].path).size());
    return sum;
  }
  // yt-dlp writes to a name ending in ".part" and renames it when done, so the final name is
  // looked at first. With neither file there the size is 0.
  if (tool) {
    const QFileInfo whole(path);
    if (whole.exists()) return whole.size();
    return QFileInfo(path + QStringLiteral(".part")).size();
  }
  return QFileInfo(path).size();
}

// The dispatcher deletes what is listed here. A segment may share the part's own path, so that
// path is listed once.
QStringList VDPart::files() const {
  if (path.isEmpty()) return {};
  if (tool) return VDToolDownload::leftovers(path);
  QStringList out{path};
  for (const VDSegment& s : segments)
    if (!out.contains(s.path)) out << s.path;
  return out;
}

// ---------------------------------------------------------------- VDClaim

bool VDClaim::isDone() const {
  // The rename has happened when the source name is gone and the new name is there. A default
  // claim has no path, and one made from a missing source has size -1; neither can be done.
  if (path.isEmpty() || size < 0 || (!source.isEmpty() && QFileInfo::exists(source))) return false;
  const QFileInfo file(path);
  // A folder or link under the claimed name does not count. The size must match exactly while the
  // time may differ by 2000 ms: a claim at 5,000,000 ms accepts 4,998,000 to 5,002,000.
  if (!file.isFile() || file.isSymLink() || file.size() != size) return false;
  // Some file systems keep the time coarser than it was first read.
  return std::abs(file.lastModified().toMSecsSinceEpoch() - modifiedMs) <= 2000;
}

QJsonObject VDClaim::toJson() const {
  return {{"path", path},
          {"source", source},
          {"size", double(size)},
          {"modified", double(modifiedMs)}};
}

VDClaim VDClaim::fromJson(const QJsonObject& o) {
  VDClaim c;
  c.path = o.value(QStringLiteral("path")).toString();
  c.source = o.value(QStringLiteral("source")).toString();
  // An absent claim is read from an empty object; the -1 then makes isDone() answer false.
  c.size = qint64(o.value(QStringLiteral("size")).toDouble(-1));
  c.modifiedMs = qint64(o.value(QStringLiteral("modified")).toDouble());
  return c;
}

// Must be taken while the file still has its source name: a rename keeps size and modification
// time, which is what isDone() compares later.
VDClaim VDClaim::of(const QString& source, const QString& path) {
  const QFileInfo file(source);
  VDClaim c;
  c.path = path;
  c.source = source;
  c.size = file.exists() ? file.size() : -1;
  c.modifiedMs = file.lastModified().toMSecsSinceEpoch();
  return c;
}

// ---------------------------------------------------------------- Private

QJsonObject OVMediaDownloadTask::Private::resumeJson() const {
  // Holds what the row's own columns do not. State, sizes, title, pictures and the subtitle path
  // are stored by the dispatcher beside this object.
  QJsonObject o;
  // Restoring applies the object only when this number is 1, so the two places must change
  // together if the layout changes.
  o.insert(QStringLiteral("v"), 1);
  o.insert(QStringLiteral("order"), double(order));
  o.insert(QStringLiteral("params"), QJsonObject::fromVariantMap(params));
  o.insert(QStringLiteral("browser"), browser);
  o.insert(QStringLiteral("contents"), contents);
  // A playlist's analysis is not kept, so a task restored from such a record has none and needs a
  // new one.
  if (analysis && !analysis->isPlaylist) o.insert(QStringLiteral("analysis"), analysis->toJson());
  o.insert(QStringLiteral("analysedAt"), double(analysedAt));
  o.insert(QStringLiteral("playlistItem"), playlistItem);
  o.insert(QStringLiteral("mayExpand"), mayExpand);
  o.insert(QStringLiteral("playlist"),
           QJsonObject{{"name", playlistName}, {"uuid", playlistUUID}, {"index", indexInPlaylist}});
  o.insert(QStringLiteral("folder"), folder);
  o.insert(QStringLiteral("stem"), stem);
  QJsonArray p;
  for (const VDPart& part : parts) p << part.toJson();
  o.insert(QStringLiteral("parts"), p);
  o.insert(QStringLiteral("post"), post);
  o.insert(QStringLiteral("outputExt"), outputExt);
  if (subtitle) o.insert(QStringLiteral("subtitle"), subtitle->toJson());
  o.insert(QStringLiteral("matchSubtitle"), matchSubtitle);
  o.insert(QStringLiteral("quality"), double(quality));
  o.insert(QStringLiteral("expectQuality"), double(expectQuality));
  o.insert(QStringLiteral("target"), target);
  if (!claim.isEmpty()) o.insert(QStringLiteral("claim"), claim.toJson());
  o.insert(QStringLiteral("error"), QJsonObject{{"code", error.code}, {"message", error.message}});
  return o;
}

void OVMediaDownloadTask::Private::applyResumeJson(const QJsonObject& o) {
  order = qint64(o.value(QStringLiteral("order")).toDouble());
  params = o.value(QStringLiteral("params")).toObject().toVariantMap();
  browser = o.value(QStringLiteral("browser")).toString();
  // The caller has already set the contents from the row's columns; a record without the key must
  // not overwrite them with 0.
  if (o.contains(QStringLiteral("contents")))
    contents = o.value(QStringLiteral("contents")).toInt();
  if (o.contains(QStringLiteral("analysis"))) {
    analysis = std::make_shared<VDAnalysis>(
        VDAnalysis::fromJson(o.value(QStringLiteral("analysis")).toObject()));
    // The sniffing result is not stored; it is derived again from the analysis.
    result = analysis->sniffingResult();
  }
  analysedAt = qint64(o.value(QStringLiteral("analysedAt")).toDouble());
  playlistItem = o.value(QStringLiteral("playlistItem")).toInt();
  mayExpand = o.value(QStringLiteral("mayExpand")).toBool(true);
  const QJsonObject pl = o.value(QStringLiteral("playlist")).toObject();
  playlistName = pl.value(QStringLiteral("name")).toString();
  playlistUUID = pl.value(QStringLiteral("uuid")).toString();
  indexInPlaylist = pl.value(QStringLiteral("index")).toInt();
  folder = o.value(QStringLiteral("folder")).toString();
  stem = o.value(QStringLiteral("stem")).toString();
  parts.clear();
  for (const QJsonValue& v : o.value(QStringLiteral("parts")).toArray())
    parts << VDPart::fromJson(v.toObject());
  post = o.value(QStringLiteral("post")).toInt();
  outputExt = o.value(QStringLiteral("outputExt")).toString();
  if (o.contains(QStringLiteral("subtitle")))
    subtitle = VDSubtitle::fromJson(o.value(QStringLiteral("subtitle")).toObject());
  matchSubtitle = o.value(QStringLiteral("matchSubtitle")).toBool();
  quality = unsigned(o.value(QStringLiteral("quality")).toDouble());
  expectQuality = unsigned(o.value(QStringLiteral("expectQuality")).toDouble());
  target = o.value(QStringLiteral("target")).toString();
  claim = VDClaim::fromJson(o.value(QStringLiteral("claim")).toObject());
  const QJsonObject e = o.value(QStringLiteral("error")).toObject();
  error = {e.value(QStringLiteral("code")).toInt(), e.value(QStringLiteral("message")).toString()};
}

// Collects cookies in a fixed order: those handed over for the page, then those of the analysed
// formats, then those of the parts. Each goes in with the address it belongs to.
VDCookies OVMediaDownloadTask::Private::cookies() const {
  VDCookies jar;
  jar.addHandOver(params.value(QStringLiteral("Cookies")).toString(), QUrl(pageUrl));
  const auto addFormat = [&jar](const VDFormat& f) {
    const QUrl url(f.url);
    // A format's own cookie field wins; its Cookie header is read only when that field is empty.
    // Header names are compared without case, as HTTP requires.
    if (!f.cookies.isEmpty()) {
      jar.addYtDlp(f.cookies, url);
      return;
    }
    for (auto it = f.headers.cbegin(); it != f.headers.cend(); ++it)
      if (it.key().compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
        jar.addSentTo(it.value(), url);
  };
  if (analysis)
    for (const VDFormat& f : analysis->formats) addFormat(f);
  // Parts carry their own copy of the format, so their cookies are there even without an analysis.
  for (const VDPart& p : parts) addFormat(p.format);
  return jar;
}

qint64 OVMediaDownloadTask::Private::bytesOnDisk() const {
  qint64 sum = 0;
  for (const VDPart& p : parts) sum += p.bytesOnDisk();
  return sum;
}

// ---------------------------------------------------------------- task

OVMediaDownloadTask::OVMediaDownloadTask() : d(std::make_unique<Private>()) {}
// Defined here because the header only declares Private, and unique_ptr needs the complete type to
// destroy it.
OVMediaDownloadTask::~OVMediaDownloadTask() = default;

QString OVMediaDownloadTask::guid() const { return d->guid; }
qint32 OVMediaDownloadTask::downloadID() const { return d->downloadID; }
QString OVMediaDownloadTask::pageUrl() const { return d->pageUrl; }
int OVMediaDownloadTask::downloadContent() const { return d->contents; }
QString OVMediaDownloadTask::mediaTitle() const { return d->title; }
QString OVMediaDownloadTask::mediaThumbnail() const { return d->thumbnail; }
QString OVMediaDownloadTask::mediaIcon() const { return d->icon; }
unsigned OVMediaDownloadTask::mediaQuality() const { return d->quality; }
unsigned OVMediaDownloadTask::expectMediaQuality() const { return d->expectQuality; }
QString OVMediaDownloadTask::mediaSubtitle() const { return d->subtitlePath; }
bool OVMediaDownloadTask::matchSubtitle() const { return d->matchSubtitle; }
QString OVMediaDownloadTask::targetFileName() const { return d->target; }
QString OVMediaDownloadTask::playlistName() const { return d->playlistName; }
QString OVMediaDownloadTask::playlistUUID() const { return d->playlistUUID; }
int OVMediaDownloadTask::indexInPlaylist() const { return d->indexInPlaylist; }
QString OVMediaDownloadTask::logFileID() const { return d->guid; }
OVMediaSniffingResultPtr OVMediaDownloadTask::sniffingResult() const { return d->result; }

bool OVMediaDownloadTask::isSiteof(const QString& site) const {
  return VDAddress::isSiteOf(QUrl(d->pageUrl), site);
}

QString OVMediaDownloadTask::browser() const { return d->browser; }
void OVMediaDownloadTask::setBrowser(const QString& browser) { d->browser = browser; }

int OVMediaDownloadTask::downloadStatus() const { return d->state; }
qint64 OVMediaDownloadTask::mediaSize() const { return d->size; }
qint64 OVMediaDownloadTask::downloadedSize() const { return d->downloaded; }
qint64 OVMediaDownloadTask::downloadSpeed() const {
  return d->state == kStateDownloading ? d->speed : 0;
}
OVDownloadError OVMediaDownloadTask::lastError() const { return d->error; }

void OVMediaDownloadTask::addObserver(OVMediaDownloadTaskObserver* observer) {
  // Adding an observer twice has no effect, so it hears each report once. A null observer is
  // ignored.
  if (observer && !d->observers.contains(observer)) d->observers << observer;
}

void OVMediaDownloadTask::removeObserver(OVMediaDownloadTaskObserver* observer) {
  d->observers.removeAll(observer);
}

QList<OVMediaDownloadTaskObserver*> OVMediaDownloadTask::observers() const { return d->observers; }

void OVMediaDownloadTask::pause() {
  // shared_from_this() needs a task held by a shared pointer, which is how the dispatcher creates
  // them. The pointer is null once the dispatcher is destroyed, and for a sniffer task whose
  // address was refused.
  if (d->dispatcher) d->dispatcher->pauseTask(shared_from_this());
}

void OVMediaDownloadTask::resume() {
  if (d->dispatcher) d->dispatcher->resumeTask(shared_from_this());
}

void OVMediaDownloadTask::retry() {
  // The same request as resume(): the dispatcher decides by the task's state what has to be
  // repeated.
  if (d->dispatcher) d->dispatcher->resumeTask(shared_from_this());
}

void OVMediaDownloadTask::cancel() {
  if (d->dispatcher) d->dispatcher->cancelTask(shared_from_this());
}
