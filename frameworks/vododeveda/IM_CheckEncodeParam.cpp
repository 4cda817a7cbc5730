/*
 * Corrects an encode record so that its encoder can take it, and answers which of its two parts
 * are usable. The public check copies the video and audio parts, runs checkVideo and checkAudio on
 * the copies and stores a copy back when its check succeeds. Both checks first ask whether an
 * encoder exists and the container takes the format, then look up the codec's row in a limits
 * table and move size, rate, channels and bit rate to permitted values. The order matters:
 * bit-rate and H.264 level limits are worked out from the size, rate and channels already
 * corrected. Unset values pass through when the record marks them automatic.
 */
#include "IM_CheckEncodeParam.h"

#include "EncodeParamAuto.h"
#include "EncoderSupport.h"
#include "EncoderTable.h"
#include "IM_Logger.h"
#include "VuvavadorFunctions.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QList>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// What each codec takes. FFmpeg's encoders list their sample rates and
// channel layouts; sizes, frame rates and bit-rate ranges are not listed
// there and come from the table below (checked against the encoders of
// Debian's FFmpeg: H.263 takes only its five picture sizes, DV only the
// PAL and NTSC pictures, MPEG-1/2 only the standard frame rates, SVT-AV1
// and x265 nothing below 64 pixels, DNxHR nothing below 256×120, MPEG-2
// nothing from 4096 pixels on).

namespace {

constexpr double kNtscRate = 30000.0 / 1001.0;
constexpr double kFilmRate = 24000.0 / 1001.0;
constexpr double kNtscFieldRate = 60000.0 / 1001.0;

struct Size {
  int w;
  int h;
};

// ---- video -----------------------------------------------------------------------

enum class SizeRule { Free, FixedH263, FixedDV };

// One table row. The size columns matter for SizeRule::Free; the fixed rules take their sizes from
// separate lists or constants.
struct VideoLimits {
  AVCodecID codec;
  int minW, minH, maxW, maxH;
  int alignment;           // width and height are multiples of this
  // Not read for codecs with standardRatesOnly, for DV or for DVD pictures, whose rates come from
  // a list or from the TV system.
  double maxFps;
  bool standardRatesOnly;  // MPEG-1/2: 23.976, 24, 25, 29.97, 30, 50, 59.94, 60
  bool takesBitrate;
  // In bit/s, and applied when takesBitrate is true and the record asks for a rate above 0. For
  // DVD the upper bound is replaced by kDvdMaxVideoBitrate.
  int minBitrate, maxBitrate;
  SizeRule sizeRule;
};

constexpr int kMaxInt = std::numeric_limits<int>::max();

// Columns follow VideoLimits by position, so a new field must be added in every row. For free
// sizes keep each minimum a multiple of the alignment: fitFreeSize raises a side to the minimum
// after rounding it down, and an uneven minimum would undo the alignment.
const VideoLimits kVideoLimits[] = {
    {AV_CODEC_ID_H264, 16, 16, 8192, 8192, 2, 240, false, true, 32000, 400000000, SizeRule::Free},
    {AV_CODEC_ID_HEVC, 64, 64, 8192, 8192, 2, 240, false, true, 32000, 400000000, SizeRule::Free},
    {AV_CODEC_ID_MPEG4, 16, 16, 8190, 8190, 2, 120, false, true, 32000, 100000000, SizeRule::Free},
    {AV_CODEC_ID_MPEG2VIDEO, 16, 16, 1920, 1152, 2, 60, true, true, 64000, 80000000, SizeRule::Free},
    {AV_CODEC_ID_MPEG1VIDEO, 16, 16, 4094, 4094, 2, 60, true, true, 32000, 104857200, SizeRule::Free},
    {AV_CODEC_ID_VP8, 16, 16, 16382, 16382, 2, 240, false, true, 32000, 400000000, SizeRule::Free},
    {AV_CODEC_ID_VP9, 16, 16, 16384, 16384, 2, 240, false, true, 32000, 400000000, SizeRule::Free},
    {AV_CODEC_ID_AV1, 64, 64, 8192, 8192, 2, 240, false, true, 32000, 400000000, SizeRule::Free},
    {AV_CODEC_ID_MJPEG, 16, 16, 16384, 16384, 2, 120, false, true, 32000, 800000000, SizeRule::Free},
    {AV_CODEC_ID_WMV1, 16, 16, 4096, 4096, 2, 120, false, true, 32000, 50000000, SizeRule::Free},
    {AV_CODEC_ID_WMV2, 16, 16, 4096, 4096, 2, 120, false, true, 32000, 50000000, SizeRule::Free},
    {AV_CODEC_ID_MSMPEG4V3, 16, 16, 4096, 4096, 2, 120, false, true, 32000, 50000000, SizeRule::Free},
    {AV_CODEC_ID_MSMPEG4V2, 16, 16, 4096, 4096, 2, 120, false, true, 32000, 50000000, SizeRule::Free},
    {AV_CODEC_ID_FLV1, 16, 16, 4094, 4094, 2, 120, false, true, 16000, 20000000, SizeRule::Free},
    {AV_CODEC_ID_THEORA, 16, 16, 16384, 16384, 2, 120, false, true, 32000, 100000000, SizeRule::Free},
    {AV_CODEC_ID_PRORES, 16, 16, 8192, 8192, 2, 120, false, false, 0, kMaxInt, SizeRule::Free},
    {AV_CODEC_ID_DNXHD, 256, 120, 8192, 4320, 2, 120, false, false, 0, kMaxInt, SizeRule::Free},
    {AV_CODEC_ID_GIF, 1, 1, 8192, 8192, 1, 50, false, false, 0, kMaxInt, SizeRule::Free},
    {AV_CODEC_ID_H263, 128, 96, 1408, 1152, 4, 30, false, true, 16000, 20000000, SizeRule::FixedH263},
    {AV_CODEC_ID_DVVIDEO, 720, 480, 720, 576, 16, 30, false, false, 0, kMaxInt, SizeRule::FixedDV},
};

// Codecs outside the table: even sizes and the ranges most encoders take.
constexpr VideoLimits kDefaultVideoLimits = {AV_CODEC_ID_NONE, 16, 16, 4096, 4096, 2, 120, false,
                                            true, 32000, 100000000, SizeRule::Free};

// The first matching row wins, so a second row for a codec would have no effect. The reference
// points to static data and stays valid.
const VideoLimits& videoLimitsFor(AVCodecID codec) {
  for (const auto& l : kVideoLimits)
    if (l.codec == codec) return l;
  return kDefaultVideoLimits;
}

// Kept ascending: nearestRate lets the earlier entry win a tie, so 40 fps, equally far from 30 and
// 50, becomes 30.
constexpr double kStandardRates[] = {kFilmRate, 24.0, 25.0, kNtscRate, 30.0, 50.0, kNtscFieldRate, 60.0};
constexpr Size kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
constexpr Size kPalDvdSizes[] = {{720, 576}, {704, 576}, {352, 576}, {352, 288}};
constexpr Size kNtscDvdSizes[] = {{720, 480}, {704, 480}, {352, 480}, {352, 240}};
// In bit/s. It caps MPEG-1 as well as MPEG-2 when the target is DVD, in place of the codec's own
// maximum.
constexpr int kDvdMaxVideoBitrate = 9800000;
constexpr int kDvVideoBitrate = 25000000;

// Compares squared pixel distances, which order the sizes just as real distances would. For H.263,
// 640×480 is 119808 away from 352×288 but 13312 from 704×576, so it becomes 704×576. On a tie the
// earlier entry stays.
template <std::size_t N>
Size nearestSize(const Size (&sizes)[N], int w, int h) {
  Size best = sizes[0];
  double bestDistance = std::numeric_limits<double>::max();
  for (const Size& s : sizes) {
    const double dx = double(s.w) - w, dy = double(s.h) - h;
    const double d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}

template <std::size_t N>
double nearestRate(const double (&rates)[N], double fps) {
  double best = rates[0];
  for (double r : rates)
    if (std::fabs(r - fps) < std::fabs(best - fps)) best = r;
  return best;
}

// Takes a 64-bit value so that the range is applied before narrowing; the final cast to int
// therefore cannot lose anything.
int clampInt(long long v, int lo, int hi) { return int(std::clamp<long long>(v, lo, hi)); }

// PAL (true) or NTSC: the record's norm, else the nearer family of frame
// rates, else the picture height.
bool isPalPicture(const tagVideoEncParam& v) {
  // An explicit norm settles the question whatever the rate says; other values of dwNorm fall
  // through to the guesses below.
  if (v.dwNorm == 1) return true;
  if (v.dwNorm == 2) return false;
  if (v.dFrameRate > 0) {
    // Example: 24 fps is 1 away from the PAL rates and about 0.024 from the film rate, so it
    // counts as NTSC. A tie also goes to NTSC because the comparison below is strict.
    const double pal = std::min(std::fabs(v.dFrameRate - 25.0), std::fabs(v.dFrameRate - 50.0));
    const double ntsc = std::min({std::fabs(v.dFrameRate - kFilmRate), std::fabs(v.dFrameRate - kNtscRate),
                                  std::fabs(v.dFrameRate - kNtscFieldRate)});
    return pal < ntsc;
  }
  return v.nHeight == 576 || v.nHeight == 288;
}

// A free size brought into [min, max] (keeping its shape) and onto the
// codec's alignment.
void fitFreeSize(tagVideoEncParam& v, const VideoLimits& l) {
  // Both sides must be above 0, since the scale factors below divide by them; checkVideo calls
  // this only when the size is set.
  double w = v.nWidth, h = v.nHeight;
  if (w > l.maxW || h > l.maxH) {
    // The smaller factor makes both sides fit. With the MPEG-2 limits, 3840×2160 gives min(0.5,
    // 0.533), so it becomes 1920×1080. The lower bound of 1 keeps a very thin picture from
    // rounding to 0, which the enlarging step would divide by.
    const double s = std::min(l.maxW / w, l.maxH / h);
    w = std::max(1.0, std::round(w * s));
    h = std::max(1.0, std::round(h * s));
  }
  if (w < l.minW || h < l.minH) {
    // Here the larger factor is needed so that both sides reach the minimum: for HEVC, 100×50
    // gives max(0.64, 1.28) and becomes 128×64.
    const double s = std::max(l.minW / w, l.minH / h);
    w = std::round(w * s);
    h = std::round(h * s);
  }
  // Enlarging can push the other side past its maximum, and then the shape gives way. With a
  // maximum of 4096 and a minimum of 16, 20000×1 shrinks to 4096×1, grows to 65536×16 and is cut
  // to 4096×16.
  int iw = clampInt((long long)w, l.minW, l.maxW);
  int ih = clampInt((long long)h, l.minH, l.maxH);
  // Rounds down, never up, so the result cannot pass the maximum: an alignment of 2 turns 1081
  // into 1080.
  iw -= iw % l.alignment;
  ih -= ih % l.alignment;
  v.nWidth = std::max(iw, l.minW);
  v.nHeight = std::max(ih, l.minH);
}

// ---- H.264 levels ------------------------------------------------------------

struct H264Level {
  uint32_t level;   // level × 10
  long long maxMBPS;  // macroblocks per second
  long long maxFS;    // macroblocks per frame
  long long maxBR;    // kbit/s (Baseline, Main; High allows 1.25 times)
};

// Must stay in ascending order, because checkH264ProfileLevel takes the first entry that fits and
// relies on it being the lowest.
constexpr H264Level kH264Levels[] = {
    {10, 1485, 99, 64},           {11, 3000, 396, 192},         {12, 6000, 396, 384},
    {13, 11880, 396, 768},        {20, 11880, 396, 2000},       {21, 19800, 792, 4000},
    {22, 20250, 1620, 4000},      {30, 40500, 1620, 10000},     {31, 108000, 3600, 14000},
    {32, 216000, 5120, 20000},    {40, 245760, 8192, 20000},    {41, 245760, 8192, 50000},
    {42, 522240, 8704, 50000},    {50, 589824, 22080, 135000},  {51, 983040, 36864, 240000},
    {52, 2073600, 36864, 240000}, {60, 4177920, 139264, 240000}, {61, 8355840, 139264, 480000},
    {62, 16711680, 139264, 800000},
};

constexpr uint32_t kH264Profiles[] = {0, 66, 77, 88, 100, 110, 122, 244};

// Tells whether size, rate and bit rate stay within one level. Values that are not set do not rule
// a level out: a missing rate or bit rate is skipped, and a missing side counts as one macroblock.
bool levelFits(const H264Level& l, const tagVideoEncParam& v) {
  // Partly filled macroblocks count as whole ones: 1920×1080 is 120×68, or 8160 per frame, which
  // passes level 4.0 (8192) but not 3.2 (5120).
  const long long mbW = (std::max(v.nWidth, 1) + 15) / 16;
  const long long mbH = (std::max(v.nHeight, 1) + 15) / 16;
  const long long frame = mbW * mbH;
  // Besides the area, each side is limited to the square root of 8 × maxFS; comparing squares
  // keeps this in whole numbers.
  if (frame > l.maxFS || mbW * mbW > 8 * l.maxFS || mbH * mbH > 8 * l.maxFS) return false;
  // The small allowance absorbs rounding in the frame rate. 176×144 at 15 fps needs 99 × 15 = 1485
  // macroblocks per second, exactly the limit of level 1.0, and a rate a hair above 15 should
  // still fit.
  if (v.dFrameRate > 0 && double(frame) * v.dFrameRate > double(l.maxMBPS) * 1.0001) return false;
  const uint32_t profile = v.VideoParamEx.videoEx.m_h264ParamEx.dwProfile;
  // Turns kbit/s into bit/s, including the 1.25 for profiles from 100 up. At level 4.0 that is 25
  // Mbit/s instead of 20, so 24 Mbit/s fits with profile 100 but needs level 4.1 with 77.
  const double factor = profile >= 100 ? 1250.0 : 1000.0;
  if (v.nBitrate > 0 && double(v.nBitrate) > double(l.maxBR) * factor) return false;
  return true;
}

// Raises the requested level to the lowest one that holds the picture and never lowers it. The
// profile is settled first because levelFits reads it: an unknown value of 100 or more would
// otherwise earn the higher bit-rate limit.
void checkH264ProfileLevel(tagVideoEncParam& v) {
  tagH264ParamEx& h = v.VideoParamEx.videoEx.m_h264ParamEx;
  if (std::find(std::begin(kH264Profiles), std::end(kH264Profiles), h.dwProfile) == std::end(kH264Profiles))
    h.dwProfile = 0;  // unknown profiles: the encoder chooses
  if (h.dwComplexityLevel == 0) return;  // automatic
  for (const H264Level& l : kH264Levels) {
    // A requested level that is not in the table moves on to the next higher one, so 35 starts the
    // search at 40.
    if (l.level < h.dwComplexityLevel) continue;
    if (levelFits(l, v)) {
      h.dwComplexityLevel = l.level;
      return;
    }
  }
  h.dwComplexityLevel = 0;  // no level holds this picture: let the encoder pick
}

// Corrects `v` (a copy of p.video) for the record's container; false when
// it cannot be encoded.
bool checkVideo(tagVideoEncParam& v, const tagEncodeParamEx& p) {
  const EncoderChoice encoder = VideoEncoderFor(v.dwFourCC, false);
  if (encoder.encoder.isEmpty() || !ContainerAccepts(p.dwFourCC, v.dwFourCC)) return false;
  const AVCodecID codec = EncoderCodecIDForFourCC(v.dwFourCC);
  const VideoLimits& l = videoLimitsFor(codec);
  // The DVD rules need an MPEG-1/2 codec as well as a DVD target; another codec keeps its ordinary
  // limits here even when the DVD flag is set.
  const bool dvd = (codec == AV_CODEC_ID_MPEG2VIDEO || codec == AV_CODEC_ID_MPEG1VIDEO) &&
                   (MuxerForContainer(p.dwFourCC) == QLatin1String("dvd") || p.bEncodeDVDVideo != 0);

  // A size or rate that is not set follows the source while it is automatic;
  // otherwise nothing can be encoded from it.
  const bool sizeSet = v.nWidth > 0 && v.nHeight > 0;
  const bool sizeAutomatic = IsAutomaticOfEncParam(&p, kEncAutoResolution);
  const bool rateSet = v.dFrameRate > 0 && std::isfinite(v.dFrameRate);
  const bool rateAutomatic = IsAutomaticOfEncParam(&p, kEncAutoFrameRate);
  // A missing value is acceptable only while its automatic flag is on, and then it stays unset;
  // the corrections below skip it.
  if ((!sizeSet && !sizeAutomatic) || (!rateSet && !rateAutomatic)) return false;

  // Size and rate are tied together in both cases: the TV system is decided once, from the values
  // as they came in, and then fixes both.
  if (dvd || l.sizeRule == SizeRule::FixedDV) {
    bool pal = isPalPicture(v);
    if (l.sizeRule == SizeRule::FixedDV && rateAutomatic && rateSet) {
      // DV following the source: its rate picks the TV system, whatever
      // system the format's defaults name.
      tagVideoEncParam byRate = v;
      // Clearing the norm on a copy makes isPalPicture judge by the frame rate. A record with norm
      // 1 but a rate of 29.97 thus ends as NTSC, 720×480, with norm 2.
      byRate.dwNorm = 0;
      pal = isPalPicture(byRate);
      v.dwNorm = pal ? 1 : 2;
    }
    if (sizeSet) {
      const Size s = l.sizeRule == SizeRule::FixedDV ? (pal ? Size{720, 576} : Size{720, 480})
                     : pal                          ? nearestSize(kPalDvdSizes, v.nWidth, v.nHeight)
                                                    : nearestSize(kNtscDvdSizes, v.nWidth, v.nHeight);
      v.nWidth = s.w;
      v.nHeight = s.h;
    }
    if (rateSet) v.dFrameRate = pal ? 25.0 : kNtscRate;
  } else {
    if (sizeSet) {
      if (l.sizeRule == SizeRule::FixedH263) {
        const Size s = nearestSize(kH263Sizes, v.nWidth, v.nHeight);
        v.nWidth = s.w;
        v.nHeight = s.h;
      } else {
        fitFreeSize(v, l);
      }
    }
    if (rateSet) {
      if (l.standardRatesOnly)
        v.dFrameRate = nearestRate(kStandardRates, v.dFrameRate);
      else
        v.dFrameRate = std::clamp(v.dFrameRate, 1.0, l.maxFps);
    }
  }

  // Bit rates: 0 leaves the rate to the encoder; codecs of a fixed rate or
  // of a quality profile take none.
  if (v.nBitrate < 0) v.nBitrate = 0;
  // Tested before takesBitrate because the DV row has that set to false; the rate is overwritten
  // whatever was asked for.
  if (l.sizeRule == SizeRule::FixedDV) {
    v.nBitrate = kDvVideoBitrate;
  } else if (l.takesBitrate) {
    const int maxRate = dvd ? kDvdMaxVideoBitrate : l.maxBitrate;
    if (v.nBitrate > 0) v.nBitrate = std::clamp(v.nBitrate, l.minBitrate, maxRate);
    // The average was limited to maxRate just before, so the bounds given to std::clamp are in
    // order. For DVD with an average of 8 Mbit/s, a peak of 15 becomes 9.8 and a peak of 0 becomes
    // 8.
    if (v.bIsVBR && v.nBitrate > 0) v.nMaxBitrate = std::clamp(v.nMaxBitrate, v.nBitrate, maxRate);
  }

  // Has to come last, since the level depends on the final size, frame rate and bit rate.
  if (codec == AV_CODEC_ID_H264) checkH264ProfileLevel(v);
  return true;
}

// ---- audio -----------------------------------------------------------------------

struct AudioLimits {
  AVCodecID codec;
  int maxChannels;        // of 1, 2, 6
  int minRate, maxRate;   // Hz, when the encoder lists no rates
  bool takesBitrate;
  // Multiplied by the channel count and combined with the totals below; the stricter bound wins on
  // either side.
  int minPerChannel, maxPerChannel;  // bit/s per channel
  int minTotal, maxTotal;            // bit/s for the whole stream
};

// The rate columns are used when the encoder lists no sample rates of its own. Rows with
// takesBitrate false never have their bit-rate columns read.
const AudioLimits kAudioLimits[] = {
    {AV_CODEC_ID_AAC, 6, 7350, 96000, true, 8000, 256000, 16000, 1536000},
    {AV_CODEC_ID_MP3, 2, 8000, 48000, true, 0, kMaxInt, 8000, 320000},
    {AV_CODEC_ID_MP2, 2, 16000, 48000, true, 0, kMaxInt, 32000, 384000},
    {AV_CODEC_ID_AC3, 6, 32000, 48000, true, 16000, kMaxInt, 32000, 640000},
    {AV_CODEC_ID_EAC3, 6, 32000, 48000, true, 16000, kMaxInt, 32000, 1536000},
    {AV_CODEC_ID_VORBIS, 6, 8000, 192000, true, 16000, 160000, 32000, 960000},
    {AV_CODEC_ID_OPUS, 6, 8000, 48000, true, 6000, 256000, 6000, 1536000},
    {AV_CODEC_ID_WMAV2, 2, 8000, 48000, true, 0, kMaxInt, 24000, 320000},
    {AV_CODEC_ID_WMAV1, 2, 8000, 48000, true, 0, kMaxInt, 24000, 320000},
    {AV_CODEC_ID_FLAC, 6, 1, 655350, false, 0, kMaxInt, 0, kMaxInt},
    {AV_CODEC_ID_ALAC, 6, 1, 384000, false, 0, kMaxInt, 0, kMaxInt},
    {AV_CODEC_ID_PCM_S16LE, 6, 1, 384000, false, 0, kMaxInt, 0, kMaxInt},
    {AV_CODEC_ID_PCM_S16BE, 6, 1, 384000, false, 0, kMaxInt, 0, kMaxInt},
    {AV_CODEC_ID_AMR_NB, 1, 8000, 8000, true, 0, kMaxInt, 4750, 12200},
    {AV_CODEC_ID_AMR_WB, 1, 16000, 16000, true, 0, kMaxInt, 6600, 23850},
};

constexpr AudioLimits kDefaultAudioLimits = {AV_CODEC_ID_NONE, 2, 8000, 48000, true, 0, kMaxInt, 8000, 640000};

const AudioLimits& audioLimitsFor(AVCodecID codec) {
  for (const auto& l : kAudioLimits)
    if (l.codec == codec) return l;
  return kDefaultAudioLimits;
}

// The sample rates the encoder lists; empty when it takes any.
QList<int> encoderSampleRates(const QString& encoderName) {
  QList<int> rates;
  const AVCodec* c = avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
  // The list ends with a 0 entry. A null list leaves the result empty, which checkAudio takes as a
  // sign to use the table's range.
  if (const int* listed = EncoderListedSampleRates(c))
    for (const int* r = listed; *r; ++r) rates.append(*r);
  return rates;
}

// Of 1, 2 and 6 channels, those the encoder takes (all when it lists no
// layouts) up to the codec's limit.
QList<int> encoderChannelCounts(const QString& encoderName, int maxChannels) {
  // A set, because several layouts can share one channel count.
  QSet<int> listed;
  const AVCodec* c = avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
  if (const AVChannelLayout* layouts = EncoderListedChannelLayouts(c))
    for (const AVChannelLayout* l = layouts; l->nb_channels; ++l) listed.insert(l->nb_channels);
  QList<int> counts;
  // The ascending order is relied on by checkAudio when it picks a replacement. The result is
  // empty when the encoder lists layouts but none has a permitted count.
  for (int n : {1, 2, 6})
    if (n <= maxChannels && (listed.isEmpty() || listed.contains(n))) counts.append(n);
  return counts;
}

// The list must not be empty, as first() needs an element. A tie goes to the higher rate: 46050
// lies 1950 from both 44100 and 48000 and becomes 48000.
int nearestSampleRate(const QList<int>& rates, int wanted) {
  int best = rates.first();
  for (int r : rates) {
    const long long d = std::llabs((long long)r - wanted);
    const long long bestD = std::llabs((long long)best - wanted);
    if (d < bestD || (d == bestD && r > best)) best = r;
  }
  return best;
}

bool checkAudio(tagAudioEncParam& a, const tagEncodeParamEx& p, bool dvd) {
  const EncoderChoice encoder = AudioEncoderFor(a.dwFourCC);
  if (encoder.encoder.isEmpty() || !ContainerAccepts(p.dwFourCC, a.dwFourCC)) return false;
  const AVCodecID codec = EncoderCodecIDForFourCC(a.dwFourCC);
  const AudioLimits& l = audioLimitsFor(codec);

  const bool rateSet = a.nSampleRate > 0;
  const bool channelsSet = a.nChannels > 0;
  // As with video, an unset value is accepted only while it is automatic, and it is then left
  // unset.
  if ((!rateSet && !IsAutomaticOfEncParam(&p, kEncAutoSampleRate)) ||
      (!channelsSet && !IsAutomaticOfEncParam(&p, kEncAutoChannels)))
    return false;

  if (rateSet) {
    QList<int> rates = encoderSampleRates(encoder.encoder);
    // Replaces whatever the encoder lists, so any set rate becomes 48000.
    if (dvd) rates = {48000};  // DVD-Video audio is always 48 kHz
    a.nSampleRate = rates.isEmpty() ? std::clamp(a.nSampleRate, l.minRate, l.maxRate)
                                    : nearestSampleRate(rates, a.nSampleRate);
  }
  if (channelsSet) {
    const QList<int> counts = encoderChannelCounts(encoder.encoder, l.maxChannels);
    if (counts.isEmpty()) return false;
    if (!counts.contains(a.nChannels)) {
      // The largest count below the wanted one, else the smallest there is.
      int chosen = counts.first();
      // The counts ascend, so the last match is the largest one below the request: with 1, 2 and 6
      // available, 5 channels become 2 and 8 become 6. If only 2 is available, a request for 1
      // finds no match and gets 2.
      for (int n : counts)
        if (n < a.nChannels) chosen = n;
      a.nChannels = chosen;
    }
  }

  if (a.nBitrate < 0) a.nBitrate = 0;
  if (l.takesBitrate && a.nBitrate > 0) {
    // Unset channels count as one, which gives the narrowest per-channel range.
    const long long channels = std::max(1, a.nChannels);
    long long lo = std::max<long long>(l.minTotal, l.minPerChannel * channels);
    // Widened to 64 bits because maxPerChannel may be kMaxInt. For stereo AAC the range is 16000
    // to min(1536000, 512000), so 600000 comes down to 512000.
    long long hi = std::min<long long>(l.maxTotal, (long long)l.maxPerChannel * channels);
    // MPEG audio at the lower sample rates (MPEG-2 layers) tops out at 160 kbit/s.
    if ((codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_MP2) && a.nSampleRate > 0 && a.nSampleRate < 32000)
      hi = std::min<long long>(hi, 160000);
    if ((codec == AV_CODEC_ID_MP3 || codec == AV_CODEC_ID_MP2) && a.nSampleRate >= 32000)
      lo = std::max<long long>(lo, 32000);
    // Vorbis at the lower sample rates takes far less.
    if (codec == AV_CODEC_ID_VORBIS && a.nSampleRate > 0 && a.nSampleRate < 32000)
      hi = std::min<long long>(hi, 48000LL * channels);
    if (dvd && codec == AV_CODEC_ID_AC3) hi = std::min<long long>(hi, 448000);
    // std::clamp is undefined when the lower bound exceeds the upper one; should the limits above
    // ever cross, the lower bound wins.
    if (hi < lo) hi = lo;
    a.nBitrate = clampInt(a.nBitrate, int(lo), int(hi));
    if (a.bIsVBR) a.nMaxBitrate = std::max(a.nMaxBitrate, a.nBitrate);
  }
  return true;
}

}  // namespace

// Created on first use; the language makes that initialisation thread-safe.
IM_CheckEncodeParam& IM_CheckEncodeParam::defaultCheckEncodeParam() {
  static IM_CheckEncodeParam shared;
  return shared;
}

// Returns 0x101 when both parts are valid, 0x100 when only audio is and 0x1 when only video is. A
// null record or an exception gives 0.
int IM_CheckEncodeParam::checkInputParamforUserInputParamEX(tagEncodeParamEx* param) {
  if (!param) return 0;
  const int32_t autoFlag = param->encAutoFlag;
  bool videoValid = true;
  bool audioValid = true;
  try {
    // Each part is checked on a copy so that an invalid one stays exactly as it was.
    if (param->bVideoDisable == 0) {
      tagVideoEncParam video = param->video;
      videoValid = checkVideo(video, *param);
      if (videoValid) param->video = video;
    }
    if (param->bAudioDisable == 0) {
      tagAudioEncParam audio = param->audio;
      // Unlike the test in checkVideo, this one ignores the codec: the flag or the DVD muxer alone
      // brings the 48 kHz rule.
      const bool dvd = param->bEncodeDVDVideo != 0 ||
                       MuxerForContainer(param->dwFourCC) == QLatin1String("dvd");
      audioValid = checkAudio(audio, *param, dvd);
      if (audioValid) param->audio = audio;
    }
  } catch (const std::exception& e) {
    IM_Logger::share().error(QStringLiteral("checkInputParamforUserInputParamEX: %1").arg(QString::fromUtf8(e.what())));
    return 0;
  }
  param->encAutoFlag = autoFlag;
  if (!videoValid)
    IM_Logger::share().info(QStringLiteral("checkInputParamforUserInputParamEX: video %1 cannot be encoded into %2")
                                .arg(FourCCToString(param->video.dwFourCC), FourCCToString(param->dwFourCC)));
  if (!audioValid)
    IM_Logger::share().info(QStringLiteral("checkInputParamforUserInputParamEX: audio %1 cannot be encoded into %2")
                                .arg(FourCCToString(param->audio.dwFourCC), FourCCToString(param->dwFourCC)));
  return (videoValid ? 0x1 : 0) | (audioValid ? 0x100 : 0);
}
