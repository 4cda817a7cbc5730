#pragma once
// What the format catalogue offers for each codec: display names, the
// choices of the encoding settings window (sizes, frame rates, bit rates,
// sample rates, channel counts) and whether a typed value is allowed.
// Private to the catalogue (FormatItem builds its value lists from here).

#include <QString>
#include <QStringList>
#include <QList>
#include <QSize>

#include <cstdint>

struct FormatVideoCodecCaps {
  QString fourcc;                 // "H264"
  QString name;                   // "H.264"
  QList<QSize> sizes;             // offered sizes, small to large; 4K sizes only with `allows4K`
  QList<double> frameRates;       // small to large
  QList<int> bitrates;            // kbps, small to large; empty: the codec is quality-driven
  bool customSize = true;
  bool customFrameRate = true;
  bool customBitrate = true;
  bool allows4K = false;          // offers sizes above 1920*1080 for 4K formats
  bool sizeFromList = false;      // only the listed sizes are valid (H.263, DV, DNxHD)
  // Bits per second for 23,040,000 pixel-frames per second (1280*720 at 25 fps).
  double baseEstimateBitrate = 2500000;
};

struct FormatAudioCodecCaps {
  QString fourcc;
  QString name;
  QList<int> sampleRates;         // Hz, small to large
  QList<int> channels;            // counts among 1, 2, 6
  QList<int> bitrates;            // kbps, small to large; empty: lossless
  bool customBitrate = false;
  bool lossless = false;
};

// nullptr for a code the catalogue does not know.
const FormatVideoCodecCaps* FormatVideoCodec(const QString& fourcc);
const FormatAudioCodecCaps* FormatAudioCodec(const QString& fourcc);
// Display name of a codec code ("H264" -> "H.264"); the code itself when unknown.
QString FormatCodecDisplayName(const QString& fourcc);
// DV: the only frame rate of a picture height (480 lines 29.97, 576 lines 25).
QList<double> FormatDVFrameRates(int height);
