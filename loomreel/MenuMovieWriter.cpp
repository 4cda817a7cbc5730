#include "MenuMovieWriter.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libswscale/swscale.h>
}

namespace {

QString avError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {0};
  av_strerror(code, buf, sizeof buf);
  return QString::fromUtf8(buf);
}

}  // namespace

struct MenuMovieWriter::Impl {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int frameDuration = 0;
  int64_t totalDuration = 0;
  bool headerWritten = false;
  QString error;

  ~Impl() { close(); }

  void close() {
    if (fmt && fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    fmt = nullptr;
    stream = nullptr;
    avcodec_free_context(&codec);
    av_frame_free(&frame);
    av_packet_free(&packet);
    sws_freeContext(sws);
    sws = nullptr;
    headerWritten = false;
  }

  bool fail(const QString& text) {
    error = text;
    return false;
  }

  // Hands what the encoder has finished to the file.
  bool drain() {
    for (;;) {
      int rc = avcodec_receive_packet(codec, packet);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return fail(QStringLiteral("the video encoder failed: %1").arg(avError(rc)));
      // Without B-frames every packet is shown at its own time; the last one
      // lasts only what is left of the movie.
      packet->duration = std::min<int64_t>(frameDuration, totalDuration - packet->pts);
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      rc = av_write_frame(fmt, packet);
      av_packet_unref(packet);
      if (rc < 0)
        return fail(QStringLiteral("the movie file cannot be written: %1").arg(avError(rc)));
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
  // 3, 2 and 1, linearly in between; "high" is 3.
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
  d->frame = av_frame_alloc();
  d->packet = av_packet_alloc();
  if (!d->stream || !d->codec || !d->frame || !d->packet)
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

  d->frame->format = c->pix_fmt;
  d->frame->width = c->width;
  d->frame->height = c->height;
  rc = av_frame_get_buffer(d->frame, 0);
  if (rc < 0) return d->fail(QStringLiteral("out of memory"));

  rc = avio_open(&d->fmt->pb, name.constData(), AVIO_FLAG_WRITE);
  if (rc < 0) return d->fail(QStringLiteral("%1 cannot be written: %2").arg(path, avError(rc)));
  rc = avformat_write_header(d->fmt, nullptr);
  if (rc < 0) return d->fail(QStringLiteral("%1 cannot be written: %2").arg(path, avError(rc)));
  d->headerWritten = true;
  return true;
}

bool MenuMovieWriter::writeFrame(const QImage& picture, int64_t time) {
  if (!d->headerWritten) return d->fail(QStringLiteral("the movie is not open"));
  if (picture.size() != QSize(d->codec->width, d->codec->height))
    return d->fail(QStringLiteral("a picture of the wrong size"));
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32 &&
      picture.format() != QImage::Format_ARGB32_Premultiplied)
    return d->fail(QStringLiteral("a picture of the wrong kind"));
  int rc = av_frame_make_writable(d->frame);
  if (rc < 0) return d->fail(QStringLiteral("out of memory"));
  d->sws = sws_getCachedContext(d->sws, picture.width(), picture.height(), AV_PIX_FMT_RGB32,
                                d->codec->width, d->codec->height, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                nullptr, nullptr, nullptr);
  if (!d->sws) return d->fail(QStringLiteral("cannot convert the picture"));
  const uint8_t* src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
  const int srcStride[4] = {int(picture.bytesPerLine()), 0, 0, 0};
  sws_scale(d->sws, src, srcStride, 0, picture.height(), d->frame->data, d->frame->linesize);
  d->frame->pts = time;
  d->frame->quality = d->codec->global_quality;
  rc = avcodec_send_frame(d->codec, d->frame);
  if (rc < 0) return d->fail(QStringLiteral("the video encoder failed: %1").arg(avError(rc)));
  return d->drain();
}

bool MenuMovieWriter::finish() {
  if (!d->headerWritten) return d->fail(QStringLiteral("the movie is not open"));
  int rc = avcodec_send_frame(d->codec, nullptr);
  if (rc < 0 && rc != AVERROR_EOF)
    return d->fail(QStringLiteral("the video encoder failed: %1").arg(avError(rc)));
  if (!d->drain()) return false;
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

QString MenuMovieWriter::errorString() const { return d->error; }
