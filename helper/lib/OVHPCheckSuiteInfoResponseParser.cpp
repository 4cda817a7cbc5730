#include "OVHPCheckSuiteInfoResponseParser.h"

void OVHPCheckSuiteInfoResponseParser::beginParseWithData(const QByteArray& data, bool hasData) {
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
  regSuiteInfo_.reset();
  OVHPSuiteInfo info;
  info.loadFromXMLNode(document->documentElement(), true);
  regSuiteInfo_ = info;
  fileCheckSuiteDidFinish(webResponseError());
}
