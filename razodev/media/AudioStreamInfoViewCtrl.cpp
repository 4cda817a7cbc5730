/*
 * Builds the four rows of the audio panel and writes a stream's facts into them as text. The order
 * of the labels given to the base class must match the row numbers behind encoderValue() to
 * sampleRateValue().
 */
#include "AudioStreamInfoViewCtrl.h"

#include "Bundle.h"
#include "GolobFun.h"
#include "MediaInfoFields.h"
#include "VuvavadorFunctions.h"

#include <QLineEdit>

namespace {
QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }
}  // namespace

AudioStreamInfoViewCtrl::AudioStreamInfoViewCtrl(int width)
    : StreamInfoViewCtrl(localized("Audio Stream"),
                         {localized("Encoder:"), localized("Bit Rate:"), localized("Channel:"),
                          localized("Sample Rate:")},
                         width, kHeight) {}

void AudioStreamInfoViewCtrl::setStreamInfo(const std::shared_ptr<IM_AudioStreamInfo>& stream) {
  // With no stream the method returns before any write, so the values of an earlier stream stay in
  // the fields.
  if (!stream) return;
  setMediaInfoValue(encoderValue(), FourCCToString(stream->fourCC()));
  setMediaInfoValue(codeRateValue(), GolobFun::speed(stream->bitRate()));
  const AudioStreamFacts facts = stream->audioInfo();
  setMediaInfoValue(channelValue(), QString::number(facts.channels));
  setMediaInfoValue(sampleRateValue(), QString::number(facts.sampleRate));
}
