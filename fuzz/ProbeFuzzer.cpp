// libFuzzer target: probing arbitrary bytes must never crash, hang, leak or
// answer an inconsistent result.

#include "MediaProbe.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

// The file name steers FFmpeg's format guess for formats without a
// signature; it follows the input's size so the bytes stay untouched.
const char* const kNames[] = {"input",     "input.mp4", "input.mkv", "input.wav", "input.mp3",
                              "input.mpg", "input.ts",  "input.srt", "input.ass", "input.aac",
                              "input.ac3", "input.h264", "input.m4v", "input.flac", "input.vob",
                              "input.avi"};

// Traps instead of returning an error, so that libFuzzer reports a broken rule as a crash.
void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// libFuzzer calls this once before the first input; silencing FFmpeg here keeps its messages on
// damaged input out of the run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  av_log_set_level(AV_LOG_QUIET);
  ProbeInstallFFmpegLogging();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  // The 16 names are chosen by remainder: 20 bytes give index 4, "input.mp3".
  const char* name = kNames[size % (sizeof kNames / sizeof kNames[0])];
  ProbeOptions options;
  // Bounds one probe to ten seconds.
  options.timeoutMs = 10000;
  const OVMediaFileInfoPtr info = ProbeMediaData(bytes, QString::fromLatin1(name), options);

  // These hold for failed probes too: a result object exists, and it reports the input's size.
  check(info != nullptr);
  check(info->fileSize() == qint64(size));
  // Exactly one of the two must be true: the result is valid, or it carries an error text.
  check(info->isValid() != !info->errorString().isEmpty());
  check(std::isfinite(info->duration()) && info->duration() >= 0);
  if (!info->isValid()) return 0;
  // From here the result is valid, which requires one program with at least one video or audio
  // stream; subtitles alone do not count.
  check(info->programInfos().count() == 1);
  const ProgramInfoPtr program = info->programInfos().itemAtIndex(0);
  check(program && program->videoStreamInfos().count() + program->audioStreamInfos().count() > 0);
  for (const auto& v : program->videoStreamInfos().items()) {
    const VideoSrcInfo src = v->videoSrcInfo();
    check(src.width >= 0 && src.height >= 0 && std::isfinite(src.frameRate) && src.frameRate >= 0);
    // Rotation must already be normalised: 270 passes, -90 and 360 do not.
    check(v->rotation() >= 0 && v->rotation() < 360 && v->bitRate() >= 0);
  }
  for (const auto& a : program->audioStreamInfos().items())
    check(a->audioInfo().sampleRate >= 0 && a->audioInfo().channels >= 0 && a->bitRate() >= 0);
  for (const auto& s : program->subPicStreamInfos().items()) check(s->ID() >= 0);
  return 0;
}
