#pragma once
// The media information panel of a subtitle stream (150 points high):
// encoder and language.

#include "StreamInfo.h"
#include "StreamInfoViewCtrl.h"

#include <memory>

class SubtitleStreamInfoViewCtrl : public StreamInfoViewCtrl {
  Q_OBJECT

 public:
  static constexpr int kHeight = 150;

  explicit SubtitleStreamInfoViewCtrl(int width);

  // Fills the values; nothing for no stream.
  void setStreamInfo(const std::shared_ptr<IM_SubPicStreamInfo>& stream);

  QLabel* encodeLabel() const { return labelAt(0); }
  QLineEdit* encodeValue() const { return valueAt(0); }
  QLabel* languageLabel() const { return labelAt(1); }
  QLineEdit* languageValue() const { return valueAt(1); }
};
