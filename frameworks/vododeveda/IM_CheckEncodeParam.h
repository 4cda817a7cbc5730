#pragma once
// Checks an encode record against what its encoders accept and corrects it
// in place. The answer: low byte non-zero when the video part is valid, next
// byte non-zero when the audio part is valid (a disabled part is valid).

#include "EngineRecords.h"

class IM_CheckEncodeParam {
 public:
  static IM_CheckEncodeParam& defaultCheckEncodeParam();
  int checkInputParamforUserInputParamEX(tagEncodeParamEx* param);
};
