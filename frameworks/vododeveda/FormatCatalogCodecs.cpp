/*
 * Holds two fixed tables, one of video and one of audio codecs, and answers lookups by
 * four-character code. Each table is built once, on its first lookup, and is not changed
 * afterwards, so the pointers handed out stay valid while the program runs. Video entries start
 * from general defaults, which the more restricted codecs then replace; the 4K sizes are added in
 * a last pass.
 */
#include "FormatCatalogCodecs.h"


#include <vector>

namespace {

QList<QSize> generalSizes() {
  return {{320, 240}, {426, 240}, {640, 360}, {640, 480}, {720, 480}, {854, 480}, {720, 576},
          {960, 540}, {1024, 576}, {1280, 720}, {1920, 1080}};
}
// All of these are wider than 1920, so appending them to the general sizes keeps the list running
// from small to large.
QList<QSize> sizes4K() { return {{2560, 1440}, {3840, 2160}, {4096, 2160}}; }

const QList<double> kGeneralRates = {10, 12, 15, 20, 23.976, 24, 25, 29.97, 30, 50, 59.94, 60};
const QList<double> kMpegRates = {23.976, 24, 25, 29.97, 30, 50, 59.94, 60};
const QList<int> kGeneralBitrates = {256, 384, 512, 768, 1000, 1200, 1500, 2000, 2500, 3000, 4000,
                                     5000, 6000, 8000, 10000, 12000, 15000, 20000};

std::vector<FormatVideoCodecCaps> makeVideo() {
  std::vector<FormatVideoCodecCaps> v;
  // Returns a reference into the vector. The next push_back may move the elements, so a caller
  // must finish with the reference before calling `add` again.
  auto add = [&](const char* fourcc, const char* name, double base) -> FormatVideoCodecCaps& {
    FormatVideoCodecCaps c;
    c.fourcc = QString::fromLatin1(fourcc);
    c.name = QString::fromLatin1(name);
    c.sizes = generalSizes();
    c.frameRates = kGeneralRates;
    c.bitrates = kGeneralBitrates;
    c.baseEstimateBitrate = base;
    v.push_back(c);
    return v.back();
  };
  // Adds bit rates above the general maximum of 20000, which keeps the list ascending. The sizes
  // follow in the loop at the end, driven by the flag.
  auto with4K = [](FormatVideoCodecCaps& c) {
    c.allows4K = true;
    c.bitrates << 25000 << 30000 << 40000 << 50000;
  };
  with4K(add("H264", "H.264", 2500000));
  with4K(add("HEVC", "HEVC", 1500000));
  with4K(add("VP90", "VP9", 1800000));
  with4K(add("AV01", "AV1", 1300000));
  add("MP4V", "MPEG-4", 4000000);
  add("VP80", "VP8", 3000000);
  add("THEO", "Theora", 3500000);
  add("WMV2", "WMV", 5000000);
  add("FLV1", "Sorenson Spark", 5000000);
  {
    auto& c = add("MJPG", "Motion JPEG", 20000000);
    c.bitrates = {5000, 8000, 10000, 15000, 20000, 30000, 40000, 50000};
  }
  {
    // Custom sizes stay allowed here, so the listed sizes are suggestions, while the frame rates
    // are a closed list.
    auto& c = add("MP1V", "MPEG-1", 8000000);
    c.sizes = {{352, 240}, {352, 288}, {640, 480}, {720, 480}, {720, 576}};
    c.frameRates = kMpegRates;
    c.customFrameRate = false;
    c.bitrates = {512, 768, 1000, 1150, 1500, 2000, 2500, 3000, 4000};
  }
  {
    auto& c = add("MP2V", "MPEG-2", 6000000);
    c.sizes = {{352, 240}, {352, 288}, {352, 480}, {352, 576}, {640, 480}, {720, 480},
               {720, 576}, {1280, 720}, {1440, 1080}, {1920, 1080}};
    c.frameRates = kMpegRates;
    c.customFrameRate = false;
    c.bitrates = {1000, 1500, 2000, 3000, 4000, 5000, 6000, 8000, 9800, 12000, 15000, 20000};
  }
  {
    auto& c = add("H263", "H.263", 5000000);
    c.sizes = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    c.customSize = false;
    c.sizeFromList = true;
    c.frameRates = {10, 12, 15, 20, 25, 29.97};
    c.customFrameRate = false;
    c.bitrates = {64, 128, 256, 384, 512, 768, 1000, 1500, 2000};
  }
  {
    auto& c = add("DVSD", "DV", 55600000);
    c.sizes = {{720, 480}, {720, 576}};
    c.customSize = false;
    c.sizeFromList = true;
    c.frameRates = {25, 29.97};  // narrowed by the picture height (FormatDVFrameRates)
    c.customFrameRate = false;
    c.bitrates = {25000};
    c.customBitrate = false;
  }
  {
    // Sets the flag directly instead of using `with4K`, which would put bit rates into a list that
    // must stay empty. The clear is needed because `add` has already filled in the general rates.
    auto& c = add("APCN", "Apple ProRes 422", 54500000);
    c.allows4K = true;
    c.bitrates.clear();  // the profile sets the rate
    c.customBitrate = false;
  }
  {
    auto& c = add("AVDN", "Avid DNxHD", 53800000);
    c.sizes = {{1280, 720}, {1920, 1080}};
    c.customSize = false;
    c.sizeFromList = true;
    c.frameRates = {23.976, 24, 25, 29.97, 50, 59.94};
    c.customFrameRate = false;
    c.bitrates.clear();
    c.customBitrate = false;
  }
  // Runs after the individual adjustments, so a replaced size list cannot lose the additions.
  // H.264 ends up with 11 general and 3 larger sizes.
  for (auto& c : v)
    if (c.allows4K) c.sizes += sizes4K();
  return v;
}

std::vector<FormatAudioCodecCaps> makeAudio() {
  std::vector<FormatAudioCodecCaps> v;
  auto add = [&](const char* fourcc, const char* name, QList<int> rates, QList<int> channels,
                 QList<int> bitrates, bool custom) {
    FormatAudioCodecCaps c;
    c.fourcc = QString::fromLatin1(fourcc);
    c.name = QString::fromLatin1(name);
    c.sampleRates = std::move(rates);
    c.channels = std::move(channels);
    c.bitrates = std::move(bitrates);
    c.customBitrate = custom;
    // Derived from the stored list, because the parameter has been moved from by now. FLAC passes
    // {} and becomes lossless; MP3 passes ten rates and does not.
    c.lossless = c.bitrates.isEmpty();
    v.push_back(c);
  };
  const QList<int> lossyRates = {22050, 32000, 44100, 48000};
  const QList<int> losslessRates = {22050, 32000, 44100, 48000, 88200, 96000};
  // Codes are padded to four characters and the blank is part of the key: "AAC " is found, "AAC"
  // is not.
  add("AAC ", "AAC", {16000, 22050, 32000, 44100, 48000}, {1, 2, 6},
      {32, 48, 64, 96, 128, 160, 192, 224, 256, 320}, true);
  add("MP3 ", "MP3", lossyRates, {1, 2}, {32, 48, 64, 96, 128, 160, 192, 224, 256, 320}, false);
  add("MP2A", "MP2", {32000, 44100, 48000}, {1, 2}, {64, 96, 128, 160, 192, 224, 256, 320, 384}, false);
  add("AC3 ", "AC-3", {32000, 44100, 48000}, {1, 2, 6},
      {96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640}, false);
  add("EAC3", "E-AC-3", {32000, 44100, 48000}, {1, 2, 6},
      {96, 128, 160, 192, 224, 256, 320, 384, 448, 512, 640}, false);
  add("VORB", "Vorbis", lossyRates, {1, 2, 6}, {64, 96, 128, 160, 192, 224, 256, 320}, true);
  add("OPUS", "Opus", {48000}, {1, 2, 6}, {32, 48, 64, 96, 128, 160, 192, 256}, true);
  add("WMA2", "WMA", lossyRates, {1, 2}, {32, 48, 64, 96, 128, 160, 192}, false);
  add("FLAC", "FLAC", {22050, 32000, 44100, 48000, 88200, 96000, 192000}, {1, 2, 6}, {}, false);
  add("ALAC", "Apple Lossless", losslessRates, {1, 2, 6}, {}, false);
  // The three PCM codes stay separate entries but share one display name, so that name cannot be
  // mapped back to a code.
  add("sowt", "PCM", losslessRates, {1, 2, 6}, {}, false);
  add("twos", "PCM", losslessRates, {1, 2, 6}, {}, false);
  add("PCM ", "PCM", losslessRates, {1, 2, 6}, {}, false);
  return v;
}

const std::vector<FormatVideoCodecCaps>& videoTable() {
  static const std::vector<FormatVideoCodecCaps> table = makeVideo();
  return table;
}
const std::vector<FormatAudioCodecCaps>& audioTable() {
  static const std::vector<FormatAudioCodecCaps> table = makeAudio();
  return table;
}

}  // namespace

// Compares exactly, case included. The result points into the table, so the caller must not delete
// it.
const FormatVideoCodecCaps* FormatVideoCodec(const QString& fourcc) {
  for (const auto& c : videoTable())
    if (c.fourcc == fourcc) return &c;
  return nullptr;
}

const FormatAudioCodecCaps* FormatAudioCodec(const QString& fourcc) {
  for (const auto& c : audioTable())
    if (c.fourcc == fourcc) return &c;
  return nullptr;
}

// "icod" is in neither table and gets its name here. An unknown code comes back without its
// padding, "ABC " as "ABC".
QString FormatCodecDisplayName(const QString& fourcc) {
  if (const auto* v = FormatVideoCodec(fourcc)) return v->name;
  if (const auto* a = FormatAudioCodec(fourcc)) return a->name;
  if (fourcc == QLatin1String("icod")) return QStringLiteral("Apple Intermediate");
  return fourcc.trimmed();
}

// A height other than 576 or 480, such as 0 for one not yet chosen, leaves both rates on offer.
QList<double> FormatDVFrameRates(int height) {
  if (height == 576) return {25};
  if (height == 480) return {29.97};
  return {25, 29.97};
}
