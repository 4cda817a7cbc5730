#pragma once
// The answer to the ads-list request: every "info" of every "product" of the
// root's first "message", in document order. Reports checkAdsDidFinish for
// every answer, an empty list when it cannot be read; nothing when there is
// no answer.

#include <QList>

#include "OVHPAdsInfo.h"
#include "OVHPWebResponseParser.h"

class OVHPCheckAdsResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  const QList<OVHPAdsInfo>& adsArray() const { return adsArray_; }

  void beginParseWithData(const QByteArray& data, bool hasData = true) override;

 private:
  QList<OVHPAdsInfo> adsArray_;
};
