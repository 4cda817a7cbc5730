#include "OVHPGetDataByHelper.h"

#include <array>

#include "OVHPConfig.h"
#include "UserDefaults.h"

namespace {
using Self = OVHPAppEventBase;
OVHPGetDataByHelper& me(Self& self) { return static_cast<OVHPGetDataByHelper&>(self); }
}  // namespace

std::optional<QString> OVHPGetDataByHelper::performSelector(const QString& selector,
                                                            const QStringList& args, bool* known) {
  static constexpr std::array<Selector, 2> table{{
      {"clientIDFormHelper",
       [](Self& s, const QStringList&) -> std::optional<QString> {
         return me(s).clientIDFormHelper();
       }},
      {"isNotFirstStart",
       [](Self& s, const QStringList&) -> std::optional<QString> {
         return me(s).isNotFirstStart();
       }},
  }};
  return performFromTable(table, selector, args, known);
}

QString OVHPGetDataByHelper::clientIDFormHelper() { return OVHPConfig::clientID(); }

QString OVHPGetDataByHelper::isNotFirstStart() {
  const bool notFirst =
      platform::UserDefaults::standard().boolForKey(QStringLiteral("Not First Start"));
  return QString::number(notFirst ? 1 : 0);
}
