#include "OVHPCustomerServiceByHelepr.h"

#include <QFileInfo>
#include <array>

#include "IM_Logger.h"
#include "OVHPURLBuilder.h"
#include "OVHPWebCommunicateDelegateImpl.h"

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
  // The ticket names the attachment by its file name.
  const QString fileName = attachment.isNull() ? QString() : QFileInfo(attachment).fileName();
  const QString url =
      OVHPURLBuilder::Instance().showCustomServiceURLString(productId, fileName, email);
  if (url.isEmpty()) {
    IM_Logger::share().info(
        QStringLiteral("no customer-service page for product %1 (attachment %2)")
            .arg(productId, attachment));
    return;
  }
  OVHPWebCommunicateDelegateImpl::share().navigateURL(url);
}

void OVHPCustomerServiceByHelepr::checkForHeleprMessage(const QString&, const QString&) {
  OVHPWebCommunicateDelegateImpl::share().navigateURL(
      OVHPURLBuilder::Instance().messageURLString());
}
