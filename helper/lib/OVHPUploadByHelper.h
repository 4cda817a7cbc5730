#pragma once
// Events of a client product about its usage data: counts and texts to
// record, its collect switch, direct uploads, its suite page and the local
// error page, log and file uploads.
//
// Made by the event receiver on the first event for the class.

#include <QString>

#include "OVHPAppEventBase.h"

class OVHPUploadByHelper : public OVHPAppEventBase {
 public:
  OVHPUploadByHelper() = default;

  std::optional<QString> performSelector(const QString& selector, const QStringList& args,
                                         bool* known) override;

  // collectData:version:collectionType:target:keyID:value:
  // Types "1"/"2" go to the old record layout, "3"/"4"/"5" to the new one;
  // nothing is recorded while the product version's collect switch is off.
  void collectData(const QString& productId, const QString& version, const QString& type,
                   const QString& target, const QString& keyID, const QString& value);
  // directUploadData:version:
  void directUploadData(const QString& productId, const QString& version);
  // setProductCollectStatus:version:status:
  void setProductCollectStatus(const QString& productId, const QString& version,
                               const QString& status);
  // productCollectStatus:version: -> "1" on, "0" off.
  QString productCollectStatus(const QString& productId, const QString& version);
  // regSuiteInfo:version: -> "<url>###<width>###<height>".
  QString regSuiteInfo(const QString& productId, const QString& version);
  // netErrorPagePath:version: -> the local network-error page.
  QString netErrorPagePath(const QString& productId, const QString& version);
  // uploadLog:versionID:email:filePath:title:description: and
  // uploadUserFile:versionID:email:filePath:title:description:
  void uploadLog(const QString& productId, const QString& version, const QString& email,
                 const QString& filePath, const QString& title, const QString& description);
  void uploadUserFile(const QString& productId, const QString& version, const QString& email,
                      const QString& filePath, const QString& title, const QString& description);

  bool checkJoinImproveExp() const { return checkJoinImproveExp_; }

 private:
  bool checkJoinImproveExp_ = false;
};
