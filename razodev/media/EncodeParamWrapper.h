#pragma once
// A view of an encode record by key, for the conditions of the Smart-Fit
// rule table. It does not own the record; the getters read it live, so a
// condition sees what earlier steps of the same run already changed. Every
// getter answers 0 while no record is set.
//
// Keys: framerate, width, height, videobitrate, samplerate, channel,
// audiobitrate.

#include "EngineRecords.h"

#include <QString>

#include <optional>

class EncodeParamWrapper {
 public:
  EncodeParamWrapper() = default;
  explicit EncodeParamWrapper(const tagEncodeParamEx* param) { setEncodeParam(param); }
  ~EncodeParamWrapper() { pEncodeParam_ = nullptr; }
  EncodeParamWrapper(const EncodeParamWrapper&) = delete;
  EncodeParamWrapper& operator=(const EncodeParamWrapper&) = delete;

  void setEncodeParam(const tagEncodeParamEx* param) { pEncodeParam_ = param; }
  const tagEncodeParamEx* encodeParam() const { return pEncodeParam_; }

  double framerate() const;
  int width() const;
  int height() const;
  int videobitrate() const;
  int samplerate() const;
  int channel() const;
  int audiobitrate() const;

  // The value of one of the seven keys; nothing for any other name.
  std::optional<double> valueForKey(const QString& key) const;

 private:
  const tagEncodeParamEx* pEncodeParam_ = nullptr;
};
