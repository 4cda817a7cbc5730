#pragma once
// Events of a client product about itself: it started or stopped, the helper
// should exit, show or hide its window, whether the helper runs and whether
// the service is open.
//
// The class also keeps the connected-product count (indexRef: +1 for each
// start, -1 for each stop; the quit rules of the main controller adjust it
// too) and the forced-quit mark that an exit request sets. Both are guarded
// by a lock of their own and may be read from any thread.
//
// One shared instance, registered with the event receiver when it is made.

#include <QString>

#include "OVHPAppEventBase.h"

class OVHPHelperControl : public OVHPAppEventBase {
 public:
  static OVHPHelperControl& share();

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // ---- events ----------------------------------------------------------
  // start:prodeuctVersion:processId:
  void start(const QString& productId, const QString& version, const QString& processId);
  // stop:prodeuctVersion:
  void stop(const QString& productId, const QString& version);
  // exitHelper:productVersion:
  void exitHelper(const QString& productId, const QString& version);
  // show:prodeuctVersion: / hide:prodeuctVersion:
  void show(const QString& productId, const QString& version);
  void hide(const QString& productId, const QString& version);
  // isAlive:prodeuctVersion: (the answer itself tells that the helper runs)
  void isAlive(const QString& productId, const QString& version);
  // isServerOpen:prodeuctVersion: -> "1" when the service is open, "0" when closed.
  QString isServerOpen(const QString& productId, const QString& version);
  // setTipsEnable:tipsEnable:
  void setTipsEnable(const QString& productId, const QString& tipsEnable);
  // installApplication::
  void installApplication(const QString& productId, const QString& answer);
  // uploadFileToFTP:::
  void uploadFileToFTP(const QString& productId, const QString& version, const QString& filePath);

  // ---- events to a client product (sent without waiting) -------------------
  // helperAskInstallBindApp:: (bundle id, bind app name): whether the product
  // wants its downloaded companion application installed; it answers with
  // installApplication::.
  void helperAskInstallBindApp(const QString& bundleId, const QString& bindAppName);

  // ---- connected products and the forced quit ----------------------------
  // +1 (add) or -1.
  static void productConnectedCountRestart(bool add);
  static int productConnectedCount();
  // No product is connected any more: the count becomes 0 and the usage data
  // is saved (on the main thread: the records are the main thread's).
  static void noneProductConnect();
  static bool isForceQuit();
  // Count 0 and no forced quit (tests).
  static void resetForTesting();

 private:
  OVHPHelperControl();
};
