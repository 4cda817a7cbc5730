#pragma once
// The user-assistant service: watches the client products' processes and
// sends their error reports to the assistant web service. Not in this build
// yet: every operation only logs.

#include <QString>
#include <QStringList>
#include <optional>

class OVUserAssistantService {
 public:
  static OVUserAssistantService& share();

  bool startupWithProcessId(const QString& processId, const QString& productId,
                            const QString& versionId);
  void shutdownWithProductID(const QString& productId, const QString& versionId);
  // Lists are already split; std::nullopt = no list.
  bool postLogDataWithProductID(int productId, const QString& productVersion,
                                const std::optional<QStringList>& logs, const QString& crashReport,
                                const std::optional<QStringList>& resource,
                                const std::optional<QStringList>& notice, const QString& errorType,
                                const QString& byUser, int userType);

 private:
  OVUserAssistantService() = default;
};
