#include "OVHPDownloadBindAppResponseParser.h"

#include "OVHPConfig.h"

// The status is not read: the element handling replaces the base's.
void OVHPDownloadBindAppResponseParser::didStartElement(const QString&,
                                                        const QXmlStreamAttributes&) {}

void OVHPDownloadBindAppResponseParser::didEndElement(const QString& name, const QString& text) {
  if (name == OVHPConfig::webConnectBindAppPID()) {
    pids_.append(Pid{text, parentElementSerial()});
    return;
  }
  QString* field = nullptr;
  if (name == OVHPConfig::webConnectBindAppName())
    field = &bindAppName_;
  else if (name == OVHPConfig::webConnectBindAppVersion())
    field = &bindAppVersion_;
  else if (name == OVHPConfig::webConnectBindappURL())
    field = &bindAppURL_;
  else if (name == OVHPConfig::webConnectBindAppAction())
    field = &bindAppAction_;
  if (!field) return;
  *field = text;
  companionParents_.insert(parentElementSerial());
}

void OVHPDownloadBindAppResponseParser::didEndDocument() {
  // The companion's pid stands beside its details; the client product's pid
  // does not. When every pid stands with the details (or none does), the
  // first is the client product's and the later ones the companion's.
  QList<Pid> product, companion;
  for (const Pid& pid : pids_)
    (companionParents_.contains(pid.parent) ? companion : product).append(pid);
  if (product.isEmpty() || companion.isEmpty()) {
    product = pids_.mid(0, 1);
    companion = pids_.mid(1);
  }
  if (!product.isEmpty()) bindedProductPID_ = product.constFirst().text;
  if (!companion.isEmpty()) bindAppPID_ = companion.constLast().text;
  baseDidEndDocument();
  fileBindAppParserDidFinish(webResponseError());
}
