#include "OVHPDownloadResponseParser.h"

void OVHPDownloadResponseParser::endParseError() {
  OVHPWebResponseParser::endParseError();
  fireDownloadDidFinish(webResponseError());
}

void OVHPDownloadResponseParser::didEndDocument() {
  baseDidEndDocument();
  fireDownloadDidFinish(webResponseError());
}
