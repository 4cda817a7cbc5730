#include "OVHPCheckRemindResponseParser.h"

void OVHPCheckRemindResponseParser::beginParseWithData(const QByteArray& data, bool hasData) {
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
  remind_.reset();
  OVHPRemind remind;
  remind.loadFromXMLNode(document->documentElement());
  remind_ = remind;
  fireRemindDidFinish(webResponseError());
}
