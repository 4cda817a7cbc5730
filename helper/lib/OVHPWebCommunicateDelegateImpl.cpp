#include "OVHPWebCommunicateDelegateImpl.h"

#include "StandInLog.h"

namespace {
const char kName[] = "OVHPWebCommunicateDelegateImpl";
QString yesNo(bool b) { return b ? QStringLiteral("YES") : QStringLiteral("NO"); }
}  // namespace

OVHPWebCommunicateDelegateImpl& OVHPWebCommunicateDelegateImpl::share() {
  static OVHPWebCommunicateDelegateImpl* instance = new OVHPWebCommunicateDelegateImpl;
  return *instance;
}

void OVHPWebCommunicateDelegateImpl::sendInitServerInfo(bool again) {
  StandInLog::note(kName, "sendInitServerInfo", {yesNo(again)});
}

void OVHPWebCommunicateDelegateImpl::checkServerStatus() {
  StandInLog::note(kName, "checkServerStatus");
}

void OVHPWebCommunicateDelegateImpl::showMainWindow(bool show) {
  StandInLog::note(kName, "showMainWindow", {yesNo(show)});
}

void OVHPWebCommunicateDelegateImpl::navigateURL(const QString& url) {
  StandInLog::note(kName, "navigateURL", {url});
}

void OVHPWebCommunicateDelegateImpl::showNetworkConnectErrorPage() {
  StandInLog::note(kName, "showNetworkConnectErrorPage");
}

void OVHPWebCommunicateDelegateImpl::checkBindInfoforProduct(const QString& productId) {
  StandInLog::note(kName, "checkBindInfoforProduct", {productId});
}

void OVHPWebCommunicateDelegateImpl::getFTPServerAccount(const QString& productId,
                                                         const QString& version,
                                                         const QString& filePath) {
  StandInLog::note(kName, "getFTPServerAccount", {productId, version, filePath});
}

void OVHPWebCommunicateDelegateImpl::readyToUpprageProduct(const QString& productId,
                                                           const QString& version, bool ready,
                                                           bool ignore) {
  StandInLog::note(kName, "readyToUpprageProduct",
                   {productId, version, yesNo(ready), yesNo(ignore)});
}
