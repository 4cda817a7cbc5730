#pragma once
// Uploads the collected usage data of the client products. For each product
// version it asks the service whether it may send ("m=uploadstatus"), zips
// the product folder and posts the archive ("m=upload"). Only when the
// service answered "ok" does the data go, and only what was zipped: counts
// and strings recorded while the archive was on its way stay (a day file
// keeps the counts beyond those sent, a text file the lines after them); the
// archive goes in every case after the answer. Nothing is asked or sent
// while the user is out of the improvement programme.
//
// Two roads: the scheduled check after launch (uploadZipFiles, the last
// room) and the direct upload of a client (uploadCurrentData, the current
// room). What goes after an "ok" is taken from the folder that was zipped,
// whichever room it is by then. An archive of a product version that is
// still on its way (one path per product version and day) is never made
// over: the next one of that product version waits for its answer. Main
// thread only.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "CheckProductStatusDelegate.h"
#include "OVHPWebCommunicateDelegate.h"
#include "OVHPZipFileManager.h"

class OVHPUploadCollectData : public CheckProductStatusDelegate, public OVHPWebCommunicateDelegate {
 public:
  // Becomes the delegate of the shared web front.
  OVHPUploadCollectData();
  ~OVHPUploadCollectData() override;

  // The kept instance for the direct roads (a client's request, a product's
  // stop); made on first use and never freed.
  static OVHPUploadCollectData& share();

  // handleTimer once, OVHPConfig::dataBeginCheck() seconds from now.
  void uploadZipFiles();
  // The scheduled check: a status request per product version of the last
  // room (else the current room).
  void handleTimer();
  // The direct upload of a product version's current data.
  void uploadCurrentData(const QString& productId, const QString& version);

  // The status answer: 1 open, 2 close.
  void checkUploadStatusCallBack(OVHPCheckUploadStatusResponseParser* parser, int status) override;
  // The upload answer.
  void uploadFileStatusDidFinish(OVHPUploadFileStatusResponseParser* parser,
                                 const OVHPWebErrorOpt& error) override;

  // "DataCollectTimeRecord": product id → day stamp of the last accepted
  // upload.
  static void recordUploadTime(const QString& productId);
  static bool hasUpload(const QString& productId);
  // true when an element reads as a non-zero integer.
  static bool checkVersion(const QStringList& parts);

  // The files of a product folder: path relative to it → bytes.
  using FolderSnapshot = QMap<QString, QByteArray>;
  static FolderSnapshot snapshotOf(const QString& folder);
  // Only the files of those relative paths (the ones an archive holds).
  static FolderSnapshot snapshotOf(const QString& folder, const QStringList& paths);
  // Takes what the snapshot holds out of the folder: files as they were go,
  // a day file that got more counts keeps only those, a text file that got
  // more lines keeps only them; anything new stays, and "head.xml" with it.
  // Folders left empty go.
  static void removeSent(const QString& folder, const FolderSnapshot& sent);

 private:
  void requestStatus(const QString& productId, const QString& version, bool direct);
  static QString productFolder(const QString& productId, const QString& version, bool direct);
  // Zips the folder and posts the archive, or, while an archive of the
  // product version is on its way, keeps the request until it is answered;
  // false when nothing was posted nor kept (no data, no archive).
  bool zipAndPost(const QString& productId, const QString& version, bool direct,
                  const QString& folder);

  OVHPZipFileManager zipFileManager_;
  QTimer beginTimer_;
};
