#include "OVHPInitServerResponseParser.h"

#include "OVHPConfig.h"

void OVHPInitServerResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fireInitServerDidFinish(webResponseError());
}

void OVHPInitServerResponseParser::didEndElement(const QString& name, const QString& text) {
  baseDidEndElement(name, text);
  if (name == OVHPConfig::webConnectResponseSessionIDName())
    sessionID_ = text;
  else if (name == OVHPConfig::webConnectResponseHelperUpdataURLStringName())
    helperUpdateURLString_ = text;
}

void OVHPInitServerResponseParser::didEndDocument() {
  baseDidEndDocument();
  fireInitServerDidFinish(webResponseError());
}
