#include "OVHPEventHandlers.h"

#include "OVHPAppleEventProcesser.h"
#include "OVHPCustomerServiceByHelepr.h"
#include "OVHPGetDataByHelper.h"
#include "OVHPHelperControl.h"
#include "OVHPUpgradeByHelper.h"
#include "OVHPUploadByHelper.h"
#include "OVHPUserAssistantHelper.h"

void OVHPEventHandlers::registerAll(OVHPAppleEventProcesser& receiver) {
  // The shared handlers register with the shared receiver when made; another
  // receiver (a test's) gets them here too.
  receiver.setObjectforKeyToMapTable(&OVHPHelperControl::share(),
                                     QStringLiteral("OVHPHelperControl"));
  receiver.setObjectforKeyToMapTable(&OVHPUpgradeByHelper::share(),
                                     QStringLiteral("OVHPUpgradeByHelper"));
  receiver.setObjectforKeyToMapTable(&OVHPUserAssistantHelper::share(),
                                     QStringLiteral("OVHPUserAssistantHelper"));
  receiver.registerHandlerFactory(QStringLiteral("OVHPUploadByHelper"),
                                  [] { return new OVHPUploadByHelper; });
  receiver.registerHandlerFactory(QStringLiteral("OVHPCustomerServiceByHelepr"),
                                  [] { return new OVHPCustomerServiceByHelepr; });
  receiver.registerHandlerFactory(QStringLiteral("OVHPGetDataByHelper"),
                                  [] { return new OVHPGetDataByHelper; });
}
