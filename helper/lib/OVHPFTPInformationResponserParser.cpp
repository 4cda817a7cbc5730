#include "OVHPFTPInformationResponserParser.h"

#include "OVHPConfig.h"

void OVHPFTPInformationResponserParser::didStartElement(const QString& name,
                                                        const QXmlStreamAttributes& attributes) {
  if (name != OVHPConfig::webConnectFTPData()) return;
  const QString key = QStringLiteral("data");
  ftpData_ = attributes.hasAttribute(key) ? attributes.value(key).toString() : QString();
}

// The status is not read.
void OVHPFTPInformationResponserParser::didEndElement(const QString&, const QString&) {}

void OVHPFTPInformationResponserParser::didEndDocument() {
  baseDidEndDocument();
  fileFTPInformationParserDidFinish(webResponseError());
}
