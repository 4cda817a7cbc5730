#pragma once
// The answer to a file upload: the text of "status" (name compared without
// regard to case); "ok" in any case means the file was taken. A status
// element with empty text sets the error code 2. Reports
// uploadFileStatusDidFinish.

#include "OVHPWebResponseParser.h"

class OVHPUploadFileStatusResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  QString uploadFileStatusCode() const { return uploadFileStatusCode_; }
  bool uploadFileStatus() const { return uploadFileStatus_; }
  bool isDirectUpload() const { return isDirectUpload_; }
  void setIsDirectUpload(bool direct) { isDirectUpload_ = direct; }

  void endParseError() override;

 protected:
  void didStartElement(const QString& name, const QXmlStreamAttributes& attributes) override;
  void didEndElement(const QString& name, const QString& text) override;
  void didEndDocument() override;

 private:
  QString uploadFileStatusCode_;
  bool uploadFileStatus_ = false;
  bool isDirectUpload_ = false;
};
