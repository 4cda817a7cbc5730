#include "OVHPUpgradeByHelper.h"

#include <array>

#include "OVHPAppleEventProcesser.h"
#include "OVHPURLBuilder.h"
#include "OVHPWebCommunicateDelegateImpl.h"
#include "StringBoolValue.h"

namespace {
using Self = OVHPAppEventBase;
OVHPUpgradeByHelper& me(Self& self) { return static_cast<OVHPUpgradeByHelper&>(self); }
std::optional<QString> none() { return std::nullopt; }
}  // namespace

OVHPUpgradeByHelper& OVHPUpgradeByHelper::share() {
  static OVHPUpgradeByHelper* instance = [] {
    auto* handler = new OVHPUpgradeByHelper;
    OVHPAppleEventProcesser::share().setObjectforKeyToMapTable(
        handler, QStringLiteral("OVHPUpgradeByHelper"));
    return handler;
  }();
  return *instance;
}

std::optional<QString> OVHPUpgradeByHelper::performSelector(const QString& selector,
                                                            const QStringList& args, bool* known) {
  static constexpr std::array<Selector, 3> table{{
      {"productUpgrade:versionID:",
       [](Self& s, const QStringList& a) {
         me(s).productUpgradeVersionID(a[0], a[1]);
         return none();
       }},
      {"productReadyToUpgrade:versionID:ready:",
       [](Self& s, const QStringList& a) {
         me(s).productReadyToUpgrade(a[0], a[1], a[2]);
         return none();
       }},
      {"productUpgrade:",
       [](Self& s, const QStringList& a) {
         me(s).productUpgrade(a[0]);
         return none();
       }},
  }};
  return performFromTable(table, selector, args, known);
}

void OVHPUpgradeByHelper::productUpgradeVersionID(const QString& productId,
                                                  const QString& version) {
  (void)version;
  OVHPWebCommunicateDelegateImpl::share().navigateURL(
      OVHPURLBuilder::Instance().updateURLString(productId));
}

void OVHPUpgradeByHelper::productReadyToUpgrade(const QString& productId, const QString& version,
                                                const QString& ready) {
  const bool ignore = ready == QLatin1String("ignore");
  const bool isReady = !ignore && stringBoolValue(ready);
  OVHPWebCommunicateDelegateImpl::share().readyToUpprageProduct(productId, version, isReady,
                                                                ignore);
}

void OVHPUpgradeByHelper::productUpgrade(const QString&) {}
