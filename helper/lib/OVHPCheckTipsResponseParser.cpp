#include "OVHPCheckTipsResponseParser.h"

void OVHPCheckTipsResponseParser::beginParseWithData(const QByteArray& data, bool hasData) {
  if (!hasData) {
    endParseError();
    return;
  }
  OVHPWebError error;
  const auto document = readDocument(data, &error);
  if (!document) {
    setWebResponseError(error);
    return;
  }
  tipsList_.reset();
  tipsList_ = OVHPTipList::ListFromXMLNode(document->documentElement());
  fireShowTipsDidFinish(webResponseError());
}
