#include "OVHPPageUpload.h"

#include "IM_Logger.h"
#include "OVHPFileUploader.h"
#include "OVHPURLBuilder.h"

bool OVHPPageUpload::uploadLog(const QVariantMap& command) {
  const QString file = command.value(QString::fromLatin1(kUploadFileKey)).toString();
  const QString ticket = command.value(QString::fromLatin1(kTicketKey)).toString();
  if (file.isEmpty() || ticket.isEmpty()) {
    IM_Logger::share().info(QStringLiteral("page upload refused: no chosen file or no ticket"));
    return false;
  }
  const QString url = OVHPURLBuilder::Instance().uploadFileURLString(ticket);
  if (url.isEmpty()) return false;
  return OVHPFileUploader::shareFileUploader().uploadFile(url, file);
}
