/*
 * Answers questions about encoders by looking them up by name in libavcodec and fitting a wanted
 * sample rate or channel count to what the encoder lists. An unknown encoder and one without a
 * list both come back as a null list, which the fitting functions take as no listed restriction.
 * Only the availability answers are cached, under a lock; the other functions look the encoder up
 * on each call.
 */
#include "EncoderSupport.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QHash>
#include <QMutex>

#include <cstdlib>

namespace {

QMutex g_lock;
QHash<QString, bool> g_available;

const AVCodec* encoderNamed(const QString& name) {
  if (name.isEmpty()) return nullptr;
  const QByteArray latin = name.toLatin1();
  return avcodec_find_encoder_by_name(latin.constData());
}

// One list of avcodec_get_supported_config(); nullptr for "any".
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
const void* supportedConfig(const AVCodec* codec, AVCodecConfig config) {
  const void* list = nullptr;
  // A failed query also gives nullptr, so callers treat it like an encoder that takes any value.
  if (!codec || avcodec_get_supported_config(nullptr, codec, config, 0, &list, nullptr) < 0)
    return nullptr;
  return list;
}
#endif

}  // namespace

const int* EncoderListedSampleRates(const AVCodec* codec) {
  // Accepting null lets callers pass the result of encoderNamed straight in.
  if (!codec) return nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
  return static_cast<const int*>(supportedConfig(codec, AV_CODEC_CONFIG_SAMPLE_RATE));
#else
  return codec->supported_samplerates;
#endif
}

const AVChannelLayout* EncoderListedChannelLayouts(const AVCodec* codec) {
  if (!codec) return nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(61, 13, 100)
  return static_cast<const AVChannelLayout*>(supportedConfig(codec, AV_CODEC_CONFIG_CHANNEL_LAYOUT));
#else
  return codec->ch_layouts;
#endif
}

bool EncoderIsAvailable(const QString& encoderName) {
  if (encoderName.isEmpty()) return false;
  QMutexLocker l(&g_lock);
  auto it = g_available.constFind(encoderName);
  if (it != g_available.constEnd()) return *it;
  const bool found = encoderNamed(encoderName) != nullptr;
  // Misses are cached as well, so an absent encoder is searched for only once per process.
  g_available.insert(encoderName, found);
  return found;
}

int EncoderSampleRateFor(const QString& encoderName, int wanted) {
  if (wanted <= 0) return 0;
  const int* rates = EncoderListedSampleRates(encoderNamed(encoderName));
  if (!rates || !rates[0]) return wanted;
  int best = 0;
  for (const int* r = rates; *r; ++r) {
    if (*r == wanted) return wanted;
    const int d = std::abs(*r - wanted);
    const int bestD = std::abs(best - wanted);
    // The test for 0 takes the first rate unconditionally. Without it, 8000 wanted from a list of
    // just 48000 would leave 0, as 0 is nearer. On a tie the higher rate wins: 46050 lies 1950
    // from both 44100 and 48000 and gives 48000.
    if (best == 0 || d < bestD || (d == bestD && *r > best)) best = *r;
  }
  return best;
}

int EncoderChannelsFor(const QString& encoderName, int wanted) {
  if (wanted <= 0) return 0;
  const AVChannelLayout* layouts = EncoderListedChannelLayouts(encoderNamed(encoderName));
  if (!layouts || layouts[0].nb_channels == 0) {
    // Encoders that leave the layout open still have limits of their own.
    static const QHash<QString, int> kMax{{QStringLiteral("libmp3lame"), 2},
                                          {QStringLiteral("libshine"), 2},
                                          {QStringLiteral("libopencore_amrnb"), 1},
                                          {QStringLiteral("libvo_amrwbenc"), 1},
                                          {QStringLiteral("wmav1"), 2},
                                          {QStringLiteral("wmav2"), 2},
                                          {QStringLiteral("libtwolame"), 2},
                                          {QStringLiteral("alac"), 8},
                                          {QStringLiteral("libvorbis"), 8},
                                          {QStringLiteral("libopus"), 8},
                                          {QStringLiteral("aac"), 8},
                                          {QStringLiteral("flac"), 8}};
    // A name not in the table gives 0, meaning no known limit, and the wanted count passes
    // through. Six channels become 2 for libmp3lame and stay 6 for aac.
    const int max = kMax.value(encoderName, 0);
    return max > 0 ? std::min(wanted, max) : wanted;
  }
  // For layouts of 1, 2 and 6 channels, 4 wanted gives 2. For 2 and 6, 1 wanted finds nothing
  // below and gives the smallest, 2. The whole list is scanned, so its order does not matter.
  int below = 0;
  int smallest = 0;
  for (const AVChannelLayout* l = layouts; l->nb_channels; ++l) {
    const int n = l->nb_channels;
    if (n == wanted) return wanted;
    if (n < wanted && n > below) below = n;
    if (smallest == 0 || n < smallest) smallest = n;
  }
  return below > 0 ? below : smallest;
}

bool EncoderTakesBitrate(const QString& encoderName) {
  const AVCodec* c = encoderNamed(encoderName);
  if (!c) return false;
  const AVCodecDescriptor* d = avcodec_descriptor_get(c->id);
  // Without a descriptor the codec is assumed to take a bit rate.
  if (!d) return true;
  // Lossless-only codecs (PCM, FLAC, ALAC, FFV1…) have no rate to set.
  return !((d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY));
}
