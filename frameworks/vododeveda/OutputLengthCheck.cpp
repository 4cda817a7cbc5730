/*
 * Accepts or rejects a finished conversion by its length: judge() compares the seconds written
 * with the seconds planned, and opens the source only when that first comparison falls short.
 * probeSource() then gathers the length of each kind of stream, the plan is lowered to what the
 * kept streams can give, and shortestAccepted() is applied a second time. An empty string means
 * accepted, and unclear cases mostly end that way, but a source that cannot be probed leaves the
 * plan as it was. Nothing is kept between calls.
 */
#include "OutputLengthCheck.h"

#include "IM_Logger.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr double kShortfallFraction = 0.05;
constexpr double kShortfallSeconds = 1.0;

struct Deadline {
  QElapsedTimer timer;
  qint64 ms;
};

// libavformat calls this during blocking work; a nonzero answer makes it give up, which then
// surfaces as an error from the call in progress.
int interrupted(void* opaque) {
  const auto* d = static_cast<const Deadline*>(opaque);
  return d->timer.elapsed() > d->ms ? 1 : 0;
}

// "HH:MM:SS.fraction" → seconds; -1 when unreadable.
double clockSeconds(const char* text) {
  // "00:01:30.500" gives 0 * 3600 + 1 * 60 + 30.5 = 90.5. A total of zero counts as unreadable
  // too.
  const QList<QByteArray> parts = QByteArray(text).trimmed().split(':');
  if (parts.size() != 3) return -1;
  bool ok1 = false, ok2 = false, ok3 = false;
  const double s = parts[0].toDouble(&ok1) * 3600 + parts[1].toDouble(&ok2) * 60 + parts[2].toDouble(&ok3);
  return ok1 && ok2 && ok3 && s > 0 ? s : -1;
}

double streamSeconds(const AVStream* st) {
  // The duration counts ticks of the stream's own time base: 900000 ticks of 1/90000 s are 10 s.
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return double(st->duration) * av_q2d(st->time_base);
  // Matroska keeps a stream's length as a tag.
  if (const AVDictionaryEntry* e = av_dict_get(st->metadata, "DURATION", nullptr, 0)) return clockSeconds(e->value);
  return -1;
}

QString seconds(double s) { return QStringLiteral("%1 s").arg(s, 0, 'f', 1); }

}  // namespace

double OutputLengthCheck::shortestAccepted(double expected) {
  // The larger allowance wins, and the two meet at 20 s: a plan of 10 s accepts 9 s, one of 100 s
  // accepts 95 s. Below 1 s the limit is negative, so any length passes.
  return expected - std::max(kShortfallSeconds, expected * kShortfallFraction);
}

OutputLengthCheck::SourceFacts OutputLengthCheck::probeSource(const QString& path, int timeoutMs) {
  SourceFacts facts;
  // One time limit covers both the opening and the stream analysis. The context keeps a pointer to
  // this local, so it must be closed before the function returns.
  Deadline deadline{QElapsedTimer(), timeoutMs};
  deadline.timer.start();
  // Allocated by hand so that the callback is in place before the open, which can already block.
  AVFormatContext* ctx = avformat_alloc_context();
  if (!ctx) return facts;
  ctx->interrupt_callback.callback = &interrupted;
  ctx->interrupt_callback.opaque = &deadline;
  if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) return facts;  // freed
  if (avformat_find_stream_info(ctx, nullptr) < 0) {
    avformat_close_input(&ctx);
    return facts;
  }
  facts.readable = true;
  // A length worked out from the bit rate is a guess; so is one from the
  // time stamps of a format that allows gaps in them.
  facts.estimated = ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE ||
                    (ctx->iformat && (ctx->iformat->flags & AVFMT_TS_DISCONT));
  if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0) facts.stated = double(ctx->duration) / AV_TIME_BASE;
  for (unsigned i = 0; i < ctx->nb_streams; ++i) {
    const AVStream* st = ctx->streams[i];
    const double length = streamSeconds(st);
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      facts.hasVideo = true;
      // Starting from -1, an unknown length changes nothing, and the longest known one of the kind
      // remains.
      facts.videoLength = std::max(facts.videoLength, length);
    } else if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      facts.hasAudio = true;
      facts.audioLength = std::max(facts.audioLength, length);
    }
  }
  avformat_close_input(&ctx);
  return facts;
}

QString OutputLengthCheck::judge(const FFmpegJob& job, double expected, double written) {
  // Written as a negation so that a NaN plan is let through as well.
  if (!(expected > 0) || written < 0) return QString();
  if (written >= shortestAccepted(expected)) return QString();
  // Sound from another file and no picture: that file's length decides.
  if (job.audioOrigin == FFmpegJob::kFromOtherFile && job.videoOrigin == FFmpegJob::kNotWritten) return QString();

  double reachable = expected;
  if (!job.sourcePath.isEmpty()) {
    const SourceFacts facts = probeSource(job.sourcePath);
    if (facts.readable && facts.estimated) {
      IM_Logger::share().info(QStringLiteral("ConvertTask: %1 of %2 written from %3, whose length is an estimate")
                                  .arg(seconds(written), seconds(expected), job.sourcePath));
      return QString();
    }
    if (facts.readable && !job.trimmed) {
      // The streams the result keeps may end before the longest one.
      const bool keepsEveryKind = (job.videoOrigin == FFmpegJob::kFromSource || !facts.hasVideo) &&
                                  (job.audioOrigin == FFmpegJob::kFromSource || !facts.hasAudio);
      double reach = -1;
      bool unknown = false;
      // Raises `reach` to the longest kept stream. A generated stream can fill the whole plan; a
      // source stream without a length borrows the file's stated length, but only if no kind was
      // dropped.
      auto take = [&](FFmpegJob::Origin origin, double length) {
        if (origin == FFmpegJob::kGenerated) {
          reach = std::max(reach, expected);
        } else if (origin == FFmpegJob::kFromSource) {
          if (length > 0)
            reach = std::max(reach, length);
          else if (keepsEveryKind)
            reach = std::max(reach, facts.stated > 0 ? facts.stated : expected);
          else
            unknown = true;  // a kind left out may be the longer one
        }
      };
      take(job.videoOrigin, facts.videoLength);
      take(job.audioOrigin, facts.audioLength);
      if (unknown) return QString();
      // The source can only lower the plan, never raise it. With 100 s planned, 60 s written and a
      // kept picture stream of 62 s, the limit becomes 62 - 3.1 = 58.9 s and the result passes.
      if (reach > 0) reachable = std::min(reachable, reach);
    }
  }
  if (written >= shortestAccepted(reachable)) return QString();
  return QStringLiteral("The converted file is shorter than planned: only %1 of %2 were written. "
                        "The source may be damaged or incomplete.")
      .arg(seconds(written), seconds(reachable));
}
