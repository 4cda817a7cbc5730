#include "OVHPWebCommunicate.h"

#include "StandInLog.h"

OVHPWebCommunicate& OVHPWebCommunicate::shareWebCommunicate() {
  static OVHPWebCommunicate* instance = new OVHPWebCommunicate;
  return *instance;
}

void OVHPWebCommunicate::logUpload(const QString& kind, const QString& productId,
                                   const QString& version, const QString& email,
                                   const QString& filePath, const QString& title,
                                   const QString& description) {
  StandInLog::note("OVHPWebCommunicate", "logUpload",
                   {kind, productId, version, email, filePath, title, description});
}
