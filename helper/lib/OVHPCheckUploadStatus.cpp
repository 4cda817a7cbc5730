#include "OVHPCheckUploadStatus.h"

#include "OVHPBaseDataRecord.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPConfig.h"
#include "OVHPURLBuilder.h"
#include "OVHPWebCommunicate.h"
#include "UserDefaults.h"

namespace {
// The server's switches: "<pid>_<version>" → {"ServerOpened": bool}.
const char kServerSwitchList[] = "ServerAutoSetProductCollect";
}  // namespace

OVHPCheckUploadStatus::OVHPCheckUploadStatus()
    : webCommunicate_(std::make_unique<OVHPWebCommunicate>()) {
  webCommunicate_->setDelegate(this);
}

OVHPCheckUploadStatus::~OVHPCheckUploadStatus() { webCommunicate_->setDelegate(nullptr); }

void OVHPCheckUploadStatus::startCheckDataCollectStatus() {
  // Out of the improvement programme: the service is not asked either.
  if (!OVHPBaseDataRecord::isCollecting()) return;
  const QVariantMap switches =
      platform::UserDefaults::standard().dictionaryForKey(QString::fromLatin1(kServerSwitchList));
  for (auto it = switches.cbegin(); it != switches.cend(); ++it) {
    const QStringList parts = it.key().split(u'_');
    if (parts.size() != 2) continue;
    if (OVHPConfig::productCollectStatusFromServer(parts[0], parts[1])) continue;
    const QString url = OVHPURLBuilder::Instance().uploadStatusURLString(parts[0], parts[1]);
    if (url.isEmpty()) continue;
    auto parser = std::make_shared<OVHPCheckUploadStatusResponseParser>(webCommunicate_.get());
    parser->setProductID(parts[0]);
    parser->setProductVersion(parts[1]);
    webCommunicate_->checkUploadStatus(url, parser);
  }
}

void OVHPCheckUploadStatus::checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser* parser,
                                                      int status) {
  if (!parser || parser->productID().isEmpty() || parser->productVersion().isEmpty()) return;
  if (status == 1)
    OVHPConfig::setProductCollectStatusByServer(parser->productID(), parser->productVersion(),
                                                true);
  else if (status == 2)
    OVHPConfig::setProductCollectStatusByServer(parser->productID(), parser->productVersion(),
                                                false);
}
