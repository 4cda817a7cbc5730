#pragma once
// The front of the platform service's requests: turns an address (and, for
// some requests, a body) into an HTTP request and queues it with its parser
// on its own request queue. Each operation answers whether the request was
// queued (false for a missing address or parser); results come through the
// parsers. Main thread only.
//
// Requests: "Content-Type: text/xml; charset=UTF-8" (the ads list:
// "application/x-www-form-urlencoded"); every one fails when no byte moves
// for OVHPConfig::webConnectTimeoutInterval() seconds, and after six times it
// in any case.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "CheckProductStatusDelegate.h"
#include "OVHPWebCommunicateDelegate.h"
#include "OVHPWebRequestQueue.h"

class OVHPInitServerResponseParser;
class OVHPCheckServerStatusResponseParser;
class OVHPCheckAdsResponseParser;
class OVHPCheckSuiteInfoResponseParser;
class OVHPCheckRemindResponseParser;
class OVHPCheckUploadStatusResponseParser;
class OVHPCheckTipsResponseParser;
class OVHPUpdateFinishResponseParser;
class OVHPDownloadBindAppResponseParser;
class OVHPFTPInformationResponserParser;

class OVHPWebCommunicate : public OVHPWebRequestResponseDelegate,
                           public OVHPWebCommunicateDelegate {
 public:
  static OVHPWebCommunicate& shareWebCommunicate();
  // A front of its own (tests and benches); the program uses the shared one.
  OVHPWebCommunicate();
  ~OVHPWebCommunicate() override;

  // POST with the XML body.
  bool initServer(const QString& url, const QByteArray& body,
                  std::shared_ptr<OVHPInitServerResponseParser> parser);
  // POST without a body, each.
  bool checkServerStatus(const QString& url,
                         std::shared_ptr<OVHPCheckServerStatusResponseParser> parser);
  bool checkSuite(const QString& url, std::shared_ptr<OVHPCheckSuiteInfoResponseParser> parser);
  bool checkRemind(const QString& url, std::shared_ptr<OVHPCheckRemindResponseParser> parser);
  bool checkUploadStatus(const QString& url,
                         std::shared_ptr<OVHPCheckUploadStatusResponseParser> parser);
  bool checkTips(const QString& url, std::shared_ptr<OVHPCheckTipsResponseParser> parser);
  bool updateFinish(const QString& url, std::shared_ptr<OVHPUpdateFinishResponseParser> parser);
  bool tipRead(const QString& url, std::shared_ptr<OVHPWebResponseParser> parser);
  bool bindAppInfo(const QString& url, std::shared_ptr<OVHPDownloadBindAppResponseParser> parser);
  // Form POST with the body (the ads list).
  bool checkAds(const QString& url, const QByteArray& postData,
                std::shared_ptr<OVHPCheckAdsResponseParser> parser);
  // GET.
  bool ftpAccountInfo(const QString& url,
                      std::shared_ptr<OVHPFTPInformationResponserParser> parser);

  // Hands the address and the file to the multipart uploader (the parser is
  // not used); false for a missing address.
  bool logUpload(const QString& url, const QString& filePath,
                 std::shared_ptr<OVHPWebResponseParser> parser = nullptr);
  // A client's log (kind "log") or file (kind "data") for the product: the
  // address from the builder's log or data URL, then logUpload. Nothing is
  // uploaded when the address cannot be made.
  bool logUpload(const QString& kind, const QString& productId, const QString& version,
                 const QString& email, const QString& filePath, const QString& title,
                 const QString& description);

  // Request factories.
  std::shared_ptr<OVHPWebRequestPair> createGetRequest(
      const QString& url, std::shared_ptr<OVHPWebResponseParser> parser) const;
  std::shared_ptr<OVHPWebRequestPair> createHttpPostRequest(
      const QString& url, const std::optional<QByteArray>& body,
      std::shared_ptr<OVHPWebResponseParser> parser) const;
  std::shared_ptr<OVHPWebRequestPair> createADSHttpPostRequest(
      const QString& url, const std::optional<QByteArray>& body,
      std::shared_ptr<OVHPWebResponseParser> parser) const;

  // The queue's answer: no error → parse the bytes; error → webConnectFail
  // then a parse of no data.
  void requestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser, const QByteArray& data,
                       const OVHPWebErrorOpt& error) override;
  // As the delegate of upload-status parsers: "open" (any case) → status 1,
  // "close" → 2, to delegate(); nothing on an error or another word.
  void checkUploadStatusDidFinish(OVHPCheckUploadStatusResponseParser* parser,
                                  const OVHPWebErrorOpt& error) override;
  void fireCheckUploadResult(OVHPCheckUploadStatusResponseParser* parser, int status);

  CheckProductStatusDelegate* delegate() const { return delegate_; }
  void setDelegate(CheckProductStatusDelegate* delegate) { delegate_ = delegate; }

  // The shared front's queue goes with the application object (nothing is
  // queued after that); a front of one's own keeps its queue to the end.
  OVHPWebRequestQueue& requestList() { return *requestList_; }

 private:
  bool enqueue(std::shared_ptr<OVHPWebRequestPair> pair);

  std::unique_ptr<OVHPWebRequestQueue> requestList_;
  CheckProductStatusDelegate* delegate_ = nullptr;
};
