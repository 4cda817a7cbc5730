#pragma once
// The answer to the upload-status request: the text of "status" (the element
// name compared without regard to case), "open" or "close". A status element
// with empty text sets the error code 2. Reports checkUploadStatusDidFinish.

#include "OVHPWebResponseParser.h"

class OVHPCheckUploadStatusResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  // Null until a status element was read.
  QString stringStatusCode() const { return stringStatusCode_; }
  bool isDirectUpload() const { return isDirectUpload_; }
  void setIsDirectUpload(bool direct) { isDirectUpload_ = direct; }

  void endParseError() override;

 protected:
  void didStartElement(const QString& name, const QXmlStreamAttributes& attributes) override;
  void didEndElement(const QString& name, const QString& text) override;
  void didEndDocument() override;

 private:
  QString stringStatusCode_;
  bool isDirectUpload_ = false;
};
