#pragma once
// The answer to the reminder request: the reminder page described by the
// root element. An answer that cannot be read keeps nothing and sends no
// callback; else checkRemindDidFinish.

#include <optional>

#include "OVHPRemind.h"
#include "OVHPWebResponseParser.h"

class OVHPCheckRemindResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  // No value until an answer was read.
  const std::optional<OVHPRemind>& remind() const { return remind_; }

  void beginParseWithData(const QByteArray& data, bool hasData = true) override;

 private:
  std::optional<OVHPRemind> remind_;
};
