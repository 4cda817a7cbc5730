#pragma once
// A client product's error report, handed to the user-assistant service.
//
// One shared instance, registered with the event receiver when it is made.

#include <optional>

#include "OVHPAppEventBase.h"

class OVHPUserAssistantHelper : public OVHPAppEventBase {
 public:
  static OVHPUserAssistantHelper& share();

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // postLogDataWithProductID:productVersion:logs:crashReport:resource:notice:errorType:byUser:ofUserType:
  void postLogDataWithProductID(const QString& productId, const QString& productVersion,
                                const QString& logs, const QString& crashReport,
                                const QString& resource, const QString& notice,
                                const QString& errorType, const QString& byUser,
                                const QString& userType);

  // The paths of a list argument: split at the separator; a list that is one
  // empty text (or no text at all) is no list.
  static std::optional<QStringList> pathList(const QString& text);
  static constexpr const char* kPathSeparator = "?????file-path-seperate?????";

 private:
  OVHPUserAssistantHelper() = default;
};
