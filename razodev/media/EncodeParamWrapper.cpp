/*
 * Reads single fields of an encode record, through typed getters or by name. valueForKey hands
 * each known name to its getter, so both routes share the same null check and give the same
 * number.
 */
#include "EncodeParamWrapper.h"

double EncodeParamWrapper::framerate() const {
  return pEncodeParam_ ? pEncodeParam_->video.dFrameRate : 0.0;
}

int EncodeParamWrapper::width() const { return pEncodeParam_ ? pEncodeParam_->video.nWidth : 0; }

int EncodeParamWrapper::height() const { return pEncodeParam_ ? pEncodeParam_->video.nHeight : 0; }

int EncodeParamWrapper::videobitrate() const {
  return pEncodeParam_ ? pEncodeParam_->video.nBitrate : 0;
}

int EncodeParamWrapper::samplerate() const {
  return pEncodeParam_ ? pEncodeParam_->audio.nSampleRate : 0;
}

int EncodeParamWrapper::channel() const { return pEncodeParam_ ? pEncodeParam_->audio.nChannels : 0; }

int EncodeParamWrapper::audiobitrate() const {
  return pEncodeParam_ ? pEncodeParam_->audio.nBitrate : 0;
}

// Names match exactly, including case. Integer results widen to double without loss, so a width of
// 1920 comes back as 1920.0. Without a record a known name still yields 0.0, not an empty
// optional.
std::optional<double> EncodeParamWrapper::valueForKey(const QString& key) const {
  if (key == QLatin1String("framerate")) return framerate();
  if (key == QLatin1String("width")) return width();
  if (key == QLatin1String("height")) return height();
  if (key == QLatin1String("videobitrate")) return videobitrate();
  if (key == QLatin1String("samplerate")) return samplerate();
  if (key == QLatin1String("channel")) return channel();
  if (key == QLatin1String("audiobitrate")) return audiobitrate();
  return std::nullopt;
}
