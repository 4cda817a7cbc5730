#pragma once
// Reads the facts of a media file in process with libavformat: container,
// duration, size, bit rate, tags and one program with its video, audio and
// subtitle streams. Never hangs: every probe has a deadline and can be
// cancelled. Thread-safe; probes may run in parallel.

#include "OVMediaFileInfo.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>

struct ProbeOptions {
  int timeoutMs = 15000;                       // the whole probe, opening included
  const std::atomic_bool* cancel = nullptr;    // set from another thread to stop
};

// Always answers an object. isValid() false means the file could not be
// read as media; errorString() says why in words for the user ("The file is
// empty.", "The file is not a media file or is damaged.", …).
OVMediaFileInfoPtr ProbeMediaFile(const QString& path, const ProbeOptions& options = {});

// The same over bytes in memory; nameHint (a file name) helps to guess the
// format by its extension and becomes the info's filePath.
OVMediaFileInfoPtr ProbeMediaData(const QByteArray& data, const QString& nameHint,
                                  const ProbeOptions& options = {});

// The average bit rate of one stream of a file (`streamIndex` as the probe
// numbers streams), in bits per second, counted from its packets: their
// bytes over the time they span. For streams whose container records no rate
// (most Matroska and WebM audio). Reads the whole file, so it is asked only
// when a decision needs the rate; the answer is remembered for the file as it
// is (path, size, time of change), a failure too, so that a slow file is not
// read again for every question. 0 when the file cannot be read to its end
// within `timeoutMs` or the stream has no timed packets. A `timeoutMs` of 0
// answers only from what was remembered and reads nothing.
int32_t ProbeStreamBitRateFromPackets(const QString& path, int streamIndex, int timeoutMs = 5000);

// Sends FFmpeg's messages (errors and worse) to the logger at debug level,
// a limited number per minute. Called by the probes; safe to call again.
// A level set with av_log_set_level() before the first call is kept.
void ProbeInstallFFmpegLogging();

// Clockwise degrees (0…359) that turn a video stream's stored picture
// upright, from its display matrix; 0 when it has none.
struct AVStream;
int ProbeStreamRotation(const AVStream* stream);
