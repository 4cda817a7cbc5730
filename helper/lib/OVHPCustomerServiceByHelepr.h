#pragma once
// Events of a client product that open the customer-service pages.
//
// Made by the event receiver on the first event for the class.

#include "OVHPAppEventBase.h"

class OVHPCustomerServiceByHelepr : public OVHPAppEventBase {
 public:
  OVHPCustomerServiceByHelepr() = default;

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // customerService:versionID:email:attachment: -> the add-ticket page.
  void customerService(const QString& productId, const QString& version, const QString& email,
                       const QString& attachment);
  // checkForHeleprMessage:versionID: -> the message page.
  void checkForHeleprMessage(const QString& productId, const QString& version);
};
