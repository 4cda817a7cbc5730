#pragma once
// The answer to the tips request: the list of tips under the root element.
// An answer that cannot be read keeps nothing and sends no callback; else
// showTipsDidFinish.

#include <memory>

#include "OVHPTipList.h"
#include "OVHPWebResponseParser.h"

class OVHPCheckTipsResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  // Null until an answer was read.
  std::shared_ptr<OVHPTipList> tipsList() const { return tipsList_; }

  void beginParseWithData(const QByteArray& data, bool hasData = true) override;

 private:
  std::shared_ptr<OVHPTipList> tipsList_;
};
