#include "OVUserAssistantService.h"

#include "StandInLog.h"

namespace {
const char kName[] = "OVUserAssistantService";
QString listText(const std::optional<QStringList>& list) {
  return list ? QStringLiteral("[%1]").arg(list->join(QLatin1Char(','))) : QStringLiteral("none");
}
}  // namespace

OVUserAssistantService& OVUserAssistantService::share() {
  static OVUserAssistantService* instance = new OVUserAssistantService;
  return *instance;
}

bool OVUserAssistantService::startupWithProcessId(const QString& processId,
                                                  const QString& productId,
                                                  const QString& versionId) {
  StandInLog::note(kName, "startupWithProcessId", {processId, productId, versionId});
  return true;
}

void OVUserAssistantService::shutdownWithProductID(const QString& productId,
                                                   const QString& versionId) {
  StandInLog::note(kName, "shutdownWithProductID", {productId, versionId});
}

bool OVUserAssistantService::postLogDataWithProductID(int productId, const QString& productVersion,
                                                      const std::optional<QStringList>& logs,
                                                      const QString& crashReport,
                                                      const std::optional<QStringList>& resource,
                                                      const std::optional<QStringList>& notice,
                                                      const QString& errorType,
                                                      const QString& byUser, int userType) {
  StandInLog::note(
      kName, "postLogDataWithProductID",
      {QString::number(productId), productVersion, listText(logs), crashReport, listText(resource),
       listText(notice), errorType, byUser, QString::number(userType)});
  return false;
}
