#include "OVHPCustomerServiceByHelepr.h"

#include <QFileInfo>
#include <array>

#include "StandInLog.h"

namespace {
using Self = OVHPAppEventBase;
OVHPCustomerServiceByHelepr& me(Self& self) {
  return static_cast<OVHPCustomerServiceByHelepr&>(self);
}
std::optional<QString> none() { return std::nullopt; }
}  // namespace

std::optional<QString> OVHPCustomerServiceByHelepr::performSelector(const QString& selector,
                                                                    const QStringList& args,
                                                                    bool* known) {
  static constexpr std::array<Selector, 2> table{{
      {"customerService:versionID:email:attachment:",
       [](Self& s, const QStringList& a) {
         me(s).customerService(a[0], a[1], a[2], a[3]);
         return none();
       }},
      {"checkForHeleprMessage:versionID:",
       [](Self& s, const QStringList& a) {
         me(s).checkForHeleprMessage(a[0], a[1]);
         return none();
       }},
  }};
  return performFromTable(table, selector, args, known);
}

void OVHPCustomerServiceByHelepr::customerService(const QString& productId, const QString&,
                                                  const QString& email, const QString& attachment) {
  // The page's address comes from the service's address book: product,
  // attachment file name and e-mail.
  StandInLog::note("OVHPURLBuilder", "showCustomServiceURLString",
                   {productId, QFileInfo(attachment).fileName(), email});
}

void OVHPCustomerServiceByHelepr::checkForHeleprMessage(const QString&, const QString&) {
  StandInLog::note("OVHPURLBuilder", "messageURLString");
}
