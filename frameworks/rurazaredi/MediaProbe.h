#pragma once
// Reads the facts of a media file in process with libavformat: container,
// duration, size, bit rate, tags and one program with its video, audio and
// subtitle streams. Never hangs: every probe has a deadline and can be
// cancelled. Thread-safe; probes may run in parallel.

#include "OVMediaFileInfo.h"

#include <QByteArray>
#include <QString>

#include <atomic>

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

// Sends FFmpeg's messages (errors and worse) to the logger at debug level,
// a limited number per minute. Called by the probes; safe to call again.
// A level set with av_log_set_level() before the first call is kept.
void ProbeInstallFFmpegLogging();

// Clockwise degrees (0…359) that turn a video stream's stored picture
// upright, from its display matrix; 0 when it has none.
struct AVStream;
int ProbeStreamRotation(const AVStream* stream);
