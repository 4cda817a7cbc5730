#include "OVHPWebCommunicate.h"

#include <QCoreApplication>
#include <QUrl>

#include "IM_Logger.h"
#include "OVHPCheckAdsResponseParser.h"
#include "OVHPCheckRemindResponseParser.h"
#include "OVHPCheckServerStatusResponseParser.h"
#include "OVHPCheckSuiteInfoResponseParser.h"
#include "OVHPCheckTipsResponseParser.h"
#include "OVHPCheckUploadStatusResponseParser.h"
#include "OVHPConfig.h"
#include "OVHPDownloadBindAppResponseParser.h"
#include "OVHPFTPInformationResponserParser.h"
#include "OVHPFileUploader.h"
#include "OVHPInitServerResponseParser.h"
#include "OVHPURLBuilder.h"
#include "OVHPUpdateFinishResponseParser.h"

namespace {

const QByteArray kXmlContentType = "text/xml; charset=UTF-8";
const QByteArray kFormContentType = "application/x-www-form-urlencoded";

std::shared_ptr<OVHPWebRequestPair> makePair(const QString& url, const QByteArray& method,
                                             const QByteArray& contentType,
                                             const std::optional<QByteArray>& body,
                                             std::shared_ptr<OVHPWebResponseParser> parser) {
  if (url.isEmpty() || !parser) return nullptr;
  // The text is a finished address: taken as it stands, escapes and all.
  QNetworkRequest request(QUrl(url, QUrl::StrictMode));
  if (!request.url().isValid()) request = QNetworkRequest(QUrl::fromEncoded(url.toLatin1()));
  request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  const int timeoutMs = OVHPConfig::webConnectTimeoutInterval() * 1000;
  return OVHPWebRequestPair::parirWidthRequest(std::move(request), method, body, timeoutMs,
                                               std::move(parser));
}

}  // namespace

OVHPWebCommunicate& OVHPWebCommunicate::shareWebCommunicate() {
  static OVHPWebCommunicate* instance = [] {
    auto* front = new OVHPWebCommunicate;
    // The front lives on, but its connections end with the application
    // object, before the network's own threads and globals go.
    if (QCoreApplication::instance()) qAddPostRoutine([] { instance->requestList_.reset(); });
    return front;
  }();
  return *instance;
}

OVHPWebCommunicate::OVHPWebCommunicate() : requestList_(std::make_unique<OVHPWebRequestQueue>()) {
  requestList_->setResponseDelegate(this);
}

OVHPWebCommunicate::~OVHPWebCommunicate() {
  if (requestList_) requestList_->setResponseDelegate(nullptr);
}

std::shared_ptr<OVHPWebRequestPair> OVHPWebCommunicate::createGetRequest(
    const QString& url, std::shared_ptr<OVHPWebResponseParser> parser) const {
  return makePair(url, "GET", kXmlContentType, std::nullopt, std::move(parser));
}

std::shared_ptr<OVHPWebRequestPair> OVHPWebCommunicate::createHttpPostRequest(
    const QString& url, const std::optional<QByteArray>& body,
    std::shared_ptr<OVHPWebResponseParser> parser) const {
  return makePair(url, "POST", kXmlContentType, body, std::move(parser));
}

std::shared_ptr<OVHPWebRequestPair> OVHPWebCommunicate::createADSHttpPostRequest(
    const QString& url, const std::optional<QByteArray>& body,
    std::shared_ptr<OVHPWebResponseParser> parser) const {
  return makePair(url, "POST", kFormContentType, body, std::move(parser));
}

bool OVHPWebCommunicate::enqueue(std::shared_ptr<OVHPWebRequestPair> pair) {
  if (!pair || !requestList_) return false;
  requestList_->addNewRequestParserPair(std::move(pair));
  return true;
}

bool OVHPWebCommunicate::initServer(const QString& url, const QByteArray& body,
                                    std::shared_ptr<OVHPInitServerResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, body, std::move(parser)));
}

bool OVHPWebCommunicate::checkServerStatus(
    const QString& url, std::shared_ptr<OVHPCheckServerStatusResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::checkSuite(const QString& url,
                                    std::shared_ptr<OVHPCheckSuiteInfoResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::checkRemind(const QString& url,
                                     std::shared_ptr<OVHPCheckRemindResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::checkUploadStatus(
    const QString& url, std::shared_ptr<OVHPCheckUploadStatusResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::checkTips(const QString& url,
                                   std::shared_ptr<OVHPCheckTipsResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::updateFinish(const QString& url,
                                      std::shared_ptr<OVHPUpdateFinishResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::tipRead(const QString& url,
                                 std::shared_ptr<OVHPWebResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::bindAppInfo(const QString& url,
                                     std::shared_ptr<OVHPDownloadBindAppResponseParser> parser) {
  return enqueue(createHttpPostRequest(url, std::nullopt, std::move(parser)));
}

bool OVHPWebCommunicate::checkAds(const QString& url, const QByteArray& postData,
                                  std::shared_ptr<OVHPCheckAdsResponseParser> parser) {
  return enqueue(createADSHttpPostRequest(url, postData, std::move(parser)));
}

bool OVHPWebCommunicate::ftpAccountInfo(const QString& url,
                                        std::shared_ptr<OVHPFTPInformationResponserParser> parser) {
  return enqueue(createGetRequest(url, std::move(parser)));
}

bool OVHPWebCommunicate::logUpload(const QString& url, const QString& filePath,
                                   std::shared_ptr<OVHPWebResponseParser>) {
  if (url.isEmpty()) return false;
  OVHPFileUploader::shareFileUploader().uploadFile(url, filePath);
  return true;
}

bool OVHPWebCommunicate::logUpload(const QString& kind, const QString& productId,
                                   const QString& version, const QString& email,
                                   const QString& filePath, const QString& title,
                                   const QString& description) {
  const OVHPURLBuilder& builder = OVHPURLBuilder::Instance();
  const QString url =
      kind == u"data" ? builder.uploadDataURLString(productId, version, email, title, description)
                      : builder.uploadLogURLString(productId, version, email, title, description);
  if (url.isNull()) {
    IM_Logger::share().error(QStringLiteral("no upload address for product %1").arg(productId));
    return false;
  }
  return logUpload(url, filePath);
}

void OVHPWebCommunicate::requestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser,
                                         const QByteArray& data, const OVHPWebErrorOpt& error) {
  if (!parser) return;
  if (!error) {
    parser->beginParseWithData(data);
    return;
  }
  parser->webConnectFail(*error);
  parser->beginParseWithNoData();
}

void OVHPWebCommunicate::checkUploadStatusDidFinish(OVHPCheckUploadStatusResponseParser* parser,
                                                    const OVHPWebErrorOpt& error) {
  if (!parser || error) return;
  const QString status = parser->stringStatusCode();
  if (status.compare(OVHPConfig::webConnectUploadStatusOKCode(), Qt::CaseInsensitive) == 0)
    fireCheckUploadResult(parser, 1);
  else if (status.compare(QStringLiteral("close"), Qt::CaseInsensitive) == 0)
    fireCheckUploadResult(parser, 2);
}

void OVHPWebCommunicate::fireCheckUploadResult(OVHPCheckUploadStatusResponseParser* parser,
                                               int status) {
  if (delegate_) delegate_->checkUploadStatusCallBack(parser, status);
}
