#pragma once
// The status of a download answer; nothing more is kept. Reports downloadDidFinish at the
// end of the answer and when there is no answer.

#include "OVHPWebResponseParser.h"

class OVHPDownloadResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  void endParseError() override;

 protected:
  void didEndDocument() override;
};
