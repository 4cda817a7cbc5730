#pragma once
// The media information panel of an audio stream (180 points high):
// encoder, bit rate, channel count and sample rate.

#include "StreamInfo.h"
#include "StreamInfoViewCtrl.h"

#include <memory>

class AudioStreamInfoViewCtrl : public StreamInfoViewCtrl {
  Q_OBJECT

 public:
  static constexpr int kHeight = 180;

  explicit AudioStreamInfoViewCtrl(int width);

  // Fills the values; nothing for no stream.
  void setStreamInfo(const std::shared_ptr<IM_AudioStreamInfo>& stream);

  QLabel* encoderLabel() const { return labelAt(0); }
  QLineEdit* encoderValue() const { return valueAt(0); }
  QLabel* codeRateLabel() const { return labelAt(1); }
  QLineEdit* codeRateValue() const { return valueAt(1); }
  QLabel* channelLabel() const { return labelAt(2); }
  QLineEdit* channelValue() const { return valueAt(2); }
  QLabel* sampleRateLabel() const { return labelAt(3); }
  QLineEdit* sampleRateValue() const { return valueAt(3); }
};
