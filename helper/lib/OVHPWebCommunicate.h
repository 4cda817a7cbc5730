#pragma once
// The front of the platform web service's requests. Not in this build yet:
// uploads only log.

#include <QString>

class OVHPWebCommunicate {
 public:
  static OVHPWebCommunicate& shareWebCommunicate();

  // Uploads a client's log or file to the address given by the product,
  // version, e-mail, title and description (kind: "log" or "data").
  void logUpload(const QString& kind, const QString& productId, const QString& version,
                 const QString& email, const QString& filePath, const QString& title,
                 const QString& description);

 private:
  OVHPWebCommunicate() = default;
};
