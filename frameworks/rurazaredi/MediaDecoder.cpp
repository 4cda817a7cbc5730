/*
 * Turns a media file or DVD title into scaled pictures at given times, or into a stream of peak
 * sound levels. Opening sets up a demuxer context; choosing a video or audio stream then adds a
 * codec context, and the decoding calls loop between reading packets, feeding the codec and taking
 * frames out. Both kinds of decoding share that one demuxer, its read position, the packet and the
 * scratch frame, so reading for one moves the position for the other. Each operation sets a fresh
 * deadline, which the input callbacks and decode loops check along with the cancel flag. Failures
 * leave a message and return false or a null image.
 */
#include "MediaDecoder.h"

#include "DVDFunctions.h"
#include "DVDTitleStream.h"
#include "IM_Logger.h"
#include "MediaProbe.h"

#include <QFile>
#include <QFileInfo>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

// Counts pictures that toImage has converted, not frames that came out of a codec; frames decoded
// on the way to a time are not included. It is atomic because decoders on different threads all
// add to it.
std::atomic<quint64> g_framesMade{0};

// Packets read in one operation before the input counts as damaged.
constexpr int kMaxPacketsPerPicture = 60000;
constexpr int kInputBufferSize = 64 * 1024;

QString avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;

}  // namespace

// A codec context and its stream index belong together: vctx is set only while vindex is valid,
// and likewise actx and aindex once opening has succeeded. The indices point into fmt->streams, so
// both codecs are closed before fmt goes away.
struct MediaDecoder::Impl {
  const std::atomic<bool>* cancel = nullptr;
  int timeLimitMs = 15000;
  int threads = 1;
  bool fastSeek = false;
  // Until the first arm() there is no limit, so stopRequested() then depends on the cancel flag
  // alone.
  Clock::time_point deadline = Clock::time_point::max();

  QString path;
  AVFormatContext* fmt = nullptr;
  DVDTitleFormatContextPtr titleFmt;  // owns fmt for a DVD title
  // A plain file is opened here and read through our own input context, so
  // that nothing but the regular file checked is ever read.
  int fd = -1;
  AVIOContext* input = nullptr;
  QString error;

  // Video.
  int vindex = -1;
  AVCodecContext* vctx = nullptr;
  SwsContext* sws = nullptr;
  int rotation = 0;                 // clockwise degrees: 0, 90, 180, 270
  FramePtr held{av_frame_alloc()};  // the last frame taken from the decoder
  double heldTime = -1;
  // Set to -1 when the next picture must start with a seek: after opening, after a failure and
  // once the decoder has been drained.
  double lastTime = -1;             // time of the last picture handed out
  bool videoDrained = false;        // the decoder answered its end
  bool demuxEnded = false;
  bool readAny = false;             // packets were read since open/seek

  // Audio.
  int aindex = -1;
  AVCodecContext* actx = nullptr;
  SwrContext* swr = nullptr;
  int outRate = 0;
  int swrInRate = 0;
  int swrInFormat = -1;
  AVChannelLayout swrInLayout{};

  AVPacket* pkt = av_packet_alloc();
  FramePtr frame{av_frame_alloc()};

  ~Impl() {
    closeAll();
    av_packet_free(&pkt);
  }

  void arm() { deadline = Clock::now() + std::chrono::milliseconds(timeLimitMs); }
  // Relaxed order is enough because the flag carries only the request to stop and no other data is
  // read on the strength of it.
  bool stopRequested() const {
    return (cancel && cancel->load(std::memory_order_relaxed)) || Clock::now() > deadline;
  }
  static int interruptCallback(void* opaque) {
    return static_cast<Impl*>(opaque)->stopRequested() ? 1 : 0;
  }

  // Supplies libavformat with bytes. The end must be reported as AVERROR_EOF, since a plain 0 is
  // not a valid answer for a read callback, and a read broken off by a signal is simply repeated.
  // The stop check comes before the read, so a cancelled operation ends at the next buffer refill.
  static int readInput(void* opaque, uint8_t* buf, int size) {
    auto* self = static_cast<Impl*>(opaque);
    if (self->stopRequested()) return AVERROR_EXIT;
    for (;;) {
      const ssize_t n = ::read(self->fd, buf, size_t(size));
      if (n > 0) return int(n);
      if (n == 0) return AVERROR_EOF;
      if (errno != EINTR) return AVERROR(errno);
    }
  }
  // Besides moving, libavformat uses this callback to ask for the size, which must not change the
  // read position; hence fstat instead of a seek to the end.
  static int64_t seekInput(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    if (whence & AVSEEK_SIZE) {
      struct stat st;
      return ::fstat(self->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a flag of libavformat that lseek does not know, so it is masked out to leave
    // a plain SEEK_SET, SEEK_CUR or SEEK_END.
    const off_t at = ::lseek(self->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
  }

  // Opens a plain file for reading without waiting (a FIFO or device would
  // block in open()) and checks that what was opened is a regular file.
  bool openInput(const QString& file) {
    const QByteArray name = QFile::encodeName(file);
    fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QStringLiteral("cannot open %1: %2").arg(file, avError(AVERROR(errno))));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      closeInput();
      return fail(QStringLiteral("cannot open %1: not a regular file").arg(file));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The buffer has to come from av_malloc because the I/O context may free or replace it. Until
    // avio_alloc_context succeeds it still belongs to this method, which is why the failure branch
    // frees it itself; av_free accepts null if the allocation was what failed.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kInputBufferSize));
    if (buffer) input = avio_alloc_context(buffer, kInputBufferSize, 0, this, &readInput, nullptr, &seekInput);
    if (!input) {
      av_free(buffer);
      closeInput();
      return fail(QStringLiteral("out of memory"));
    }
    return true;
  }
  void closeInput() {
    if (input) {
      // Frees the buffer the context holds now, which need not be the one openInput allocated, as
      // libavformat may have swapped it. avio_context_free does not free the buffer, so this has
      // to come first.
      av_freep(&input->buffer);
      avio_context_free(&input);
    }
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  void closeVideo() {
    avcodec_free_context(&vctx);
    sws_freeContext(sws);
    sws = nullptr;
    vindex = -1;
    av_frame_unref(held.get());
    heldTime = lastTime = -1;
    videoDrained = false;
  }
  void closeAudio() {
    avcodec_free_context(&actx);
    swr_free(&swr);
    av_channel_layout_uninit(&swrInLayout);
    aindex = -1;
    swrInRate = 0;
    swrInFormat = -1;
  }
  void closeAll() {
    closeVideo();
    closeAudio();
    // A DVD title's context is owned by titleFmt and fmt only borrows it, so the pointer is just
    // cleared. Passing it to avformat_close_input as well would free it twice.
    if (titleFmt) {
      titleFmt.reset();
      fmt = nullptr;
    } else {
      avformat_close_input(&fmt);
    }
    closeInput();  // a context of our own outlives the format's
    demuxEnded = false;
    readAny = false;
  }

  // Returns false so that callers can record the message and leave in one statement. frameAt also
  // reads the stored text: an empty error after a false result means an ordinary end of input.
  bool fail(const QString& message) {
    error = message;
    return false;
  }

  // Streams of the kind, covers excluded.
  bool usable(const AVStream* st, AVMediaType type) const {
    if (st->codecpar->codec_type != type) return false;
    if (type == AVMEDIA_TYPE_VIDEO && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) return false;
    return avcodec_find_decoder(st->codecpar->codec_id) != nullptr;
  }

  // An index match wins over a container id match. With video at index 0 carrying id 1 and audio
  // at index 1, asking for video 1 first tries index 1, finds audio there, and then finds index 0
  // by its id. An unknown or negative id falls through to libavformat's choice, and if that is a
  // cover or has no decoder, to the first usable stream. Returns -1 if there is none.
  int pickStream(AVMediaType type, int streamId) const {
    if (!fmt) return -1;
    if (streamId >= 0) {
      if (streamId < int(fmt->nb_streams) && usable(fmt->streams[streamId], type)) return streamId;
      for (unsigned i = 0; i < fmt->nb_streams; ++i)
        if (fmt->streams[i]->id == streamId && usable(fmt->streams[i], type)) return int(i);
    }
    const int best = av_find_best_stream(fmt, type, -1, -1, nullptr, 0);
    if (best >= 0 && usable(fmt->streams[best], type)) return best;
    for (unsigned i = 0; i < fmt->nb_streams; ++i)
      if (usable(fmt->streams[i], type)) return int(i);
    return -1;
  }

  // Returns an opened context that the caller owns, or null with nothing left allocated. The
  // options are set before avcodec_open2 because the codec reads them while opening; changing the
  // thread count or lowres afterwards would not take effect.
  AVCodecContext* openCodec(int index, int lowres, bool fast) {
    AVStream* st = fmt->streams[index];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0) {
      avcodec_free_context(&ctx);
      return nullptr;
    }
    // Tells the codec the unit of the packet time stamps, which it cannot know from the codec
    // parameters alone.
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = threads;
    if (lowres > 0) ctx->lowres = lowres;
    if (fast) ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    const int rc = avcodec_open2(ctx, codec, nullptr);
    if (rc < 0) {
      IM_Logger::share().error("MediaDecoder: cannot open the %s decoder: %s", codec->name,
                               qPrintable(avError(rc)));
      avcodec_free_context(&ctx);
      return nullptr;
    }
    return ctx;
  }

  // Start of the source's timeline (its earliest stream) in a stream's time base.
  int64_t streamStart(const AVStream* st) const {
    // The container's start is in microseconds and is converted to the stream's unit. Using one
    // origin for all streams keeps sound and pictures aligned: with a start of 1.4 s and a 1/90000
    // time base the origin is 126000, so a time stamp of 216000 becomes (216000 - 126000) / 90000
    // = 1.0 s in secondsOf.
    if (fmt->start_time != AV_NOPTS_VALUE) return av_rescale_q(fmt->start_time, AV_TIME_BASE_Q, st->time_base);
    if (st->start_time != AV_NOPTS_VALUE) return st->start_time;
    return 0;
  }

  double secondsOf(const AVStream* st, int64_t ts) const {
    return double(ts - streamStart(st)) * av_q2d(st->time_base);
  }

  double frameSeconds(const AVFrame* f) {
    const AVStream* st = fmt->streams[vindex];
    int64_t ts = f->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE) ts = f->pts;
    if (ts == AV_NOPTS_VALUE) {
      // No time stamp: one frame after the previous picture.
      const double step = frameStep();
      return heldTime >= 0 ? heldTime + step : 0;
    }
    return secondsOf(st, ts);
  }

  // Seconds per picture, and never zero or negative, so callers can divide by it. The average rate
  // is preferred to the nominal one; a missing rate, or one outside 1 to 1000 pictures per second,
  // counts as 25, giving 0.04 s.
  double frameStep() const {
    if (vindex < 0) return 0.04;
    const AVStream* st = fmt->streams[vindex];
    AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    const double fps = r.num > 0 && r.den > 0 ? av_q2d(r) : 25.0;
    return fps > 1 && fps < 1000 ? 1.0 / fps : 0.04;
  }

  // Moves the demuxer to a point from which the picture at `seconds` can be decoded, and drops
  // everything decoded before. frameAt then decodes forward from there until it reaches the time.
  bool seekVideo(double seconds) {
    AVStream* st = fmt->streams[vindex];
    const int64_t ts = streamStart(st) + int64_t(std::llround(seconds / av_q2d(st->time_base)));
    // The upper bound equals the target, so the demuxer is asked for a point at or before the
    // time. Landing later would put the wanted picture out of reach, because decoding only goes
    // forward.
    int rc = avformat_seek_file(fmt, vindex, INT64_MIN, ts, ts, 0);
    if (rc < 0) rc = av_seek_frame(fmt, vindex, ts, AVSEEK_FLAG_BACKWARD);
    // A source that cannot seek is still usable for its first picture, as long as no packet has
    // been taken from it. readAny is cleared only in closeAll, so this allowance does not come
    // back after a seek.
    if (rc < 0 && seconds <= 0 && fmt->pb && !readAny) rc = 0;  // already at the start
    if (rc < 0) {
      // Without seeking, a source can still be read from its start.
      if (fmt->pb && (fmt->pb->seekable & AVIO_SEEKABLE_NORMAL) &&
          av_seek_frame(fmt, vindex, 0, AVSEEK_FLAG_BYTE) >= 0) {
        rc = 0;
      } else {
        return fail(QStringLiteral("cannot seek: %1").arg(avError(rc)));
      }
    }
    // The codec still holds frames and references from the old position, and after draining it
    // accepts no more packets until it is flushed. The held frame and its time are dropped for the
    // same reason, as they belong to the old position.
    avcodec_flush_buffers(vctx);
    av_frame_unref(held.get());
    heldTime = lastTime = -1;
    videoDrained = false;
    demuxEnded = false;
    return true;
  }

  // Feeds the video decoder with the next packet of its stream. False at
  // the end (after the decoder was told) or on an interruption.
  bool feedVideo(int* packets) {
    while (true) {
      if (stopRequested()) return fail(QStringLiteral("interrupted"));
      // Returns false without setting an error, which is how frameAt tells the end of the input
      // from an interruption and knows it may hand out the last frame it saw.
      if (demuxEnded) return false;
      const int rc = av_read_frame(fmt, pkt);
      if (rc < 0) {
        if (rc == AVERROR_EXIT || stopRequested()) return fail(QStringLiteral("interrupted"));
        demuxEnded = true;
        // The null packet asks the codec to give out the frames it still holds back for
        // reordering. True is returned so that the caller goes on receiving them until the codec
        // reports its end.
        avcodec_send_packet(vctx, nullptr);  // drain
        return true;
      }
      readAny = true;
      // The count covers packets of all streams and runs over one whole frameAt call, not over one
      // feedVideo call, so a source with endless packets but no picture comes to an end.
      if (++*packets > kMaxPacketsPerPicture) {
        av_packet_unref(pkt);
        return fail(QStringLiteral("no picture found"));
      }
      if (pkt->stream_index != vindex) {
        av_packet_unref(pkt);
        continue;
      }
      const int sent = avcodec_send_packet(vctx, pkt);
      av_packet_unref(pkt);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
        IM_Logger::share().debug("MediaDecoder: packet refused: %s", qPrintable(avError(sent)));
      return true;
    }
  }

  // Works in two orientations. For a 1920x1080 frame turned by 90 degrees and a 100x100 box, the
  // shown shape is 1080x1920 and fits as 56x100; the frame is scaled to 100x56 and then rotated
  // into 56x100. Scaling first means that only the small picture has to be turned. Returns a null
  // image for unusable sizes or formats, or if scaling fails.
  QImage toImage(const AVFrame* f, const QSize& box) {
    if (f->width <= 0 || f->height <= 0 || f->format < 0) return {};
    const QSize shown = shownSize(f->width, f->height, f->sample_aspect_ratio);
    QSize out = fitSize(shown, box);
    if (out.isEmpty()) return {};
    const bool turned = rotation == 90 || rotation == 270;
    const QSize scaled = turned ? out.transposed() : out;
    // Area averaging keeps fine detail of large reductions; bilinear is
    // enough for small ones and faster.
    const bool bigReduction = f->width >= scaled.width() * 2 || f->height >= scaled.height() * 2;
    // The scaler is kept between calls and rebuilt only when the frame's size or format, the
    // output size or the filter changes. The call frees the old one in that case, so its result
    // must replace `sws`.
    sws = sws_getCachedContext(sws, f->width, f->height, AVPixelFormat(f->format), scaled.width(),
                               scaled.height(), AV_PIX_FMT_RGB32, bigReduction ? SWS_AREA : SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!sws) return {};
    QImage image(scaled, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // RGB32 is a packed format, so only the first plane is used, but swscale takes arrays of four.
    // The line length comes from QImage because its rows may be padded.
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int lines[4] = {int(image.bytesPerLine()), 0, 0, 0};
    if (sws_scale(sws, f->data, f->linesize, 0, f->height, dst, lines) <= 0) return {};
    if (rotation) image = image.transformed(QTransform().rotate(rotation));
    ++g_framesMade;
    return image;
  }

  QSize shownSize(int w, int h, AVRational frameSar) const {
    AVRational sar = frameSar;
    // The frame's own sample aspect wins, and the container's is used when the frame has none. If
    // neither is known, pixels count as square. Example: 720x576 with an aspect of 64:45 is shown
    // as 1024x576. Only the width is stretched, so no lines are lost.
    if (sar.num <= 0 || sar.den <= 0) sar = av_guess_sample_aspect_ratio(fmt, fmt->streams[vindex], nullptr);
    double width = w;
    if (sar.num > 0 && sar.den > 0) width = w * av_q2d(sar);
    // Lowres decoding gives a smaller frame with the same shape.
    QSize s(std::max(1, int(std::lround(width))), h);
    if (rotation == 90 || rotation == 270) s.transpose();
    return s;
  }

  // The display matrix's turn, to the nearest quarter.
  static int streamRotation(const AVStream* st) { return (ProbeStreamRotation(st) + 45) / 90 * 90 % 360; }
};

MediaDecoder::MediaDecoder() : d(std::make_unique<Impl>()) {}
MediaDecoder::~MediaDecoder() = default;

void MediaDecoder::setCancelFlag(const std::atomic<bool>* cancel) { d->cancel = cancel; }
void MediaDecoder::setTimeLimit(int ms) { d->timeLimitMs = std::max(1, ms); }
// Negative counts become 0, which leaves the number of threads to the codec. It is read when a
// codec is opened, so a later change does not affect a stream that is already open.
void MediaDecoder::setThreadCount(int count) { d->threads = std::max(0, count); }
void MediaDecoder::setFastSeek(bool fast) { d->fastSeek = fast; }

// Scans the demuxer's index without reading packets, so it sees only the entries listed so far.
// Entries without a time stamp are passed over, and of two equally near key frames the first
// listed stays.
double MediaDecoder::keyFrameNear(double seconds, double from, double to) const {
  if (d->vindex < 0) return -1;
  AVStream* st = d->fmt->streams[d->vindex];
  const int count = avformat_index_get_entries_count(st);
  double best = -1;
  for (int i = 0; i < count; ++i) {
    const AVIndexEntry* e = avformat_index_get_entry(st, i);
    if (!e || !(e->flags & AVINDEX_KEYFRAME) || e->timestamp == AV_NOPTS_VALUE) continue;
    const double t = d->secondsOf(st, e->timestamp);
    if (t < from || t > to) continue;
    if (best < 0 || std::fabs(t - seconds) < std::fabs(best - seconds)) best = t;
  }
  return best;
}
QString MediaDecoder::errorString() const { return d->error; }
quint64 MediaDecoder::totalFramesMade() { return g_framesMade.load(); }
bool MediaDecoder::isOpen() const { return d->fmt != nullptr; }
void MediaDecoder::close() { d->closeAll(); }

bool MediaDecoder::open(const QString& path) {
  d->closeAll();
  d->error.clear();
  d->path = path;
  d->arm();
  ProbeInstallFFmpegLogging();
  QString dvd;
  int title = 0;
  if (!QFileInfo::exists(path) && SplitDVDTitlePath(path, &dvd, &title)) {
    // The DVD reader takes only a folder, an image or a drive, and refuses
    // anything else before opening it.
    QString error;
    d->titleFmt = DVDTitleStream::openFormatContext(path, &error);
    if (!d->titleFmt) return d->fail(error.isEmpty() ? QStringLiteral("cannot open %1").arg(path) : error);
    d->fmt = d->titleFmt.get();
    // The callback gets the address of Impl, which stays the same for the decoder's life, so it
    // remains valid as long as the context does.
    d->fmt->interrupt_callback.callback = &Impl::interruptCallback;
    d->fmt->interrupt_callback.opaque = d.get();
    if (d->fmt->nb_streams == 0) {
      d->closeAll();
      return d->fail(QStringLiteral("no streams in %1").arg(path));
    }
    return true;
  }
  if (!d->openInput(path)) return false;
  AVFormatContext* fmt = avformat_alloc_context();
  if (!fmt) {
    d->closeInput();
    return d->fail(QStringLiteral("out of memory"));
  }
  // Set before the file is opened, as probing can already read a lot of data and must be stoppable
  // too.
  fmt->interrupt_callback.callback = &Impl::interruptCallback;
  fmt->interrupt_callback.opaque = d.get();
  fmt->pb = d->input;
  // The name still tells the format prober the file's extension.
  const QByteArray name = QFile::encodeName(path);
  int rc = avformat_open_input(&fmt, name.constData(), nullptr, nullptr);
  if (rc < 0) {  // fmt was freed, our input context was not
    d->closeInput();
    return d->fail(QStringLiteral("cannot open %1: %2").arg(path, avError(rc)));
  }
  // Stored only after success: a failed avformat_open_input has already freed the context, and a
  // pointer kept here would be freed again by closeAll.
  d->fmt = fmt;
  rc = avformat_find_stream_info(fmt, nullptr);
  if (rc < 0 && d->stopRequested()) {
    d->closeAll();
    return d->fail(QStringLiteral("interrupted"));
  }
  // find_stream_info failing is not fatal: the streams may still decode.
  if (fmt->nb_streams == 0) {
    d->closeAll();
    return d->fail(QStringLiteral("no streams in %1").arg(path));
  }
  return true;
}

bool MediaDecoder::hasVideo() const { return d->pickStream(AVMEDIA_TYPE_VIDEO, -1) >= 0; }
bool MediaDecoder::hasAudio() const { return d->pickStream(AVMEDIA_TYPE_AUDIO, -1) >= 0; }

double MediaDecoder::duration() const {
  if (!d->fmt) return 0;
  // The container's duration comes first. The stream durations are consulted only for streams
  // already opened, so without a container duration the answer is 0 until openVideo or openAudio
  // has succeeded.
  if (d->fmt->duration != AV_NOPTS_VALUE && d->fmt->duration > 0) return d->fmt->duration / double(AV_TIME_BASE);
  for (int idx : {d->vindex, d->aindex}) {
    if (idx < 0) continue;
    const AVStream* st = d->fmt->streams[idx];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return st->duration * av_q2d(st->time_base);
  }
  return 0;
}

// The inverse of frameStep, so an open stream with an unknown rate reports 25 and not 0.
double MediaDecoder::frameRate() const { return d->vindex >= 0 ? 1.0 / d->frameStep() : 0; }

QSize MediaDecoder::displaySize() const {
  if (d->vindex < 0) return {};
  const AVCodecParameters* par = d->fmt->streams[d->vindex]->codecpar;
  if (par->width <= 0 || par->height <= 0) return {};
  return d->shownSize(par->width, par->height, par->sample_aspect_ratio);
}

QSize MediaDecoder::fitSize(const QSize& source, const QSize& box) {
  if (source.isEmpty() || box.isEmpty()) return {};
  // The smaller ratio makes both sides fit: 1920x1080 into 160x160 gives 160/1920 and so 160x90.
  // The clamp keeps a very flat source visible, since 1000x1 into 100x100 would round to a height
  // of 0 and becomes 1 instead.
  const double scale = std::min(double(box.width()) / source.width(), double(box.height()) / source.height());
  const int w = std::clamp(int(std::lround(source.width() * scale)), 1, box.width());
  const int h = std::clamp(int(std::lround(source.height() * scale)), 1, box.height());
  return {w, h};
}

bool MediaDecoder::openVideo(int streamId, const QSize& pictureHint) {
  if (!d->fmt) return d->fail(QStringLiteral("not open"));
  d->closeVideo();
  const int index = d->pickStream(AVMEDIA_TYPE_VIDEO, streamId);
  if (index < 0) return d->fail(QStringLiteral("no video stream"));
  AVStream* st = d->fmt->streams[index];
  // Rounded to a quarter turn: 100 degrees gives 145 / 90 = 1, so 90, while 350 gives 395 / 90 =
  // 4, so 360 and then 0. It must be known before the reduction is chosen below, because the hint
  // describes the turned picture and the coded size does not.
  d->rotation = Impl::streamRotation(st);
  // Counts the halvings of the decoded size. For 1920x1080 and a hint of 320x180, 960x540 and
  // 480x270 are large enough but 240x135 is not, so the result is 2, or less if the codec's limit
  // is lower. A codec without this ability has a limit of 0 and decodes at full size.
  int lowres = 0;
  if (!pictureHint.isEmpty()) {
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    QSize need = pictureHint;
    if (d->rotation == 90 || d->rotation == 270) need.transpose();
    // Halve while the decoded picture stays at least as large as needed.
    while (codec && lowres < codec->max_lowres && (st->codecpar->width >> (lowres + 1)) >= need.width() &&
           (st->codecpar->height >> (lowres + 1)) >= need.height())
      ++lowres;
  }
  d->vctx = d->openCodec(index, lowres, !pictureHint.isEmpty());
  if (!d->vctx) return d->fail(QStringLiteral("cannot decode the video stream"));
  d->vindex = index;
  // Other streams are not needed for pictures.
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
    if (int(i) != index && int(i) != d->aindex) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  // An earlier openAudio, or an openVideo for another stream, may have set this one to be
  // discarded, in which case the demuxer would deliver no packets for it.
  st->discard = AVDISCARD_DEFAULT;
  return true;
}

bool MediaDecoder::openAudio(int streamId) {
  if (!d->fmt) return d->fail(QStringLiteral("not open"));
  d->closeAudio();
  const int index = d->pickStream(AVMEDIA_TYPE_AUDIO, streamId);
  if (index < 0) return d->fail(QStringLiteral("no audio stream"));
  d->actx = d->openCodec(index, 0, false);
  if (!d->actx) return d->fail(QStringLiteral("cannot decode the audio stream"));
  d->aindex = index;
  // Fixed for the whole run, so samples keep one rate even if the stream changes its own midway;
  // the converter made in decodeAudio then resamples.
  d->outRate = d->actx->sample_rate > 0 ? d->actx->sample_rate : 48000;
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
    if (int(i) != index && int(i) != d->vindex) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  d->fmt->streams[index]->discard = AVDISCARD_DEFAULT;
  return true;
}

int MediaDecoder::audioSampleRate() const { return d->outRate; }

// Decodes forward until a frame reaches the wanted time, allowing half a picture's length.
// `previous` keeps the last frame before the time and `held` a frame already decoded beyond the
// chosen one. At 25 per second, a request for 1.03 s passes 1.00, because 1.02 is still too early,
// and takes 1.04.
QImage MediaDecoder::frameAt(double seconds, const QSize& box, double* frameSeconds) {
  if (!d->vctx) {
    d->fail(QStringLiteral("no video stream open"));
    return {};
  }
  d->arm();
  d->error.clear();
  seconds = std::max(0.0, std::isfinite(seconds) ? seconds : 0.0);
  const double half = d->frameStep() / 2;

  // Going on from the last picture is cheaper than seeking when the time is
  // a little later (pictures along a timeline are asked for in order).
  const bool goOn = d->lastTime >= 0 && seconds > d->lastTime && seconds - d->lastTime < 2.5;
  if (!goOn && !d->seekVideo(seconds)) return {};

  AVFrame* chosen = nullptr;
  double chosenTime = 0;
  FramePtr previous(av_frame_alloc());
  double previousTime = -1;
  int packets = 0;

  // A frame left from the last call comes first.
  if (goOn && d->heldTime >= 0) {
    // Moves the reference without copying the picture. The held frame counts as one just decoded:
    // if 2.0 s was held and 1.6 s is wanted, it is chosen at once and no packet is read.
    av_frame_move_ref(previous.get(), d->held.get());
    previousTime = d->heldTime;
    d->heldTime = -1;
    if (previousTime + half >= seconds) {
      chosen = previous.get();
      chosenTime = previousTime;
    }
  }

  // Far from the time, frames nothing refers to are skipped and the rest is
  // decoded roughly; near it, everything is decoded again.
  bool skipping = false;
  auto setSkipping = [&](bool on) {
    if (on == skipping) return;
    skipping = on;
    d->vctx->skip_frame = on ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
    d->vctx->skip_loop_filter = on ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
  };

  while (!chosen) {
    const int rc = avcodec_receive_frame(d->vctx, d->frame.get());
    if (rc == 0) {
      const double t = d->frameSeconds(d->frame.get());
      if (d->fastSeek) setSkipping(t < seconds - 0.3);
      // Frames come in order of time, so the first to get here ends the search. With uneven
      // spacing the one before may be nearer: for 1.2 s with frames at 1.0 and 2.0, the distances
      // are 0.2 and 0.8, so 1.0 is chosen and the frame at 2.0 is held for the next call.
      if (t + half >= seconds) {
        // The nearer of this picture and the one before it.
        if (previousTime >= 0 && seconds - previousTime < t - seconds) {
          chosen = previous.get();
          chosenTime = previousTime;
          av_frame_unref(d->held.get());
          av_frame_move_ref(d->held.get(), d->frame.get());
          d->heldTime = t;
        } else {
          av_frame_unref(previous.get());
          av_frame_move_ref(previous.get(), d->frame.get());
          chosen = previous.get();
          chosenTime = previousTime = t;
        }
        break;
      }
      av_frame_unref(previous.get());
      av_frame_move_ref(previous.get(), d->frame.get());
      previousTime = t;
      continue;
    }
    if (rc == AVERROR_EOF) {
      d->videoDrained = true;
      if (previousTime >= 0) {  // past the end: the last picture
        chosen = previous.get();
        chosenTime = previousTime;
      }
      break;
    }
    if (rc != AVERROR(EAGAIN)) {
      d->fail(QStringLiteral("decoding failed: %1").arg(avError(rc)));
      break;
    }
    if (!d->feedVideo(&packets)) {
      if (d->error.isEmpty() && previousTime >= 0) {
        chosen = previous.get();
        chosenTime = previousTime;
      }
      break;
    }
  }

  // `skipping` starts as false in each call, so the codec must be back to full decoding here;
  // otherwise a following call that goes on without seeking would still drop frames.
  setSkipping(false);
  if (!chosen) {
    if (d->error.isEmpty()) d->fail(QStringLiteral("no picture"));
    d->lastTime = -1;
    return {};
  }
  // `chosen` points into `previous`, which is released when this method returns, so the conversion
  // has to happen before that.
  QImage image = d->toImage(chosen, box);
  // A drained decoder takes no more packets until it is flushed, and only seekVideo does that, so
  // the next call is made to seek.
  d->lastTime = d->videoDrained ? -1 : chosenTime;
  if (frameSeconds) *frameSeconds = chosenTime;
  if (image.isNull() && d->error.isEmpty()) d->fail(QStringLiteral("cannot convert the picture"));
  return image;
}

// Runs the whole stream through decoder, converter and sink. If the sink stops it, the result is
// false but the error text stays empty, which tells a deliberate stop from a failure.
bool MediaDecoder::decodeAudio(const AudioSink& sink) {
  if (!d->actx) return d->fail(QStringLiteral("no audio stream open"));
  d->arm();
  d->error.clear();
  AVStream* st = d->fmt->streams[d->aindex];
  if (d->readAny) {
    if (av_seek_frame(d->fmt, d->aindex, d->streamStart(st), AVSEEK_FLAG_BACKWARD) < 0)
      return d->fail(QStringLiteral("cannot go back to the start"));
    avcodec_flush_buffers(d->actx);
  }
  // Packets are read here without feedVideo, so the flag is set by hand; seekVideo must no longer
  // take a failed seek to zero for being at the start.
  d->readAny = true;

  std::vector<float> levels;
  std::vector<float> interleaved;
  bool first = true;
  bool draining = false;
  int channels = 0;

  // Converts one block and reduces each sample to its peak over the channels: (-0.6, 0.3) becomes
  // 0.6. Taking the peak rather than mixing keeps sounds of opposite phase from cancelling out. A
  // null input with count 0 draws out what the converter still holds. Having no output yet is not
  // an error, as a resampler may keep samples back.
  auto push = [&](const uint8_t* const* in, int inCount) -> bool {
    const int room = swr_get_out_samples(d->swr, inCount);
    if (room <= 0) return true;
    interleaved.resize(size_t(room) * size_t(channels));
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(interleaved.data())};
    const int made = swr_convert(d->swr, out, room, const_cast<const uint8_t**>(in), inCount);
    if (made < 0) return d->fail(QStringLiteral("cannot convert the sound"));
    if (made == 0) return true;
    levels.resize(size_t(made));
    for (int i = 0; i < made; ++i) {
      float peak = 0;
      const float* s = interleaved.data() + size_t(i) * size_t(channels);
      for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(s[c]));
      // Broken float input may hold infinities, which are passed on as silence; NaN has already
      // lost every comparison in std::max.
      levels[size_t(i)] = std::isfinite(peak) ? peak : 0.f;
    }
    return sink(levels.data(), made);
  };

  // Makes sure the converter matches this frame. Input and output use the same channel layout, so
  // only the sample format and rate change. A layout without a defined order is replaced by the
  // default for its number of channels, so the converter always gets a concrete one.
  auto setup = [&](const AVFrame* f) -> bool {
    AVChannelLayout in{};
    if (f->ch_layout.nb_channels > 0 && f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_copy(&in, &f->ch_layout);
    else
      av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
    if (d->swr && d->swrInRate == f->sample_rate && d->swrInFormat == f->format &&
        av_channel_layout_compare(&in, &d->swrInLayout) == 0) {
      av_channel_layout_uninit(&in);
      return true;
    }
    if (d->swr) {  // parameters changed: hand out what the old converter holds
      uint8_t** none = nullptr;
      if (!push(none, 0)) {
        av_channel_layout_uninit(&in);
        return false;
      }
      swr_free(&d->swr);
    }
    channels = in.nb_channels;
    int rc = swr_alloc_set_opts2(&d->swr, &in, AV_SAMPLE_FMT_FLT, d->outRate, &in, AVSampleFormat(f->format),
                                 f->sample_rate, 0, nullptr);
    if (rc >= 0) rc = swr_init(d->swr);
    av_channel_layout_uninit(&d->swrInLayout);
    // A plain struct copy hands over anything the layout allocated, so `in` must not be released
    // after this, and the previous layout had to be released just before.
    d->swrInLayout = in;  // takes ownership
    d->swrInRate = f->sample_rate;
    d->swrInFormat = f->format;
    if (rc < 0) {
      swr_free(&d->swr);
      return d->fail(QStringLiteral("cannot convert the sound: %1").arg(avError(rc)));
    }
    return true;
  };

  while (true) {
    if (d->stopRequested()) return d->fail(QStringLiteral("interrupted"));
    int rc = avcodec_receive_frame(d->actx, d->frame.get());
    if (rc == 0) {
      AVFrame* f = d->frame.get();
      if (f->sample_rate <= 0 || f->nb_samples <= 0) {
        av_frame_unref(f);
        continue;
      }
      if (!setup(f)) {
        av_frame_unref(f);
        return false;
      }
      if (first) {
        first = false;
        int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
        if (ts != AV_NOPTS_VALUE) {
          const double lead = d->secondsOf(st, ts);
          // A stream that starts late: silence up to its first sound (at most an hour).
          if (lead > 0.0005 && lead < 3600) {
            // Counted at the output rate, like the levels themselves. A lead of 0.5 s at 48000 is
            // 24000 zeros, sent as five blocks of 4096 and one of 3520, so level number n still
            // belongs to time n / rate.
            qint64 left = qint64(std::llround(lead * d->outRate));
            std::vector<float> zeros(4096, 0.f);
            while (left > 0) {
              const int n = int(std::min<qint64>(left, qint64(zeros.size())));
              if (!sink(zeros.data(), n)) {
                av_frame_unref(f);
                return false;
              }
              left -= n;
            }
          }
        }
      }
      const bool ok = push(const_cast<const uint8_t* const*>(f->extended_data), f->nb_samples);
      av_frame_unref(f);
      if (!ok) return false;
      d->arm();  // progress: the time limit counts from here
      continue;
    }
    if (rc == AVERROR_EOF) break;
    if (rc != AVERROR(EAGAIN)) return d->fail(QStringLiteral("decoding failed: %1").arg(avError(rc)));
    // After the null packet the decoder should answer with frames or its end; if it asks for input
    // even so, the loop stops here instead of reading past the end.
    if (draining) break;
    rc = av_read_frame(d->fmt, d->pkt);
    if (rc < 0) {
      if (rc == AVERROR_EXIT || d->stopRequested()) return d->fail(QStringLiteral("interrupted"));
      avcodec_send_packet(d->actx, nullptr);
      draining = true;
      continue;
    }
    if (d->pkt->stream_index == d->aindex) {
      const int sent = avcodec_send_packet(d->actx, d->pkt);
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
        IM_Logger::share().debug("MediaDecoder: audio packet refused: %s", qPrintable(avError(sent)));
    }
    av_packet_unref(d->pkt);
  }
  if (d->swr) {
    uint8_t** none = nullptr;
    if (!push(none, 0)) return false;
  }
  // Reaching the end without one valid frame counts as a failure, so a true result means that some
  // sound was decoded.
  if (first) return d->fail(QStringLiteral("no sound decoded"));
  return true;
}
