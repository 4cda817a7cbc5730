#pragma once
// The answer to the FTP-account request: the "data" attribute of the last
// "item" element (coded account data). The status is not read. Reports
// ftpServerParserDidFinish at the end of the answer only.

#include "OVHPWebResponseParser.h"

class OVHPFTPInformationResponserParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  QString ftpData() const { return ftpData_; }

 protected:
  void didStartElement(const QString& name, const QXmlStreamAttributes& attributes) override;
  void didEndElement(const QString& name, const QString& text) override;
  void didEndDocument() override;

 private:
  QString ftpData_;
};
