#include "OVHPUploadFileStatusResponseParser.h"

#include "OVHPConfig.h"

void OVHPUploadFileStatusResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fileUploadFileStatusDidFinish(webResponseError());
}

// Only "status" is read, its name compared without regard to case.
void OVHPUploadFileStatusResponseParser::didStartElement(const QString&,
                                                         const QXmlStreamAttributes&) {}

void OVHPUploadFileStatusResponseParser::didEndElement(const QString& name, const QString& text) {
  if (name.compare(OVHPConfig::webConnectResponseStatuesCode(), Qt::CaseInsensitive) == 0)
    uploadFileStatusCode_ = text.isNull() ? QStringLiteral("") : text;
}

void OVHPUploadFileStatusResponseParser::didEndDocument() {
  if (!uploadFileStatusCode_.isNull() && uploadFileStatusCode_.isEmpty())
    setWebResponseError(unexpectedStatusError());
  uploadFileStatus_ =
      uploadFileStatusCode_.toLower() == OVHPConfig::webConnectUploadFileStatusYesCode();
  fileUploadFileStatusDidFinish(webResponseError());
}
