#pragma once
// Runs exchanges with the platform service strictly one after another on the
// thread that owns it (the main thread), with its own network access manager.
// When an answer is complete, or the exchange failed, the response delegate
// gets the parser, the bytes and the failure; only after that call returns
// does the next queued request start. There is no retry and no cancel.
//
// Failures (all of the network domain): no connection, a connection cut
// before the answer is whole, an HTTP status of 400 or more, no byte for the
// pair's inactivity time-out or no complete answer after six times it, an
// answer over maximumAnswerBytes(), a redirect to anything but http or https
// (or from https to http).

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "OVHPWebError.h"
#include "OVHPWebRequestPair.h"

class QNetworkAccessManager;
class QNetworkReply;

// The network-domain codes of the queue's failures.
namespace OVHPWebErrorCode {
constexpr int Unknown = -1;
constexpr int TimedOut = -1001;
constexpr int UnsupportedURL = -1002;
constexpr int CannotFindHost = -1003;
constexpr int CannotConnectToHost = -1004;
constexpr int NetworkConnectionLost = -1005;
constexpr int RedirectToNonExistentLocation = -1010;
constexpr int BadServerResponse = -1011;
constexpr int DataLengthExceedsMaximum = -1103;
}  // namespace OVHPWebErrorCode

class OVHPWebRequestResponseDelegate {
 public:
  virtual ~OVHPWebRequestResponseDelegate() = default;
  // data: what arrived (possibly part of an answer when error is set).
  virtual void requestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser,
                               const QByteArray& data, const OVHPWebErrorOpt& error) = 0;
};

class OVHPWebRequestQueue : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kDefaultMaximumAnswerBytes = 4 * 1024 * 1024;

  explicit OVHPWebRequestQueue(QObject* parent = nullptr);
  ~OVHPWebRequestQueue() override;

  // false, and nothing queued, when the pair or its parser is missing;
  // otherwise queues it and answers whether a request was started now.
  bool addNewRequestParserPair(std::shared_ptr<OVHPWebRequestPair> pair);
  // Starts the next pair unless one is in flight; true when one was started.
  bool checkStartNextRequest();
  // Removes the pair when it is the first entry and the one in flight.
  void removeFinishRequestParserPair(const std::shared_ptr<OVHPWebRequestPair>& pair);

  // Not owned.
  void setResponseDelegate(OVHPWebRequestResponseDelegate* delegate) {
    responseDelegate_ = delegate;
  }
  OVHPWebRequestResponseDelegate* responseDelegate() const { return responseDelegate_; }

  // true when no request is in flight (the state after the last answer was
  // handed on and nothing waits).
  bool isIdle() const { return isCurrentRequestFinish_ && requestList_.isEmpty(); }
  bool isCurrentRequestFinish() const { return isCurrentRequestFinish_; }
  qsizetype pendingCount() const { return requestList_.size(); }

  qint64 maximumAnswerBytes() const { return maximumAnswerBytes_; }
  void setMaximumAnswerBytes(qint64 bytes) { maximumAnswerBytes_ = bytes; }

 signals:
  // After an answer (or failure) was handed to the response delegate.
  void exchangeFinished();
  // When the queue has nothing in flight and nothing waiting.
  void becameIdle();

 private:
  void startPair(const std::shared_ptr<OVHPWebRequestPair>& pair);
  void onReadyRead();
  void onFinished();
  void failCurrent(const OVHPWebError& error);
  void finishCurrent(const OVHPWebErrorOpt& error);
  void touch();
  void fireRequestResponse(const std::shared_ptr<OVHPWebResponseParser>& parser,
                           const QByteArray& data, const OVHPWebErrorOpt& error);

  QNetworkAccessManager* manager_ = nullptr;
  QList<std::shared_ptr<OVHPWebRequestPair>> requestList_;
  std::shared_ptr<OVHPWebRequestPair> curRequestPair_;
  QPointer<QNetworkReply> connection_;
  QByteArray receivedData_;
  bool isCurrentRequestFinish_ = true;
  OVHPWebRequestResponseDelegate* responseDelegate_ = nullptr;
  qint64 maximumAnswerBytes_ = kDefaultMaximumAnswerBytes;
  QTimer inactivityTimer_;
  QTimer totalTimer_;
  OVHPWebErrorOpt pendingFailure_;  // our own reason for ending the reply
};
