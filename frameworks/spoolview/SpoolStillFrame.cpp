/*
 * Decodes one picture of a file on a worker thread and runs it through libavfilter graphs on
 * demand. request() stops the previous worker, records the new place and starts decodeAt(); the
 * worker stores its picture under the mutex and has ready() emitted through the event loop.
 * filtered() then takes a reference to that picture and builds a new graph for each call, so the
 * held picture can be used again with other filters. The generation number ties a worker's result
 * to the request that started it.
 */
#include "SpoolStillFrame.h"

#include <QPointer>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

#include "SpoolLibraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace {

// libavfilter's functions, once filtered() has loaded them.
const SpoolAVFilterFunctions& filterLib() { return *SpoolLibraries::avfilter(); }

// av_frame_free() also nulls the pointer it is given; here that is the local parameter, which is
// enough because unique_ptr gives up its own.
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

// The picture shown at `seconds` (0 = the file's start) of the file's best
// video stream; nullptr when it cannot be decoded or `stop` turns true.
FramePtr decodeAt(const QString& path, double seconds, const std::atomic<bool>& stop) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) return nullptr;
  // Closes the file on every return below. The codec context's guard is declared later and so runs
  // first.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> fmtGuard(
      fmt, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(fmt, nullptr) < 0) return nullptr;
  const AVCodec* codec = nullptr;
  const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  if (index < 0 || !codec) return nullptr;
  AVStream* stream = fmt->streams[index];
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctxGuard(
      ctx, [](AVCodecContext* c) { avcodec_free_context(&c); });
  if (!ctx || avcodec_parameters_to_context(ctx, stream->codecpar) < 0) return nullptr;
  // 0 lets libavcodec choose the number of threads.
  ctx->thread_count = 0;
  if (avcodec_open2(ctx, codec, nullptr) < 0) return nullptr;

  const int64_t start = fmt->start_time != AV_NOPTS_VALUE ? fmt->start_time : 0;
  // The container's clock need not start at 0. With a start of 1.4 s, asking for 2 s gives 3400000
  // in AV_TIME_BASE units, which is 306000 in a stream time base of 1/90000.
  const int64_t wanted = start + int64_t(std::llround(seconds * AV_TIME_BASE));
  const int64_t target = av_rescale_q(wanted, AV_TIME_BASE_Q, stream->time_base);
  // Half a picture's time: the picture on show at the place.
  const AVRational rate = av_guess_frame_rate(fmt, stream, nullptr);
  // At 25 pictures a second this is 0.04 s, so the slack is 0.02 s, or 1800 ticks of 1/90000.
  // Without a known rate the same 0.04 s is assumed.
  const double frameSeconds = rate.num > 0 && rate.den > 0 ? double(rate.den) / rate.num : 0.04;
  const int64_t slack =
      av_rescale_q(int64_t(frameSeconds * AV_TIME_BASE / 2), AV_TIME_BASE_Q, stream->time_base);
  // Goes back to a key picture at or before the target, since decoding cannot start between key
  // pictures; the loop below then decodes forward to the place.
  av_seek_frame(fmt, index, target, AVSEEK_FLAG_BACKWARD);

  FramePtr best;
  FramePtr frame(av_frame_alloc());
  AVPacket* packet = av_packet_alloc();
  bool done = false;
  // Keeps the latest picture until one lies past target + slack. With target 306000 and slack
  // 1800, the picture at 306000 is kept and the one at 309600 ends the search, being over 307800.
  // If the very first picture is already past the limit, it is taken for want of an earlier one.
  auto take = [&]() {
    while (!done && avcodec_receive_frame(ctx, frame.get()) >= 0) {
      const int64_t pts = frame->best_effort_timestamp;
      if (pts != AV_NOPTS_VALUE && pts > target + slack && best) {
        done = true;
        break;
      }
      best.reset(av_frame_clone(frame.get()));
      av_frame_unref(frame.get());
      if (pts != AV_NOPTS_VALUE && pts > target + slack) done = true;
    }
  };
  while (!done && !stop) {
    const int rc = av_read_frame(fmt, packet);
    if (rc < 0) {
      // A null packet puts the decoder in draining mode, so pictures it still holds back for
      // reordering come out. A place past the end thus gives the last picture.
      avcodec_send_packet(ctx, nullptr);  // the end: the last pictures
      take();
      break;
    }
    if (packet->stream_index == index && avcodec_send_packet(ctx, packet) >= 0) take();
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  if (stop) return nullptr;
  // Restamped with the time asked for, in AV_TIME_BASE units, to match the time_base filtered()
  // states for its source: 2 s becomes 2000000, whatever the stream's own time base.
  if (best) best->pts = int64_t(std::llround(seconds * AV_TIME_BASE));
  return best;
}

}  // namespace

// Held by the object and by the running worker alike. frame, haveFrame, path, seconds and
// generation are accessed under mutex; worker is touched by the owner's thread only.
struct SpoolStillFrame::Private {
  std::mutex mutex;
  FramePtr frame;  // the picture held (under mutex)
  QString path;    // what was asked last
  double seconds = -1;
  bool haveFrame = false;
  quint64 generation = 0;
  std::atomic<bool> stop{false};
  std::thread worker;

  // Makes decodeAt() give up at its next packet and waits for the thread. Call it without holding
  // mutex: the worker locks it to store its result, and the join would never return. The flag is
  // lowered again for the next worker, and the joined thread object may then be assigned anew.
  void finish() {
    stop = true;
    if (worker.joinable()) worker.join();
    stop = false;
  }
};

SpoolStillFrame::SpoolStillFrame(QObject* parent) : QObject(parent), d(new Private) {}

SpoolStillFrame::~SpoolStillFrame() { d->finish(); }

bool SpoolStillFrame::holds(const QString& path, double seconds) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  // Places less than a millisecond apart count as the same: 2.0004 matches 2.
  return d->haveFrame && d->path == path && std::abs(d->seconds - seconds) < 0.001;
}

void SpoolStillFrame::clear() {
  d->finish();
  std::lock_guard<std::mutex> lock(d->mutex);
  d->frame.reset();
  d->haveFrame = false;
  d->path.clear();
  d->seconds = -1;
  ++d->generation;
}

void SpoolStillFrame::request(const QString& path, double seconds) {
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->path == path && std::abs(d->seconds - seconds) < 0.001) return;  // held or on its way
  }
  d->finish();
  quint64 generation = 0;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->frame.reset();
    d->haveFrame = false;
    d->path = path;
    d->seconds = seconds;
    generation = ++d->generation;
  }
  std::shared_ptr<Private> p = d;
  QPointer<SpoolStillFrame> self(this);
  // The destructor joins this thread, so the object still exists when the call is posted to it.
  // The posted call runs later on the object's thread and checks the pointer again.
  d->worker = std::thread([p, self, path, seconds, generation] {
    FramePtr frame = decodeAt(path, seconds, p->stop);
    {
      std::lock_guard<std::mutex> lock(p->mutex);
      // A failed, stopped or outdated decoding leaves the state alone and gives no ready().
      if (!frame || generation != p->generation) return;
      p->frame = std::move(frame);
      p->haveFrame = true;
    }
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
          if (self) emit self->ready();
        },
        Qt::QueuedConnection);
  });
}

QImage SpoolStillFrame::filtered(const QString& graph, const QString& upright,
                                 const QString& pixelAspect, const QRect& image, const QSize& pane,
                                 QString* error) const {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return QImage();
  };
  if (image.isEmpty() || pane.isEmpty()) return fail(QStringLiteral("no picture place"));
  FramePtr input;
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->haveFrame || !d->frame) return fail(QStringLiteral("no picture"));
    // Takes a new reference to the same pixel data, so the lock is brief and the filtering below
    // runs without it.
    input.reset(av_frame_clone(d->frame.get()));
  }
  if (!input) return fail(QStringLiteral("out of memory"));
  // libavfilter comes into the process with the first filtered picture.
  QString why;
  // Has to succeed before filterLib() is used, which dereferences the loaded table unchecked.
  if (!SpoolLibraries::avfilter(&why)) return fail(why);
  // The graph owns the filters made in it, src and sink included; freeing it frees them.
  std::unique_ptr<AVFilterGraph, void (*)(AVFilterGraph*)> g(
      filterLib().avfilter_graph_alloc(),
      [](AVFilterGraph* x) { filterLib().avfilter_graph_free(&x); });
  if (!g) return fail(QStringLiteral("out of memory"));
  AVFilterContext* src = nullptr;
  AVFilterContext* sink = nullptr;
  const QByteArray args =
      QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/%4:pixel_aspect=%5")
          .arg(input->width)
          .arg(input->height)
          .arg(input->format)
          .arg(AV_TIME_BASE)
          .arg(pixelAspect.contains(QLatin1Char('/')) ? pixelAspect
                                                      : pixelAspect + QStringLiteral("/1"))
          .toUtf8();
  if (filterLib().avfilter_graph_create_filter(&src, filterLib().avfilter_get_by_name("buffer"),
                                               "in", args.constData(), nullptr, g.get()) < 0 ||
      filterLib().avfilter_graph_create_filter(&sink,
                                               filterLib().avfilter_get_by_name("buffersink"),
                                               "out", nullptr, nullptr, g.get()) < 0)
    return fail(QStringLiteral("the filter ends cannot be made"));
  // The caller's graph is joined between two chains of ours by renaming its end labels. For an
  // empty graph, aspect 1, and an image of 640x360 at (0,60) in a 640x480 pane, the text is:
  // [in]setsar=sar=1[stillin];[stillin]null[stillout];[stillout]scale=w=640:h=360:flags=bilinear,format=bgr0,pad=w=640:h=480:x=0:y=60:color=black,setsar=1[out]
  QString inner = graph.isEmpty() ? QStringLiteral("[vin]null[vout]") : graph;
  inner.replace(QLatin1String("[vin]"), QLatin1String("[stillin]"));
  inner.replace(QLatin1String("[vout]"), QLatin1String("[stillout]"));
  const QString text =
      QStringLiteral("[in]%1setsar=sar=%2[stillin];")
          .arg(upright.isEmpty() ? QString() : upright + QLatin1Char(','), pixelAspect) +
      inner +
      QStringLiteral(
          ";[stillout]scale=w=%1:h=%2:flags=bilinear,format=bgr0,pad=w=%3:h=%4:x=%5:y=%6:"
          "color=black,setsar=1[out]")
          .arg(image.width())
          .arg(image.height())
          .arg(pane.width())
          .arg(pane.height())
          .arg(image.x())
          .arg(image.y());
  // The names are seen from the filters already in the graph: the source has an open output that
  // feeds "[in]", the sink an open input fed by "[out]". The labels are av_strdup() copies because
  // avfilter_inout_free() frees them.
  AVFilterInOut* outputs = filterLib().avfilter_inout_alloc();
  AVFilterInOut* inputs = filterLib().avfilter_inout_alloc();
  outputs->name = av_strdup("in");
  outputs->filter_ctx = src;
  outputs->pad_idx = 0;
  outputs->next = nullptr;
  inputs->name = av_strdup("out");
  inputs->filter_ctx = sink;
  inputs->pad_idx = 0;
  inputs->next = nullptr;
  const int parsed = filterLib().avfilter_graph_parse_ptr(g.get(), text.toUtf8().constData(),
                                                          &inputs, &outputs, nullptr);
  // Parsing leaves in these lists whatever it did not link, so they are freed whether it succeeded
  // or not.
  filterLib().avfilter_inout_free(&inputs);
  filterLib().avfilter_inout_free(&outputs);
  if (parsed < 0 || filterLib().avfilter_graph_config(g.get(), nullptr) < 0)
    return fail(QStringLiteral("the graph was refused"));
  // With flags 0 the source takes over the reference in input. The null frame after it marks the
  // end of the stream, so filters that wait for more pictures let this one out.
  if (filterLib().av_buffersrc_add_frame_flags(src, input.get(), 0) < 0 ||
      filterLib().av_buffersrc_add_frame(src, nullptr) < 0)
    return fail(QStringLiteral("the picture was refused"));
  FramePtr out(av_frame_alloc());
  if (filterLib().av_buffersink_get_frame(sink, out.get()) < 0)
    return fail(QStringLiteral("no picture came out"));
  // The copy below reads pane-sized rows and relies on this.
  if (out->width != pane.width() || out->height != pane.height())
    return fail(QStringLiteral("a picture of another size came out"));
  QImage result(pane, QImage::Format_RGB32);
  // Copied row by row because linesize may be wider than the picture. The fourth byte of bgr0 is
  // padding; it is set to 0xff, as RGB32 expects.
  for (int y = 0; y < pane.height(); ++y) {
    const auto* from =
        reinterpret_cast<const quint32*>(out->data[0] + qsizetype(y) * out->linesize[0]);
    auto* to = reinterpret_cast<quint32*>(result.scanLine(y));
    for (int x = 0; x < pane.width(); ++x) to[x] = from[x] | 0xff000000u;
  }
  return result;
}
