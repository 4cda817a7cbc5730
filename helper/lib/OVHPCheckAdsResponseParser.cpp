#include "OVHPCheckAdsResponseParser.h"

void OVHPCheckAdsResponseParser::beginParseWithData(const QByteArray& data, bool hasData) {
  if (!hasData) {
    endParseError();
    return;
  }
  adsArray_.clear();
  OVHPWebError error;
  const auto document = readDocument(data, &error);
  if (!document) {
    setWebResponseError(error);
  } else {
    const QDomElement message =
        document->documentElement().firstChildElement(QStringLiteral("message"));
    for (QDomElement product = message.firstChildElement(QStringLiteral("product"));
         !product.isNull(); product = product.nextSiblingElement(QStringLiteral("product"))) {
      for (QDomElement info = product.firstChildElement(QStringLiteral("info")); !info.isNull();
           info = info.nextSiblingElement(QStringLiteral("info"))) {
        OVHPAdsInfo ads;
        if (ads.loadFromXMLNode(info)) adsArray_.append(ads);
      }
    }
  }
  fireAdsDidFinish(webResponseError());
}
