#pragma once
// What a client application does with the events the helper program sends
// it (OVHPHelperEventReceiver). Every operation is optional.
//
//   OVHPHelperControl   checkServerOpenCallBack:::: (bundle id, status "1"/"0", error code, error
//   text) OVHPHelperControl   helperExitNotify:           (bundle id) OVHPHelperControl
//   helperAskInstallBindApp::   (bundle id, bind app name) OVHPHelperControl bindAppHasDownloaded::
//   (bundle id, percentage) OVHPHelperControl   uploadProcessPercent::      (bundle id, percentage)
//   OVHPUpgradeByHelper productUpgradeCallBack::::  (bundle id, result, error code, error text)

#include <QString>
#include <QStringList>
#include <optional>

class OVHPHelperEventDelegate {
 public:
  virtual ~OVHPHelperEventDelegate() = default;

  // One event, its arguments padded to the selector's count (missing ones
  // null). sender: the helper's bundle id when the helper's own process
  // sent it, else null. The result is the reply text (nullopt: none).
  virtual std::optional<QString> helperEvent(const QString& className, const QString& selector,
                                             const QStringList& args, const QString& sender) {
    (void)className;
    (void)selector;
    (void)args;
    (void)sender;
    return std::nullopt;
  }
};
