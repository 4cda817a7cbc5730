#pragma once
// The response handler of the platform web service: it sends the platform
// init and server-status requests, shows the main window's pages and reacts
// to their answers. Not in this build yet: every operation only logs.

#include <QString>

class OVHPWebCommunicateDelegateImpl {
 public:
  static OVHPWebCommunicateDelegateImpl& share();

  // The platform init request; again = a client product joined later.
  void sendInitServerInfo(bool again);
  void checkServerStatus();
  void showMainWindow(bool show);
  void navigateURL(const QString& url);
  void showNetworkConnectErrorPage();
  void checkBindInfoforProduct(const QString& productId);
  void getFTPServerAccount(const QString& productId, const QString& version,
                           const QString& filePath);
  void readyToUpprageProduct(const QString& productId, const QString& version, bool ready,
                             bool ignore);

 private:
  OVHPWebCommunicateDelegateImpl() = default;
};
