#include "OVHPUserAssistantHelper.h"

#include <algorithm>
#include <array>
#include <climits>

#include "OVHPAppleEventProcesser.h"
#include "OVUserAssistantService.h"

namespace {
using Self = OVHPAppEventBase;
OVHPUserAssistantHelper& me(Self& self) { return static_cast<OVHPUserAssistantHelper&>(self); }

// A leading integer, 0 when there is none (the way the products read numbers).
int leadingInt(const QString& text) {
  const QString t = text.trimmed();
  int i = 0;
  if (i < t.size() && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+'))) ++i;
  while (i < t.size() && t.at(i).isDigit()) ++i;
  bool ok = false;
  const qlonglong v = t.left(i).toLongLong(&ok);
  if (!ok) return 0;
  return int(std::clamp<qlonglong>(v, INT_MIN, INT_MAX));
}
}  // namespace

OVHPUserAssistantHelper& OVHPUserAssistantHelper::share() {
  static OVHPUserAssistantHelper* instance = [] {
    auto* handler = new OVHPUserAssistantHelper;
    OVHPAppleEventProcesser::share().setObjectforKeyToMapTable(
        handler, QStringLiteral("OVHPUserAssistantHelper"));
    return handler;
  }();
  return *instance;
}

std::optional<QString> OVHPUserAssistantHelper::performSelector(const QString& selector,
                                                                const QStringList& args,
                                                                bool* known) {
  static constexpr std::array<Selector, 1> table{{
      {"postLogDataWithProductID:productVersion:logs:crashReport:resource:notice:errorType:"
       "byUser:ofUserType:",
       [](Self& s, const QStringList& a) -> std::optional<QString> {
         me(s).postLogDataWithProductID(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
         return std::nullopt;
       }},
  }};
  return performFromTable(table, selector, args, known);
}

std::optional<QStringList> OVHPUserAssistantHelper::pathList(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.split(QLatin1String(kPathSeparator));
}

void OVHPUserAssistantHelper::postLogDataWithProductID(
    const QString& productId, const QString& productVersion, const QString& logs,
    const QString& crashReport, const QString& resource, const QString& notice,
    const QString& errorType, const QString& byUser, const QString& userType) {
  OVUserAssistantService::share().postLogDataWithProductID(
      leadingInt(productId), productVersion, pathList(logs), crashReport, pathList(resource),
      pathList(notice), errorType, byUser, leadingInt(userType));
}
