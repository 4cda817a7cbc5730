#pragma once
// The status of the answer to an attachment upload; nothing more is kept. Reports
// uploadFileDidFinish at the end of the answer and when there is no answer.

#include "OVHPWebResponseParser.h"

class OVHPUploadFileResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  void endParseError() override;

 protected:
  void didEndDocument() override;
};
