#pragma once
// The media information panel of a video stream (220 points high): encoder,
// bit rate, resolution, aspect ratio and frame rate.

#include "StreamInfo.h"
#include "StreamInfoViewCtrl.h"

#include <memory>

class VideoStreamInfoViewCtrl : public StreamInfoViewCtrl {
  Q_OBJECT

 public:
  static constexpr int kHeight = 220;

  explicit VideoStreamInfoViewCtrl(int width);

  // Fills the values; nothing for no stream.
  void setStreamInfo(const std::shared_ptr<IM_VideoStreamInfo>& stream);

  // The encoder text of a codec code: its four characters when they are all
  // printable, else its bytes from the least significant upwards (a zero
  // lowest byte skipped, ending at the first other zero byte); empty when
  // that gives nothing.
  static QString encoderText(uint32_t fourCC);

  QLabel* encoderLabel() const { return labelAt(0); }
  QLineEdit* encoderValue() const { return valueAt(0); }
  QLabel* codeRateLabel() const { return labelAt(1); }
  QLineEdit* codeRateValue() const { return valueAt(1); }
  QLabel* resolutionLabel() const { return labelAt(2); }
  QLineEdit* resolutionValue() const { return valueAt(2); }
  QLabel* aspectRatioLabel() const { return labelAt(3); }
  QLineEdit* aspectRatioValue() const { return valueAt(3); }
  QLabel* frameRateLabel() const { return labelAt(4); }
  QLineEdit* frameRateValue() const { return valueAt(4); }
};
