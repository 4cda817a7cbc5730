#pragma once
// Events of a client product about its updates: show the update list, and
// its answer whether it is ready to be updated.
//
// One shared instance, registered with the event receiver when it is made.

#include "OVHPAppEventBase.h"

class OVHPUpgradeByHelper : public OVHPAppEventBase {
 public:
  static OVHPUpgradeByHelper& share();

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // productUpgrade:versionID: -> the update list page of the product.
  void productUpgradeVersionID(const QString& productId, const QString& version);
  // productReadyToUpgrade:versionID:ready: ("ignore", or a truth value).
  void productReadyToUpgrade(const QString& productId, const QString& version,
                             const QString& ready);
  // productUpgrade: (does nothing).
  void productUpgrade(const QString& productId);

 private:
  OVHPUpgradeByHelper() = default;
};
