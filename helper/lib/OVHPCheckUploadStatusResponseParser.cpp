#include "OVHPCheckUploadStatusResponseParser.h"

#include "OVHPConfig.h"

void OVHPCheckUploadStatusResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fileCheckUploadStatusDidFinish(webResponseError());
}

// Only "status" is read, its name compared without regard to case.
void OVHPCheckUploadStatusResponseParser::didStartElement(const QString&,
                                                          const QXmlStreamAttributes&) {}

void OVHPCheckUploadStatusResponseParser::didEndElement(const QString& name, const QString& text) {
  if (name.compare(OVHPConfig::webConnectResponseStatuesCode(), Qt::CaseInsensitive) == 0)
    stringStatusCode_ = text.isNull() ? QStringLiteral("") : text;
}

void OVHPCheckUploadStatusResponseParser::didEndDocument() {
  if (!stringStatusCode_.isNull() && stringStatusCode_.isEmpty())
    setWebResponseError(unexpectedStatusError());
  fileCheckUploadStatusDidFinish(webResponseError());
}
