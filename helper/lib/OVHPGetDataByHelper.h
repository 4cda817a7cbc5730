#pragma once
// Questions of a client product about the helper's own data.
//
// Made by the event receiver on the first event for the class.

#include "OVHPAppEventBase.h"

class OVHPGetDataByHelper : public OVHPAppEventBase {
 public:
  OVHPGetDataByHelper() = default;

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // clientIDFormHelper -> the helper's client id.
  QString clientIDFormHelper();
  // isNotFirstStart -> "1" when the user default "Not First Start" is true, else "0".
  QString isNotFirstStart();
};
