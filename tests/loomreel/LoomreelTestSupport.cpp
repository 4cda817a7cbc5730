/*
 * Collects the renderer's reports for a test to wait on, reads finished movies back through
 * ffprobe and ffmpeg, and makes the input pictures and clips. The renderer's thread writes the
 * records while the test's thread reads them, so both sides take the same mutex and the getters
 * hand out copies. Failures in the helpers come back as empty results, -1 or an unset ok, not as
 * test failures, so callers have to check them.
 */
#include "LoomreelTestSupport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>

#include "MediaFixtures.h"
#include "TestSupport.h"

namespace loomreeltest {

void RecordingDelegate::didCompositeMovieDuraiton(int64_t composed, int64_t duration) {
  std::lock_guard<std::mutex> l(lock_);
  composites_.emplace_back(composed, duration);
  changed_.notify_all();
}

// Wakes nobody, as neither wait looks at exports_.
void RecordingDelegate::exportProgress(double percent) {
  std::lock_guard<std::mutex> l(lock_);
  exports_.push_back(percent);
}

void RecordingDelegate::videoCreatorDidFinish(Loomreel* renderer) {
  // Runs before the lock is taken, so the hook may call the getters without a deadlock. finished_
  // rises only afterwards: waitFinished cannot return before the hook is done, and the hook does
  // not see this end counted.
  if (onFinish) onFinish(renderer);
  std::lock_guard<std::mutex> l(lock_);
  ++finished_;
  renderer_ = renderer;
  changed_.notify_all();
}

bool RecordingDelegate::waitFinished(int timeoutMs) {
  std::unique_lock<std::mutex> l(lock_);
  // The condition is tested before sleeping, so an end reported earlier returns at once. False
  // means the time ran out.
  return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return finished_ > 0; });
}

bool RecordingDelegate::waitComposed(int frames, int timeoutMs) {
  std::unique_lock<std::mutex> l(lock_);
  // The end also stops the wait, since no more frames will come. If 10 frames are wanted and the
  // render ends after 6, this returns at once and the second count makes the answer false.
  return changed_.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] {
    return int(composites_.size()) >= frames || finished_ > 0;
  }) && int(composites_.size()) >= frames;
}

int RecordingDelegate::finishCount() const {
  std::lock_guard<std::mutex> l(lock_);
  return finished_;
}

int RecordingDelegate::compositeCount() const {
  std::lock_guard<std::mutex> l(lock_);
  return int(composites_.size());
}

std::vector<std::pair<int64_t, int64_t>> RecordingDelegate::composites() const {
  std::lock_guard<std::mutex> l(lock_);
  return composites_;
}

std::vector<double> RecordingDelegate::exports() const {
  std::lock_guard<std::mutex> l(lock_);
  return exports_;
}

Loomreel* RecordingDelegate::finishedRenderer() const {
  std::lock_guard<std::mutex> l(lock_);
  return renderer_;
}

MovieFacts probe(const QString& path) {
  MovieFacts facts;
  QByteArray out;
  if (testsupport::runProgram(QStringLiteral("ffprobe"),
                              {"-v", "error", "-show_streams", "-show_format", "-of", "json", path},
                              &out) != 0)
    return facts;
  const QJsonObject root = QJsonDocument::fromJson(out).object();
  for (const QJsonValue& s : root.value(QStringLiteral("streams")).toArray()) {
    const QVariantMap stream = s.toObject().toVariantMap();
    const QString type = stream.value(QStringLiteral("codec_type")).toString();
    // The first stream of each type wins; later ones find the map filled.
    if (type == QLatin1String("video") && facts.video.isEmpty()) facts.video = stream;
    if (type == QLatin1String("audio") && facts.audio.isEmpty()) facts.audio = stream;
  }
  const QJsonObject format = root.value(QStringLiteral("format")).toObject();
  facts.formatName = format.value(QStringLiteral("format_name")).toString();
  // ffprobe writes the duration as a JSON string, so it is read as text first; a missing one
  // becomes 0.
  facts.formatDuration = format.value(QStringLiteral("duration")).toString().toDouble();
  // A file with sound but no video stream counts as not ok.
  facts.ok = !facts.video.isEmpty();
  return facts;
}

QList<QImage> framesOf(const QString& path, const QList<int>& numbers) {
  const MovieFacts facts = probe(path);
  const int width = facts.video.value(QStringLiteral("width")).toInt();
  const int height = facts.video.value(QStringLiteral("height")).toInt();
  if (width <= 0 || height <= 0) return {};
  QStringList terms;
  // The comma is escaped because it separates filters. {2, 30} becomes eq(n\,2)+eq(n\,30), which
  // is non-zero for either frame. Frames therefore come in movie order, a repeated number gives
  // one frame, and a number past the end gives none.
  for (int n : numbers) terms << QStringLiteral("eq(n\\,%1)").arg(n);
  QByteArray out;
  // The option -vsync 0 passes the selected frames through as they are; otherwise the gaps between
  // them could be filled with repeats.
  const int rc = testsupport::runProgram(
      QStringLiteral("ffmpeg"),
      {"-nostdin", "-v", "error", "-i", path, "-vf", "select=" + terms.join('+'), "-vsync", "0",
       "-f", "rawvideo", "-pix_fmt", "rgb24", "-"},
      &out, nullptr, 120000);
  if (rc != 0) return {};
  const qsizetype frameBytes = qsizetype(width) * height * 3;
  QList<QImage> frames;
  // Leftover bytes too few for a whole frame are dropped.
  for (qsizetype at = 0; at + frameBytes <= out.size(); at += frameBytes) {
    // The row length is given because QImage would otherwise expect rows padded to 4 bytes: a
    // width of 162 has 486 bytes here, not 488.
    QImage image(reinterpret_cast<const uchar*>(out.constData() + at), width, height, width * 3,
                 QImage::Format_RGB888);
    // The image only points into out, which is gone after the return, so a deep copy is kept.
    frames << image.copy();
  }
  return frames;
}

int decodableFrames(const QString& path) {
  QByteArray out;
  // Counts by decoding the stream, so damaged frames show up that the container's own frame count
  // would still include. The output format leaves just the number.
  const int rc = testsupport::runProgram(
      QStringLiteral("ffprobe"),
      {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=nb_read_frames", "-of", "default=nokey=1:noprint_wrappers=1", path},
      &out, nullptr, 120000);
  bool ok = false;
  const int n = out.trimmed().toInt(&ok);
  return rc == 0 && ok ? n : -1;
}

// Video compression shifts colours slightly, so an exact comparison would fail. Alpha is ignored.
bool near(const QColor& a, const QColor& b, int tolerance) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QString writePicture(const QString& folder, const QString& name, const QSize& size,
                     const QColor& color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  const QString path = folder + QLatin1Char('/') + name;
  return image.save(path, "PNG") ? path : QString();
}

// A blue box over the whole picture is switched on from t = 1, which at 24 frames a second is
// frame 24.
QString clipRedThenBlue() {
  return testsupport::ffmpegFixture(
      QStringLiteral("loomreel-red-then-blue.mp4"),
      {"-f", "lavfi", "-i", "color=c=red:size=160x120:rate=24:duration=2", "-vf",
       "drawbox=c=blue:t=fill:enable='gte(t,1)'", "-c:v", "libx264", "-preset", "ultrafast",
       "-pix_fmt", "yuv420p"});
}

// Longer than the 15 s at which the merged music is expected to end, so that the cut can be seen.
QString musicTone20s() {
  return testsupport::ffmpegFixture(
      QStringLiteral("loomreel-tone-20s.m4a"),
      {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=20", "-c:a", "aac",
       "-b:a", "96k"});
}

}  // namespace loomreeltest
