#pragma once
// Whether a conversion that ffmpeg reported as successful wrote all it was
// meant to. ffmpeg ends with status 0 when a source runs out early (a file
// cut off in the middle, a read error taken for its end), so the length of
// the result is compared with the plan.
//
// The plan comes from the length the source states. Where that is exact (an
// index such as MP4's or Matroska's, a frame count in an MP3 header, a DVD
// title's program chain), a result more than 5 % and more than 1 s shorter
// fails. Where it is only an estimate (worked out from the bit rate, or from
// the time stamps of a format that allows gaps such as MPEG-PS and MPEG-TS),
// or where the streams the result keeps end before the longest one, the
// source is asked (only then, so a normal run costs nothing) and the result
// is measured against what it can really give.

#include "FFmpegCommand.h"

#include <QString>

class OutputLengthCheck {
 public:
  // What a probe of the source says about the length a result can reach.
  struct SourceFacts {
    bool readable = false;
    bool estimated = false;   // the stated length is a guess
    double stated = -1;       // seconds; -1 unknown
    bool hasVideo = false;    // a picture stream (attached pictures aside)
    bool hasAudio = false;
    double videoLength = -1;  // the longest picture stream; -1 unknown
    double audioLength = -1;  // the longest sound stream; -1 unknown
  };

  // The least a result planned to last `expected` seconds may last.
  static double shortestAccepted(double expected);

  // Opens the source with libavformat (never longer than timeoutMs).
  static SourceFacts probeSource(const QString& path, int timeoutMs = 5000);

  // "" when `written` seconds are enough for `job`, planned to last
  // `expected` seconds; otherwise the sentence that says what is missing.
  // Unknown lengths (negative) are never held against the result.
  static QString judge(const FFmpegJob& job, double expected, double written);
};
