#include "OVHPWebRequestPair.h"

OVHPWebRequestPair::OVHPWebRequestPair(QNetworkRequest request, QByteArray method,
                                       std::optional<QByteArray> body, int inactivityTimeoutMs,
                                       std::shared_ptr<OVHPWebResponseParser> parser)
    : request_(std::move(request)),
      method_(std::move(method)),
      body_(std::move(body)),
      inactivityTimeoutMs_(inactivityTimeoutMs),
      objectValue_(std::move(parser)) {}
