/*
 * Fills an OVMediaFileInfo from a media file or from bytes in memory by driving libavformat under
 * a deadline. ProbeMediaFile first turns away paths that cannot be media, and ProbeMediaData wraps
 * its bytes in a MemoryInput; both then go through probeInto, which opens the input, reads the
 * stream parameters, lets fillInfo copy them and marks the info valid only when a usable stream
 * exists. ProbeStreamBitRateFromPackets is a separate path that reads a whole file and keeps its
 * answers in a table behind a mutex. Both paths stop through interruptCallback, whose
 * InterruptState lives on the stack of the probing call.
 */
#include "MediaProbe.h"

#include "CodecFourCC.h"
#include "IM_Logger.h"
#include "PathProblem.h"
#include "ProbeLanguage.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/log.h>
}

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include <sys/stat.h>

namespace {

// How much of a file the probe may read to learn its streams. Small files
// end earlier; ordinary files show every stream within these limits.
constexpr int64_t kProbeSize = 10 * 1000 * 1000;
// Counted in AV_TIME_BASE units (microseconds), so this is 10 seconds of stream time, not of
// waiting. The waiting is bounded separately by the deadline in InterruptState.
constexpr int64_t kAnalyzeDuration = 10 * int64_t(AV_TIME_BASE);
constexpr int kIOBufferSize = 32 * 1024;

// These texts go to the user as they stand, so each ends with a full stop. Sentences that come
// from the path helpers get theirs appended where they are used.
const QString kErrNotExist = QStringLiteral("The file does not exist.");
const QString kErrFolder = QStringLiteral("The path is a folder, not a media file.");
const QString kErrNotRegular = QStringLiteral("The path is not a regular file.");
const QString kErrEmpty = QStringLiteral("The file is empty.");
const QString kErrUnreadable = QStringLiteral("The file cannot be read.");
const QString kErrNotMedia = QStringLiteral("The file is not a media file or is damaged.");
const QString kErrNoStreams = QStringLiteral("The file holds no video or audio.");
const QString kErrTimeout = QStringLiteral("Reading the file took too long; it may be damaged or on a slow device.");
const QString kErrCancelled = QStringLiteral("Reading the file was cancelled.");

// ---- FFmpeg messages ---------------------------------------------------

constexpr int kLogLinesPerMinute = 100;

// FFmpeg may call this from several threads at once, so the window and the line count are static
// and change only under the mutex. The text is formatted and logged after the lock is released, so
// a slow logger does not hold up other threads.
void ffmpegLogCallback(void* avcl, int level, const char* fmt, va_list args) {
  // A custom callback receives messages of every level, because the filtering is done by FFmpeg's
  // default callback, which this one replaces. Larger numbers mean less important messages.
  if (level > av_log_get_level()) return;
  static QMutex mutex;
  static QElapsedTimer window;
  static int lines = 0;
  {
    QMutexLocker lock(&mutex);
    if (!window.isValid() || window.elapsed() > 60000) {
      window.start();
      lines = 0;
    }
    if (++lines > kLogLinesPerMinute) return;
  }
  // FFmpeg keeps here whether the last piece of text ended its line, and so whether the next one
  // needs a prefix. One value per thread keeps parallel probes from disturbing each other's lines.
  thread_local int printPrefix = 1;
  char line[1024];
  av_log_format_line2(avcl, level, fmt, args, line, sizeof line, &printPrefix);
  QString text = QString::fromUtf8(line).trimmed();
  if (!text.isEmpty()) IM_Logger::share().debug(QStringLiteral("FFmpeg: ") + text);
}

// ---- reading with a deadline -------------------------------------------

struct InterruptState {
  // The callback sets the flags and nothing clears them, so after a failed call they still tell a
  // cancel or a timeout from a damaged file.
  QDeadlineTimer deadline;
  const std::atomic_bool* cancel = nullptr;
  bool timedOut = false;
  bool cancelled = false;
};

// FFmpeg calls this during blocking work and gives up when it returns non-zero. The cancel flag is
// tested before the deadline, so a probe that is both cancelled and late reports the cancel.
// Relaxed order is enough because the flag publishes no other data.
int interruptCallback(void* opaque) {
  auto* s = static_cast<InterruptState*>(opaque);
  if (s->cancel && s->cancel->load(std::memory_order_relaxed)) {
    s->cancelled = true;
    return 1;
  }
  if (s->deadline.hasExpired()) {
    s->timedOut = true;
    return 1;
  }
  return 0;
}

// A read cursor over bytes it does not own; they must outlive the I/O context that uses it.
// memoryRead and memorySeek keep pos between 0 and size.
struct MemoryInput {
  const uint8_t* data = nullptr;
  int64_t size = 0;
  int64_t pos = 0;
};

// Copies what is left, up to bufSize. With size 100, pos 90 and bufSize 32 it copies 10 bytes and
// moves pos to 100; the next call answers AVERROR_EOF. The end must be that code, since FFmpeg
// does not take a plain 0 as the end of the data.
int memoryRead(void* opaque, uint8_t* buf, int bufSize) {
  auto* m = static_cast<MemoryInput*>(opaque);
  if (bufSize <= 0) return 0;
  const int64_t left = m->size - m->pos;
  if (left <= 0) return AVERROR_EOF;
  const int n = int(std::min<int64_t>(left, bufSize));
  std::memcpy(buf, m->data + m->pos, size_t(n));
  m->pos += n;
  return n;
}

// Moves the cursor and returns the new position, or an error that leaves pos untouched. With size
// 100, SEEK_END and offset -10 the target is 90. A target equal to size is allowed, and the next
// read then reports the end.
int64_t memorySeek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<MemoryInput*>(opaque);
  // AVSEEK_SIZE is a question about the length, not a move, so it is answered before whence is
  // read as an origin.
  if (whence & AVSEEK_SIZE) return m->size;
  // AVSEEK_FORCE is an extra bit on top of the origin; left in place, it would send a valid
  // request to the default case.
  whence &= ~AVSEEK_FORCE;
  int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = m->pos; break;
    case SEEK_END: base = m->size; break;
    default: return AVERROR(EINVAL);
  }
  if ((offset > 0 && base > std::numeric_limits<int64_t>::max() - offset) ||
      (offset < 0 && base < std::numeric_limits<int64_t>::min() - offset))
    return AVERROR(EINVAL);
  const int64_t target = base + offset;
  if (target < 0 || target > m->size) return AVERROR(EINVAL);
  m->pos = target;
  return target;
}

// Owns the format context and, for memory input, its I/O context.
class FormatInput {
 public:
  FormatInput() = default;
  FormatInput(const FormatInput&) = delete;
  FormatInput& operator=(const FormatInput&) = delete;
  // The format context goes first because closing it may still use the I/O context. With custom
  // I/O, avformat_close_input leaves pb to its owner, so it is freed here. The buffer is taken
  // from io->buffer, not from the pointer first allocated, because libavformat may have replaced
  // it.
  ~FormatInput() {
    if (ctx) avformat_close_input(&ctx);
    if (io) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
  AVFormatContext* ctx = nullptr;
  AVIOContext* io = nullptr;
};

// ---- filling the info --------------------------------------------------

QString dictValue(const AVDictionary* dict, const char* key) {
  // Without flags the lookup ignores case and matches the whole key. A missing entry gives a null
  // string.
  const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
  return e && e->value ? QString::fromUtf8(e->value) : QString();
}

// Lower-cases the keys so that callers can look them up in one spelling. When two keys differ only
// in case, such as "TITLE" and "title", the first one in the dictionary is kept.
QVariantMap dictToMap(const AVDictionary* dict) {
  QVariantMap map;
  const AVDictionaryEntry* e = nullptr;
  // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
  // back moves on to the next.
  while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
    if (!e->key) continue;
    const QString key = QString::fromUtf8(e->key).toLower();
    if (key.isEmpty() || map.contains(key)) continue;
    map.insert(key, QString::fromUtf8(e->value ? e->value : ""));
  }
  return map;
}

QDateTime parseCreationTime(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return {};
  QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!dt.isValid()) dt = QDateTime::fromString(t, Qt::ISODate);
  if (!dt.isValid()) {
    dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // This form carries no zone and fromString takes it as local time. setTimeZone keeps the clock
    // reading and declares it to be UTC.
    if (dt.isValid()) dt.setTimeZone(QTimeZone::utc());
  }
  // Containers write zero dates (1904 or 1970) for "unknown".
  if (!dt.isValid() || dt.date().year() <= 1904 || dt.toSecsSinceEpoch() == 0) return {};
  return dt;
}

// Converting a double outside the int32_t range is undefined, so the range is tested first: 3e9
// becomes 2147483647, and NaN, infinity, zero and negative values become 0, which stands for an
// unknown rate here.
int32_t clampToInt32(double v) {
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(v);
}

// Turns a timestamp into seconds: 180000 ticks at a time base of 1/90000 give 2. An unset
// timestamp gives 0.
double secondsOf(int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE || tb.den == 0) return 0;
  const double s = double(ts) * av_q2d(tb);
  return std::isfinite(s) ? s : 0;
}

double rateOf(AVRational r) {
  if (r.num <= 0 || r.den <= 0) return 0;
  const double v = av_q2d(r);
  // Rates of 10000 and more are taken for a clock rather than a picture rate: 30000/1001 gives
  // about 29.97, but 90000/1 gives 0, and the caller then tries its next source.
  return std::isfinite(v) && v < 10000 ? v : 0;
}

// A stream's bit rate: the container's, else a "BPS" tag (Matroska muxers
// write one), else what uncompressed audio needs.
int32_t streamBitRate(const AVStream* st) {
  const AVCodecParameters* par = st->codecpar;
  if (par->bit_rate > 0) return clampToInt32(double(par->bit_rate));
  for (const char* key : {"BPS", "BPS-eng"}) {
    bool ok = false;
    const qint64 bps = dictValue(st->metadata, key).toLongLong(&ok);
    if (ok && bps > 0) return clampToInt32(double(bps));
  }
  if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    // This is 0 for codecs without a fixed sample size, so compressed audio falls through to 0.
    // PCM with 16 bits, 48000 Hz and 2 channels gives 1536000 bits per second.
    const int bits = av_get_bits_per_sample(par->codec_id);
    if (bits > 0 && par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
      return clampToInt32(double(bits) * par->sample_rate * par->ch_layout.nb_channels);
  }
  return 0;
}

void describeStream(IM_StreamInfo& info, const AVStream* st, int index) {
  const AVCodecParameters* par = st->codecpar;
  // The ID is the index in libavformat's stream list, the same number that
  // ProbeStreamBitRateFromPackets expects.
  info.setID(index);
  info.setBitRate(streamBitRate(st));
  info.setFourCC(StreamFourCC(par->codec_id, par->codec_tag));
  info.setCodecName(QString::fromLatin1(avcodec_get_name(par->codec_id)));
  const QString language = ProbeNormalizedLanguageCode(dictValue(st->metadata, "language"));
  info.setLanguageCode(language);
  info.setLanguageDesc(ProbeLanguageName(language));
  info.setStreamName(dictValue(st->metadata, "title").trimmed());
  const QString codec = CodecDisplayName(par->codec_id);
  // Read back from the info, so setLanguageDesc has to come first. The description is "language
  // (codec)", or just the one of the two that is known.
  const QString languageName = info.languageDesc();
  if (languageName.isEmpty()) info.setStreamDescription(codec);
  else if (codec.isEmpty()) info.setStreamDescription(languageName);
  else info.setStreamDescription(QStringLiteral("%1 (%2)").arg(languageName, codec));
  info.setDefault(st->disposition & AV_DISPOSITION_DEFAULT);
}

// Copies everything into the info but does not judge it: probeInto decides afterwards whether the
// file is valid. All streams go into a single ProgramInfo, even when the container lists several
// programs; only the ID comes from the first of them.
void fillInfo(OVMediaFileInfo& info, const AVFormatContext* ctx, qint64 fileSize) {
  info.setFormatName(QString::fromLatin1(ctx->iformat->name));
  info.setFormatLongName(QString::fromUtf8(ctx->iformat->long_name ? ctx->iformat->long_name : ""));
  info.setFileSize(fileSize);

  double duration = 0;
  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) duration = double(ctx->duration) / AV_TIME_BASE;
  // When the container gives no length, the longest stream stands for the whole.
  if (duration <= 0)
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
      duration = std::max(duration, secondsOf(ctx->streams[i]->duration, ctx->streams[i]->time_base));
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  info.setDuration(duration);

  qint64 bitrate = ctx->bit_rate > 0 ? ctx->bit_rate : 0;
  // The file's average, container overhead included: 4500000 bytes over 30 seconds give 1200000
  // bits per second.
  if (bitrate <= 0 && duration > 0 && fileSize > 0) bitrate = qint64(double(fileSize) * 8.0 / duration);
  info.setBitrate(bitrate);

  QVariantMap metadata = dictToMap(ctx->metadata);
  info.setCreationTime(parseCreationTime(dictValue(ctx->metadata, "creation_time")));

  auto program = std::make_shared<ProgramInfo>();
  program->setID(ctx->nb_programs > 0 && ctx->programs[0] ? ctx->programs[0]->id : 0);
  program->setMediaLength(duration);
  program->setBitrate(clampToInt32(double(bitrate)));
  program->setStartTime(ctx->start_time != AV_NOPTS_VALUE ? double(ctx->start_time) / AV_TIME_BASE : 0);

  bool coverArt = false;
  int64_t audioBits = 0;
  std::shared_ptr<IM_VideoStreamInfo> onlyVideoWithoutRate;
  int videoCount = 0;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* par = st->codecpar;
    switch (par->codec_type) {
      case AVMEDIA_TYPE_VIDEO: {
        // An attached picture is a still image, such as an album cover, that libavformat presents
        // as a video stream. It only sets the cover_art tag, so an audio file with a cover does
        // not appear to have video.
        if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
          coverArt = true;
          break;
        }
        auto v = std::make_shared<IM_VideoStreamInfo>();
        describeStream(*v, st, int(i));
        VideoSrcInfo src;
        src.width = std::max(0, par->width);
        src.height = std::max(0, par->height);
        src.frameRate = rateOf(st->avg_frame_rate);
        // The average rate is preferred; r_frame_rate, libavformat's guess at the base rate, steps
        // in when there is none.
        if (src.frameRate <= 0) src.frameRate = rateOf(st->r_frame_rate);
        v->setVideoSrcInfo(src);
        v->setRotation(ProbeStreamRotation(st));
        v->setColourTag(par->color_space == AVCOL_SPC_UNSPECIFIED ? IM_VideoStreamInfo::ColourTag::Untagged
                                                                  : IM_VideoStreamInfo::ColourTag::Tagged);
        ++videoCount;
        // Holds the last video stream without a rate. Combined with videoCount == 1 below, that
        // can only be the sole video stream.
        if (v->bitRate() == 0) onlyVideoWithoutRate = v;
        program->videoStreamInfos().append(v);
        break;
      }
      case AVMEDIA_TYPE_AUDIO: {
        auto a = std::make_shared<IM_AudioStreamInfo>();
        describeStream(*a, st, int(i));
        AudioStreamFacts facts;
        facts.sampleRate = std::max(0, par->sample_rate);
        facts.channels = std::max(0, par->ch_layout.nb_channels);
        a->setAudioInfo(facts);
        audioBits += a->bitRate();
        program->audioStreamInfos().append(a);
        break;
      }
      case AVMEDIA_TYPE_SUBTITLE: {
        auto s = std::make_shared<IM_SubPicStreamInfo>();
        describeStream(*s, st, int(i));
        const AVCodecDescriptor* d = avcodec_descriptor_get(par->codec_id);
        // An unknown codec has no descriptor and counts as not text-based.
        s->setTextBased(d && (d->props & AV_CODEC_PROP_TEXT_SUB));
        program->subPicStreamInfos().append(s);
        break;
      }
      default: break;
    }
  }
  // One video stream without a rate of its own gets what the audio leaves
  // of the whole.
  if (videoCount == 1 && onlyVideoWithoutRate && bitrate > audioBits) {
    // With 1200000 for the whole and 128000 of audio the video gets 1072000. An audio stream
    // without a known rate counts as 0, so the result is marked as estimated.
    onlyVideoWithoutRate->setBitRate(clampToInt32(double(bitrate - audioBits)));
    onlyVideoWithoutRate->setBitRateEstimated(true);
  }

  if (coverArt) metadata.insert(QStringLiteral("cover_art"), true);
  info.setMetadata(metadata);
  info.programInfos().append(program);
}

// Asks for a real video stream with a picture size or an audio stream with a sample rate and
// channels. A cover picture or subtitles alone are not enough.
bool hasUsableStream(const AVFormatContext* ctx) {
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const AVCodecParameters* par = st->codecpar;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        par->width > 0 && par->height > 0)
      return true;
    if (par->codec_type == AVMEDIA_TYPE_AUDIO && par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
      return true;
  }
  return false;
}

// The flags come before the error code, because an interrupted call also returns an error that
// would otherwise read as a damaged file.
QString openErrorText(int err, const InterruptState& state) {
  if (state.cancelled) return kErrCancelled;
  if (state.timedOut) return kErrTimeout;
  if (err == AVERROR(EISDIR)) return kErrFolder;
  // The file changed between the checks and the opening: name the cause.
  for (const int e : {ENOENT, EACCES, EPERM, ELOOP, ENOTDIR, ENAMETOOLONG, EIO})
    if (err == AVERROR(e)) return PathErrorSentence(e, QStringLiteral("file"), true) + QLatin1Char('.');
  return kErrNotMedia;
}

// Opens and reads the streams; the info is filled, or made invalid with a reason.
void probeInto(OVMediaFileInfo& info, const QByteArray& url, MemoryInput* memory, qint64 size,
               const ProbeOptions& options) {
  ProbeInstallFFmpegLogging();
  InterruptState state;
  // The lower bound matters: QDeadlineTimer takes -1 as "never expires", which would leave the
  // probe without a limit. Zero and negative values become 1 ms.
  state.deadline = QDeadlineTimer(std::max(1, options.timeoutMs));
  state.cancel = options.cancel;

  // Declared after state so that it is destroyed before it: the context holds a pointer to state
  // until it is closed.
  FormatInput input;
  input.ctx = avformat_alloc_context();
  if (!input.ctx) {
    info.setErrorString(kErrUnreadable);
    return;
  }
  // Set before the opening, so that the deadline and the cancel flag cover avformat_open_input as
  // well.
  input.ctx->interrupt_callback.callback = interruptCallback;
  input.ctx->interrupt_callback.opaque = &state;
  input.ctx->probesize = kProbeSize;
  input.ctx->max_analyze_duration = kAnalyzeDuration;

  AVDictionary* opts = nullptr;
  if (memory) {
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
    if (buffer) input.io = avio_alloc_context(buffer, kIOBufferSize, 0, memory, memoryRead, nullptr, memorySeek);
    if (!input.io) {
      // Without an I/O context nobody else owns the buffer. When the buffer itself could not be
      // allocated, av_free gets null and does nothing.
      av_free(buffer);
      info.setErrorString(kErrUnreadable);
      return;
    }
    input.ctx->pb = input.io;
    input.ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Bytes from memory never make the demuxers open other files.
    av_dict_set(&opts, "protocol_whitelist", "data", 0);
  } else {
    // With only the file protocol allowed, a file that refers to network addresses does not make
    // the demuxers open them.
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
  }

  int err = avformat_open_input(&input.ctx, url.constData(), nullptr, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    // The context is freed on failure; the I/O context stays ours.
    input.ctx = nullptr;
    info.setErrorString(openErrorText(err, state));
    return;
  }
  err = avformat_find_stream_info(input.ctx, nullptr);
  // The flags are tested next to err, so a probe that was interrupted without an error code is not
  // taken for a complete one.
  if (err < 0 || state.cancelled || state.timedOut) {
    info.setErrorString(openErrorText(err, state));
    return;
  }
  // Filled before the check for streams, so an info that turns out invalid still carries its
  // format, tags and size.
  fillInfo(info, input.ctx, size);
  if (!hasUsableStream(input.ctx)) {
    info.setErrorString(input.ctx->nb_streams == 0 ? kErrNotMedia : kErrNoStreams);
    return;
  }
  info.setValid(true);
  info.setErrorString(QString());
}

}  // namespace

void ProbeInstallFFmpegLogging() {
  static std::once_flag once;
  std::call_once(once, [] {
    // INFO is FFmpeg's default level; any other value is taken as chosen by the program and left
    // alone.
    if (av_log_get_level() == AV_LOG_INFO) av_log_set_level(AV_LOG_ERROR);
    av_log_set_callback(ffmpegLogCallback);
  });
}

OVMediaFileInfoPtr ProbeMediaFile(const QString& path, const ProbeOptions& options) {
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(path);
  if (path.isEmpty()) {
    info->setErrorString(kErrNotExist);
    return info;
  }
  // The errno of stat() names the cause: a link loop is not a missing file.
  struct stat st {};
  if (const QString problem = PathReachProblem(path, QStringLiteral("file"), &st); !problem.isEmpty()) {
    info->setErrorString(problem + QLatin1Char('.'));
    return info;
  }
  const QFileInfo fi(path);
  if (S_ISDIR(st.st_mode)) {
    info->setErrorString(kErrFolder);
    return info;
  }
  // Pipes and devices could block the reader for good.
  if (!S_ISREG(st.st_mode)) {
    info->setErrorString(kErrNotRegular);
    return info;
  }
  // Set before the remaining checks, so a file that cannot be read still reports its size.
  info->setFileSize(qint64(st.st_size));
  if (st.st_size == 0) {
    info->setErrorString(kErrEmpty);
    return info;
  }
  if (const QString problem = PathReadProblem(path, QStringLiteral("file")); !problem.isEmpty()) {
    info->setErrorString(problem + QLatin1Char('.'));
    return info;
  }
  // "file:" keeps names with a colon from reading as other protocols.
  const QByteArray url = "file:" + QFile::encodeName(fi.absoluteFilePath());
  probeInto(*info, url, nullptr, qint64(st.st_size), options);
  // Runs after a failed probe too. The container's own date wins, then the file's birth time, then
  // its last change where the file system records no birth.
  if (!info->creationTime().isValid()) {
    const QDateTime birth = fi.birthTime();
    info->setCreationTime(birth.isValid() ? birth : fi.lastModified());
  }
  return info;
}

namespace {

// Size and time of change identify the state of the file that was counted; if either differs, the
// entry no longer answers. A rate of 0 records a failed count.
struct CountedRate {
  qint64 size = 0;
  qint64 changed = 0;  // nanoseconds
  int32_t rate = 0;
};

// Guards countedRates, which is keyed by absolute path and stream index. A new count for a changed
// file overwrites the old entry.
QMutex countedRatesLock;
QHash<QPair<QString, int>, CountedRate> countedRates;

// Adds up the stream's packet sizes and divides by the time they cover: 480000 bytes from tick 0
// to 30000 at a time base of 1/1000 are 30 seconds, so 128000 bits per second. Each failure gives
// 0, and FormatInput closes the file on every way out.
int32_t countStreamPackets(const QByteArray& url, int streamIndex, int timeoutMs) {
  InterruptState state;
  state.deadline = QDeadlineTimer(std::max(1, timeoutMs));
  FormatInput input;
  input.ctx = avformat_alloc_context();
  if (!input.ctx) return 0;
  input.ctx->interrupt_callback.callback = interruptCallback;
  input.ctx->interrupt_callback.opaque = &state;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "protocol_whitelist", "file", 0);
  const int err = avformat_open_input(&input.ctx, url.constData(), nullptr, &opts);
  av_dict_free(&opts);
  if (err < 0) {
    input.ctx = nullptr;
    return 0;
  }
  if (streamIndex < 0 || unsigned(streamIndex) >= input.ctx->nb_streams) return 0;
  // Lets the demuxer skip the other streams. The loop below still checks the index and does not
  // rely on it.
  for (unsigned i = 0; i < input.ctx->nb_streams; ++i)
    if (int(i) != streamIndex) input.ctx->streams[i]->discard = AVDISCARD_ALL;
  const AVStream* st = input.ctx->streams[streamIndex];
  AVPacket* pkt = av_packet_alloc();
  if (!pkt) return 0;
  int64_t bytes = 0;
  int64_t first = AV_NOPTS_VALUE;
  int64_t last = AV_NOPTS_VALUE;
  int ret = 0;
  while ((ret = av_read_frame(input.ctx, pkt)) >= 0) {
    if (pkt->stream_index == streamIndex) {
      bytes += pkt->size;
      const int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
      if (ts != AV_NOPTS_VALUE) {
        // Packets come in decoding order, so their presentation times may go back and forth. The
        // lowest start and the highest end are kept instead of those of the first and last packet.
        if (first == AV_NOPTS_VALUE || ts < first) first = ts;
        const int64_t end = ts + std::max<int64_t>(0, pkt->duration);
        if (last == AV_NOPTS_VALUE || end > last) last = end;
      }
    }
    // av_read_frame hands over a new reference on each round, so the old one has to be released
    // first.
    av_packet_unref(pkt);
  }
  av_packet_free(&pkt);
  // Only a reading that reached the end counts: a part is no average.
  if (ret != AVERROR_EOF || state.timedOut || first == AV_NOPTS_VALUE || last <= first) return 0;
  const double seconds = double(last - first) * av_q2d(st->time_base);
  // Written as a negation so that NaN is turned away too.
  if (!(seconds > 0)) return 0;
  return clampToInt32(double(bytes) * 8.0 / seconds);
}

}  // namespace

int32_t ProbeStreamBitRateFromPackets(const QString& path, int streamIndex, int timeoutMs) {
  if (path.isEmpty() || streamIndex < 0) return 0;
  // The absolute path makes a relative and a full spelling of the same file share one remembered
  // entry.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QByteArray name = QFile::encodeName(absolute);
  struct stat st {};
  // Only a regular file: a pipe or a device could block the reading.
  if (::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return 0;
  // Full nanoseconds, so that two changes within one second can be told apart where the file
  // system records them.
  const qint64 changed = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  const QPair<QString, int> key(absolute, streamIndex);
  {
    QMutexLocker lock(&countedRatesLock);
    const auto it = countedRates.constFind(key);
    if (it != countedRates.constEnd() && it->size == qint64(st.st_size) && it->changed == changed) return it->rate;
  }
  if (timeoutMs <= 0) return 0;
  ProbeInstallFFmpegLogging();
  // "file:" keeps names with a colon from reading as other protocols.
  const int32_t rate = countStreamPackets("file:" + name, streamIndex, timeoutMs);
  // The lock is not held during the count, so other files can be looked up meanwhile. Two callers
  // may count the same stream at once; the later result replaces the earlier.
  QMutexLocker lock(&countedRatesLock);
  countedRates.insert(key, {qint64(st.st_size), changed, rate});
  return rate;
}

OVMediaFileInfoPtr ProbeMediaData(const QByteArray& data, const QString& nameHint, const ProbeOptions& options) {
  auto info = std::make_shared<OVMediaFileInfo>();
  info->setFilePath(nameHint);
  info->setFileSize(data.size());
  if (data.isEmpty()) {
    info->setErrorString(kErrEmpty);
    return info;
  }
  // Points into data without copying. That holds because probeInto finishes with the bytes before
  // it returns.
  MemoryInput memory;
  memory.data = reinterpret_cast<const uint8_t*>(data.constData());
  memory.size = data.size();
  // Only a name for guessing the format by its extension. The bytes come through the I/O context,
  // so nothing is opened under it.
  QByteArray url = QFile::encodeName(QFileInfo(nameHint).fileName());
  if (url.isEmpty()) url = "memory";
  probeInto(*info, url, &memory, data.size(), options);
  return info;
}

int ProbeStreamRotation(const AVStream* st) {
  if (!st) return 0;
  const uint8_t* sd = nullptr;
  size_t size = 0;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
  // Since FFmpeg 6.1 the stream's side data lives in its parameters.
  if (const AVPacketSideData* entry =
          av_packet_side_data_get(st->codecpar->coded_side_data, st->codecpar->nb_coded_side_data,
                                  AV_PKT_DATA_DISPLAYMATRIX)) {
    sd = entry->data;
    size = entry->size;
  }
#else
  sd = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
#endif
  // The matrix is nine 32-bit numbers, 36 bytes; anything shorter is ignored. It is copied out
  // because the side data is a plain byte array without promised alignment.
  if (!sd || size < 9 * sizeof(int32_t)) return 0;
  int32_t matrix[9];
  std::memcpy(matrix, sd, sizeof matrix);
  const double ccw = av_display_rotation_get(matrix);
  // A matrix without a usable scale gives NaN, which must not reach lround.
  if (!std::isfinite(ccw)) return 0;
  // FFmpeg measures counterclockwise, hence the sign. An angle of -90 gives 90; an angle of 90
  // gives -90, which the next line turns into 270.
  int cw = int(std::lround(-ccw)) % 360;
  if (cw < 0) cw += 360;
  return cw;
}
