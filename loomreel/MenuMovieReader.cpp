#include "MenuMovieReader.h"

#include <QFile>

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

struct MenuMovieReader::Impl {
  const std::atomic<bool>* cancel = nullptr;
  AVFormatContext* fmt = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();  // the current picture
  AVFrame* next = av_frame_alloc();
  bool haveFrame = false;
  bool inputEnded = false;    // no more packets to send
  bool decoderEnded = false;  // the decoder gave out its last picture

  // The current picture as handed out, scaled once per picture and size.
  SwsContext* sws = nullptr;
  QImage scaled;
  bool scaledValid = false;
  QString error;

  ~Impl() {
    close();
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&next);
  }

  void close() {
    avcodec_free_context(&codec);
    avformat_close_input(&fmt);
    sws_freeContext(sws);
    sws = nullptr;
    stream = -1;
    av_frame_unref(frame);
    av_frame_unref(next);
    haveFrame = false;
    inputEnded = decoderEnded = false;
    scaled = QImage();
    scaledValid = false;
  }

  static int interrupted(void* opaque) {
    const auto* self = static_cast<const Impl*>(opaque);
    return self->cancel && self->cancel->load(std::memory_order_relaxed) ? 1 : 0;
  }

  bool fail(const QString& text) {
    error = text;
    return false;
  }

  // Decodes the next picture into `next`. False at the end or on an error.
  bool decodeNext() {
    for (;;) {
      int rc = avcodec_receive_frame(codec, next);
      if (rc == 0) return true;
      if (rc == AVERROR_EOF) {
        decoderEnded = true;
        return false;
      }
      if (rc != AVERROR(EAGAIN))
        return fail(QStringLiteral("decoding failed: %1").arg(avError(rc)));
      if (inputEnded) {
        // EAGAIN after the flush packet should not happen; treat it as the end.
        decoderEnded = true;
        return false;
      }
      // Feed the decoder with the next packet of our stream.
      for (;;) {
        rc = av_read_frame(fmt, packet);
        if (rc < 0) {
          inputEnded = true;
          avcodec_send_packet(codec, nullptr);
          break;
        }
        if (packet->stream_index != stream) {
          av_packet_unref(packet);
          continue;
        }
        rc = avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
        // A damaged packet is skipped; the decoder goes on with the next.
        if (rc < 0 && rc != AVERROR(EAGAIN) && rc != AVERROR_INVALIDDATA)
          return fail(QStringLiteral("decoding failed: %1").arg(avError(rc)));
        break;
      }
    }
  }

  bool advance() {
    if (decoderEnded || !decodeNext()) return false;
    av_frame_unref(frame);
    av_frame_move_ref(frame, next);
    haveFrame = true;
    scaledValid = false;
    return true;
  }
};

MenuMovieReader::MenuMovieReader() : d(std::make_unique<Impl>()) {}
MenuMovieReader::~MenuMovieReader() = default;

void MenuMovieReader::setCancelFlag(const std::atomic<bool>* cancel) { d->cancel = cancel; }

bool MenuMovieReader::open(const QString& path, const QSize& drawnSize) {
  d->close();
  d->error.clear();
  d->fmt = avformat_alloc_context();
  if (!d->fmt) return d->fail(QStringLiteral("out of memory"));
  d->fmt->interrupt_callback.callback = &Impl::interrupted;
  d->fmt->interrupt_callback.opaque = d.get();
  const QByteArray name = QFile::encodeName(path);
  int rc = avformat_open_input(&d->fmt, name.constData(), nullptr, nullptr);
  if (rc < 0) {
    // avformat_open_input frees the context on failure.
    return d->fail(QStringLiteral("cannot open %1: %2").arg(path, avError(rc)));
  }
  rc = avformat_find_stream_info(d->fmt, nullptr);
  if (rc < 0) {
    d->close();
    return d->fail(QStringLiteral("cannot read %1: %2").arg(path, avError(rc)));
  }
  const AVCodec* decoder = nullptr;
  d->stream = av_find_best_stream(d->fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (d->stream < 0 || !decoder) {
    d->close();
    return d->fail(QStringLiteral("%1 holds no video that can be decoded").arg(path));
  }
  for (unsigned i = 0; i < d->fmt->nb_streams; ++i)
    if (int(i) != d->stream) d->fmt->streams[i]->discard = AVDISCARD_ALL;
  d->codec = avcodec_alloc_context3(decoder);
  if (!d->codec ||
      avcodec_parameters_to_context(d->codec, d->fmt->streams[d->stream]->codecpar) < 0) {
    d->close();
    return d->fail(QStringLiteral("out of memory"));
  }
  // A menu decodes its movies side by side, each on a thread of its own
  // element; two codec threads each keep the cores busy without the start-up
  // and memory cost of a thread per core per movie.
  d->codec->thread_count = 2;
  d->codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  if (drawnSize.isValid() && drawnSize.width() * 2 <= d->codec->width &&
      drawnSize.height() * 2 <= d->codec->height)
    d->codec->skip_loop_filter = AVDISCARD_ALL;
  rc = avcodec_open2(d->codec, decoder, nullptr);
  if (rc < 0) {
    d->close();
    return d->fail(QStringLiteral("cannot decode %1: %2").arg(path, avError(rc)));
  }
  if (!d->advance()) {
    const QString why = d->error;
    d->close();
    return d->fail(why.isEmpty() ? QStringLiteral("%1 holds no picture").arg(path) : why);
  }
  return true;
}

bool MenuMovieReader::isOpen() const { return d->codec != nullptr && d->haveFrame; }

QImage MenuMovieReader::currentImage(const QSize& size) {
  if (!isOpen() || size.isEmpty()) return QImage();
  if (d->scaledValid && d->scaled.size() == size) return d->scaled;
  const AVFrame* f = d->frame;
  d->sws = sws_getCachedContext(d->sws, f->width, f->height, AVPixelFormat(f->format), size.width(),
                                size.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr,
                                nullptr);
  if (!d->sws) {
    d->error = QStringLiteral("cannot scale the picture");
    return QImage();
  }
  // Reuse the buffer unless someone still holds the last picture handed out.
  if (d->scaled.size() != size || !d->scaled.isDetached())
    d->scaled = QImage(size, QImage::Format_RGB32);
  if (d->scaled.isNull()) return QImage();
  uint8_t* dst[4] = {d->scaled.bits(), nullptr, nullptr, nullptr};
  const int dstStride[4] = {int(d->scaled.bytesPerLine()), 0, 0, 0};
  sws_scale(d->sws, f->data, f->linesize, 0, f->height, dst, dstStride);
  d->scaledValid = true;
  return d->scaled;
}

bool MenuMovieReader::stepForward() { return isOpen() && d->advance(); }

bool MenuMovieReader::rewind() {
  if (!d->codec) return false;
  const AVStream* st = d->fmt->streams[d->stream];
  const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  int rc = avformat_seek_file(d->fmt, d->stream, INT64_MIN, start, start, 0);
  // Some inputs cannot seek by time; start over at the first byte.
  if (rc < 0) rc = avformat_seek_file(d->fmt, -1, INT64_MIN, 0, 0, AVSEEK_FLAG_BYTE);
  if (rc < 0) {
    d->error = QStringLiteral("cannot go back to the beginning: %1").arg(avError(rc));
    return false;
  }
  avcodec_flush_buffers(d->codec);
  d->inputEnded = d->decoderEnded = false;
  return d->advance();
}

QString MenuMovieReader::errorString() const { return d->error; }
