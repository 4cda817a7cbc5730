#include "MenuMovieWriter.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

QString avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

// Row alignment of the converted pictures.
constexpr int kAlign = 32;

}  // namespace

struct MenuMovieWriter::Impl {
  // Pictures waiting for the encoding thread; writeFrame() waits while
  // this many are waiting.
  static constexpr size_t kQueueDepth = 2;

  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVPacket* packet = nullptr;
  AVBufferPool* pictures = nullptr;  // buffers of the converted pictures
  SwsContext* sws = nullptr;         // used by the caller's thread
  int frameDuration = 0;
  int64_t totalDuration = 0;
  bool headerWritten = false;

  std::thread encoder;
  std::mutex lock;  // everything below
  std::condition_variable changed;
  std::deque<AVFrame*> queue;
  bool busy = false;  // the encoding thread works on a picture
  bool quit = false;
  bool failed = false;
  QString error;

  ~Impl() { close(); }

  void close() {
    stopEncoder();
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    fmt = nullptr;
    stream = nullptr;
    avcodec_free_context(&codec);
    av_packet_free(&packet);
    av_buffer_pool_uninit(&pictures);
    sws_freeContext(sws);
    sws = nullptr;
    headerWritten = false;
  }

  void stopEncoder() {
    if (encoder.joinable()) {
      {
        std::lock_guard<std::mutex> l(lock);
        quit = true;
      }
      changed.notify_all();
      encoder.join();
    }
    for (AVFrame* f : queue) av_frame_free(&f);
    queue.clear();
    quit = busy = false;
  }

  bool fail(const QString& text) {
    std::lock_guard<std::mutex> l(lock);
    error = text;
    return false;
  }

  // The encoding thread: encodes the queued pictures in order. After an
  // error it takes no more pictures.
  void encodeLoop() {
    for (;;) {
      AVFrame* frame = nullptr;
      {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [&] { return quit || !queue.empty(); });
        if (quit) return;
        frame = queue.front();
        queue.pop_front();
        busy = true;
      }
      changed.notify_all();
      QString why;
      int rc = avcodec_send_frame(codec, frame);
      // The encoder holds its own reference to the picture's buffer as long
      // as it needs it; then the buffer goes back to the pool.
      av_frame_free(&frame);
      const bool ok = rc >= 0 ? drain(&why) : false;
      if (rc < 0) why = QStringLiteral("the video encoder failed: %1").arg(avError(rc));
      {
        std::lock_guard<std::mutex> l(lock);
        busy = false;
        if (!ok) {
          failed = true;
          error = why;
          quit = true;
        }
      }
      changed.notify_all();
      if (!ok) return;
    }
  }

  // Hands what the encoder has finished to the file.
  bool drain(QString* why) {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) {
        *why = QStringLiteral("the video encoder failed: %1").arg(avError(rc));
        return false;
      }
      // Without B-frames every packet is shown at its own time; the last one
      // lasts only what is left of the movie.
      packet->duration = std::min<int64_t>(frameDuration, totalDuration - packet->pts);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      rc = av_write_frame(fmt, packet);
      av_packet_unref(packet);
      if (rc < 0) {
        *why = QStringLiteral("the movie file cannot be written: %1").arg(avError(rc));
        return false;
      }
    }
  }
};

MenuMovieWriter::MenuMovieWriter() : d(std::make_unique<Impl>()) {}
MenuMovieWriter::~MenuMovieWriter() = default;

int MenuMovieWriter::qscaleForQuality(int quality) {
  // QuickTime names the steps of its scale: minimum 0, low 256, normal 512,
  // high 768, maximum 1023, lossless 1024. MPEG-4 part 2 has no lossless
  // mode; its quantiser runs from 1 (finest) to 31 (coarsest), and 2..5 is
  // what "good" means with ffmpeg's -q:v. The named steps map to 31, 12, 6,
  // 3, 2 and 1, linearly in between; "high" is 3. The encoder gets it as a
  // fixed quantiser: global_quality = qscale * FF_QP2LAMBDA.
  static constexpr int kSteps[][2] = {{0, 31}, {256, 12}, {512, 6}, {768, 3}, {1023, 2}, {1024, 1}};
  quality = std::clamp(quality, 0, 1024);
  for (size_t i = 1; i < std::size(kSteps); ++i) {
    const int q0 = kSteps[i - 1][0], q1 = kSteps[i][0];
    if (quality <= q1) {
      const double s0 = kSteps[i - 1][1], s1 = kSteps[i][1];
      return int(std::lround(s0 + (s1 - s0) * (quality - q0) / (q1 - q0)));
    }
  }
  return 1;
}

bool MenuMovieWriter::open(const QString& path, const QSize& size, int frameDuration,
                           int64_t totalDuration, int quality) {
  d->close();
  d->failed = false;
  d->error.clear();
  if (size.isEmpty() || size.width() % 2 || size.height() % 2)
    return d->fail(QStringLiteral("the picture size %1x%2 cannot be encoded")
                       .arg(size.width())
                       .arg(size.height()));
  if (frameDuration <= 0 || totalDuration <= 0)
    return d->fail(QStringLiteral("the movie has no length"));
  d->frameDuration = frameDuration;
  d->totalDuration = totalDuration;

  const QByteArray name = QFile::encodeName(path);
  int rc = avformat_alloc_output_context2(&d->fmt, nullptr, "mov", name.constData());
  if (rc < 0 || !d->fmt)
    return d->fail(QStringLiteral("the MOV writer is missing: %1").arg(avError(rc)));
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return d->fail(QStringLiteral("the MPEG-4 video encoder is missing"));
  d->stream = avformat_new_stream(d->fmt, nullptr);
  d->codec = avcodec_alloc_context3(encoder);
  d->packet = av_packet_alloc();
  const int pictureBytes =
      av_image_get_buffer_size(AV_PIX_FMT_YUV420P, size.width(), size.height(), kAlign);
  if (pictureBytes > 0) d->pictures = av_buffer_pool_init(size_t(pictureBytes), nullptr);
  if (!d->stream || !d->codec || !d->packet || !d->pictures)
    return d->fail(QStringLiteral("out of memory"));

  AVCodecContext* c = d->codec;
  c->width = size.width();
  c->height = size.height();
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->sample_aspect_ratio = AVRational{1, 1};
  c->time_base = AVRational{1, kTimeScale};
  c->framerate = AVRational{kTimeScale, frameDuration};
  c->max_b_frames = 0;
  c->gop_size = 12;
  // A fixed quantiser in place of a bit rate: every picture at the quality asked for.
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = qscaleForQuality(quality) * FF_QP2LAMBDA;
  c->thread_count = 0;
  if (d->fmt->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  rc = avcodec_open2(c, encoder, nullptr);
  if (rc < 0)
    return d->fail(QStringLiteral("the MPEG-4 video encoder cannot start: %1").arg(avError(rc)));
  rc = avcodec_parameters_from_context(d->stream->codecpar, c);
  if (rc < 0)
    return d->fail(QStringLiteral("the MPEG-4 video encoder cannot start: %1").arg(avError(rc)));
  d->stream->time_base = c->time_base;
  d->stream->avg_frame_rate = c->framerate;

  rc = avio_open(&d->fmt->pb, name.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return d->fail(QStringLiteral("%1 cannot be written: %2").arg(path, avError(rc)));
  rc = avformat_write_header(d->fmt, nullptr);
  if (rc < 0) return d->fail(QStringLiteral("%1 cannot be written: %2").arg(path, avError(rc)));
  d->headerWritten = true;
  d->encoder = std::thread(&Impl::encodeLoop, d.get());
  return true;
}

bool MenuMovieWriter::writeFrame(const QImage& picture, int64_t time) {
  if (!d->headerWritten) return d->fail(QStringLiteral("the movie is not open"));
  if (picture.size() != QSize(d->codec->width, d->codec->height))
    return d->fail(QStringLiteral("a picture of the wrong size"));
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32 &&
      picture.format() != QImage::Format_ARGB32_Premultiplied)
    return d->fail(QStringLiteral("a picture of the wrong kind"));
  {
    std::unique_lock<std::mutex> l(d->lock);
    d->changed.wait(l, [&] { return d->failed || d->queue.size() < Impl::kQueueDepth; });
    if (d->failed) return false;
  }
  // Converted here, into a buffer of the pool that the encoder gives back
  // when it is done with it.
  AVFrame* frame = av_frame_alloc();
  AVBufferRef* buffer = av_buffer_pool_get(d->pictures);
  if (!frame || !buffer) {
    av_frame_free(&frame);
    av_buffer_unref(&buffer);
    return d->fail(QStringLiteral("out of memory"));
  }
  frame->buf[0] = buffer;
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = d->codec->width;
  frame->height = d->codec->height;
  av_image_fill_arrays(frame->data, frame->linesize, buffer->data, AV_PIX_FMT_YUV420P, frame->width,
                       frame->height, kAlign);
  d->sws = sws_getCachedContext(d->sws, picture.width(), picture.height(), AV_PIX_FMT_RGB32,
                                frame->width, frame->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
  if (!d->sws) {
    av_frame_free(&frame);
    return d->fail(QStringLiteral("cannot convert the picture"));
  }
  const uint8_t* src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  sws_scale(d->sws, src, srcStride, 0, picture.height(), frame->data, frame->linesize);
  frame->pts = time;
  frame->quality = d->codec->global_quality;
  {
    std::lock_guard<std::mutex> l(d->lock);
    d->queue.push_back(frame);
  }
  d->changed.notify_all();
  return true;
}

bool MenuMovieWriter::finish() {
  if (!d->headerWritten) return d->fail(QStringLiteral("the movie is not open"));
  {
    std::unique_lock<std::mutex> l(d->lock);
    d->changed.wait(l, [&] { return d->failed || (d->queue.empty() && !d->busy); });
    if (d->failed) return false;
  }
  d->stopEncoder();
  int rc = avcodec_send_frame(d->codec, nullptr);
  if (rc < 0 && rc != AVERROR_EOF)
    return d->fail(QStringLiteral("the video encoder failed: %1").arg(avError(rc)));
  QString why;
  if (!d->drain(&why)) return d->fail(why);
  rc = av_write_trailer(d->fmt);
  if (rc < 0)
    return d->fail(QStringLiteral("the movie's index cannot be written: %1").arg(avError(rc)));
  avio_flush(d->fmt->pb);
  if (d->fmt->pb->error < 0)
    return d->fail(
        QStringLiteral("the movie file cannot be written: %1").arg(avError(d->fmt->pb->error)));
  rc = avio_closep(&d->fmt->pb);
  if (rc < 0)
    return d->fail(QStringLiteral("the movie file cannot be closed: %1").arg(avError(rc)));
  d->close();
  return true;
}

void MenuMovieWriter::abort() { d->close(); }

QString MenuMovieWriter::errorString() const {
  std::lock_guard<std::mutex> l(d->lock);
  return d->error;
}
