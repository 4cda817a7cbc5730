#pragma once
// The failure of one exchange with a web service or of one download: the
// domain says who failed ("NSURLErrorDomain" for the network and the HTTP
// transfer itself, "OVHPWebCommunicateErrorCodeDomain" for an answer the
// helper could not use), with a code and a text for the log.

#include <QString>
#include <optional>

struct OVHPWebError {
  QString domain;
  int code = 0;
  QString description;

  static QString networkDomain() { return QStringLiteral("NSURLErrorDomain"); }
  static QString serviceDomain() { return QStringLiteral("OVHPWebCommunicateErrorCodeDomain"); }

  static OVHPWebError network(int code, const QString& description) {
    return OVHPWebError{networkDomain(), code, description};
  }
  static OVHPWebError service(int code, const QString& description) {
    return OVHPWebError{serviceDomain(), code, description};
  }
  bool isNetwork() const { return domain == networkDomain(); }
};

// No value: the exchange succeeded.
using OVHPWebErrorOpt = std::optional<OVHPWebError>;
