#pragma once
// The helper's receiver of client events: it serves the helper's endpoint
// of the local event channel (OVHPEventEndpoint, "<runtime>/<bundle
// id>-<uid>.ae") and dispatches each request to one of the six handler
// classes of a fixed table:
//
//   OVHPHelperControl, OVHPUpgradeByHelper, OVHPUserAssistantHelper,
//   OVHPUploadByHelper, OVHPCustomerServiceByHelepr, OVHPGetDataByHelper
//
// A handler object is either registered under its class name by its owner
// (setObjectforKeyToMapTable, the shared handlers) or made on the first
// event from the factory registered for the name (then kept, one per
// receiver). Names outside the table are never served.
//
// Replies on the channel: the handler's text, "no reply" when it returns
// none (or fails), an error frame for an unknown class or selector and for
// more arguments than the selector takes.
//
// The handler calls run on the main thread, under the receiver's lock, so
// no two of them run at once through this path.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "OVHPAppEventBase.h"
#include "OVHPEventFrame.h"

class OVHPEventEndpoint;

class OVHPAppleEventProcesser {
 public:
  using Factory = std::function<OVHPAppEventBase*()>;

  static OVHPAppleEventProcesser& share();
  // A receiver of its own (tests); the helper uses share().
  OVHPAppleEventProcesser();
  ~OVHPAppleEventProcesser();

  // The six class names the receiver serves.
  static const QStringList& handlerClassNames();
  static bool isHandlerClassName(const QString& name);

  // Starts serving the endpoint of bundleId (default: the program's own
  // bundle id); false when it cannot (logged). unRegist stops serving.
  bool regist(const QString& bundleId = QString());
  void unRegist();
  bool isRegistered() const;
  QString endpointPath() const;
  // The idle time after which a silent connection is dropped (tests shorten it).
  void setIdleTimeout(int ms);

  // A handler object for a class name (not owned; the owner removes it
  // before it goes). False for names outside the table.
  bool setObjectforKeyToMapTable(OVHPAppEventBase* handler, const QString& className);
  // Forgets the handler of a class name; one the receiver made is deleted.
  void removeObjectforKeyToMapTable(const QString& className);
  // How to make the handler of a class name on its first event (an empty
  // function removes the factory). False for names outside the table.
  bool registerHandlerFactory(const QString& className, Factory factory);

  // Dispatches one call: nullopt when there is no reply text (unknown
  // class or selector, wrong arity, a handler returning none or failing).
  std::optional<QString> reflection(const QString& className, const QString& method,
                                    const QStringList& params, const QString& bundleID);
  // The same with the channel's reply: text, none, or an error. peerPid:
  // the calling process as this PID namespace numbers it (0: unknown, as
  // for a call made in this process).
  OVHPEventFrame::Reply dispatch(const QString& className, const QString& method,
                                 const QStringList& params, const QString& bundleID,
                                 qint64 peerPid = 0);

 private:
  OVHPEventFrame::Reply dispatchLocked(const QString& className, const QString& method,
                                       const QStringList& params, const QString& bundleID,
                                       qint64 peerPid);
  struct Entry {
    OVHPAppEventBase* handler = nullptr;
    bool owned = false;
  };
  std::recursive_mutex lock_;
  QHash<QString, Entry> mapTable_;
  QHash<QString, Factory> factories_;
  std::unique_ptr<OVHPEventEndpoint> endpoint_;
  int idleMs_ = 0;
};
