#pragma once
// The base of every parser of the platform service's XML answers. A parser is
// made by the one who asks (held in a std::shared_ptr), travels with its
// request through the queue and receives exactly one answer: the bytes
// (beginParseWithData) or, when the exchange failed, webConnectFail followed
// by beginParseWithNoData.
//
// Reading: an answer outside the helper's XML bounds
// (OVHPXMLHelper::checkBounds: among others a document type declaration, and
// so any entity declaration, or elements nested deeper than
// OVHPXMLHelper::kMaxElementDepth) is refused unread like one that is not
// well-formed; the rest is read with QXmlStreamReader. The text of an element is all of its
// character data, however many runs it arrives in; subclasses see it when
// the element ends.
//
// The base keeps "status" (an integer) and "status_desc". At the end of the
// document a status other than 200, 1 or 0, or a status text that is not an
// integer, sets the error code 2 of the service domain; no "status" at all
// counts as 0 and is no error.

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QXmlStreamAttributes>
#include <optional>

#include "OVHPWebError.h"

class OVHPWebCommunicateDelegate;

class OVHPWebResponseParser {
 public:
  // The error code of an answer with an unexpected status.
  static constexpr int kUnexpectedStatusErrorCode = 2;

  explicit OVHPWebResponseParser(OVHPWebCommunicateDelegate* delegate);
  virtual ~OVHPWebResponseParser();
  OVHPWebResponseParser(const OVHPWebResponseParser&) = delete;
  OVHPWebResponseParser& operator=(const OVHPWebResponseParser&) = delete;

  // Not owned.
  OVHPWebCommunicateDelegate* delegate() const { return delegate_; }
  void setDelegate(OVHPWebCommunicateDelegate* delegate) { delegate_ = delegate; }

  qint64 statusCode() const { return statusCode_; }
  QString statusDesc() const { return statusDesc_; }
  QString productID() const { return productID_; }
  void setProductID(const QString& productID) { productID_ = productID; }
  QString productVersion() const { return productVersion_; }
  void setProductVersion(const QString& productVersion) { productVersion_ = productVersion; }
  const OVHPWebErrorOpt& webResponseError() const { return webResponseError_; }

  // The answer's bytes. hasData false stands for "no data" (the exchange
  // failed): endParseError runs instead of a parse.
  virtual void beginParseWithData(const QByteArray& data, bool hasData = true);
  void beginParseWithNoData() { beginParseWithData(QByteArray(), false); }
  // No answer to read. The base does nothing; most subclasses then send their
  // callback with webResponseError.
  virtual void endParseError();
  // Keeps the error and tells the delegate (webConnectFail).
  void webConnectFail(const OVHPWebError& error);

  // Reads an answer into a document the same careful way (no DTD); no value
  // when the answer cannot be read, with the reason in *error when given.
  static std::optional<QDomDocument> readDocument(const QByteArray& data,
                                                  OVHPWebError* error = nullptr);

 protected:
  // Reading events. The base ones keep "status" and "status_desc".
  virtual void didStartElement(const QString& name, const QXmlStreamAttributes& attributes);
  // text: every run of character data of the element itself, joined.
  virtual void didEndElement(const QString& name, const QString& text);
  // Only when the whole answer was well-formed. The base checks the status.
  virtual void didEndDocument();

  // The base's own handling, for subclasses that replace one of the events
  // and still want the other.
  void baseDidStartElement(const QString& name, const QXmlStreamAttributes& attributes);
  void baseDidEndElement(const QString& name, const QString& text);
  void baseDidEndDocument();
  // Serial number (from 1, in document order) of the element that encloses
  // the element being reported; 0 for the root. Valid during the events.
  int parentElementSerial() const { return parentSerial_; }

  void setWebResponseError(const OVHPWebErrorOpt& error) { webResponseError_ = error; }
  static OVHPWebError unexpectedStatusError();

  // Callback senders: each tells the delegate, when there is one.
  void fireWebConnectFail(const OVHPWebErrorOpt& error);
  void fireInitServerDidFinish(const OVHPWebErrorOpt& error);
  void fileCheckUploadStatusDidFinish(const OVHPWebErrorOpt& error);
  void fileUploadFileStatusDidFinish(const OVHPWebErrorOpt& error);
  void fireUploadFileDidFinish(const OVHPWebErrorOpt& error);
  void fireDownloadDidFinish(const OVHPWebErrorOpt& error);
  void fireShowTipsDidFinish(const OVHPWebErrorOpt& error);
  void fireUploadFinish(const OVHPWebErrorOpt& error);
  void fireCheckServerStatusDidFinish(const OVHPWebErrorOpt& error);
  void fireRemindDidFinish(const OVHPWebErrorOpt& error);
  void fireAdsDidFinish(const OVHPWebErrorOpt& error);
  void fileCheckSuiteDidFinish(const OVHPWebErrorOpt& error);
  void fileBindAppParserDidFinish(const OVHPWebErrorOpt& error);
  void fileFTPInformationParserDidFinish(const OVHPWebErrorOpt& error);

 private:
  bool parse(const QByteArray& data);

  OVHPWebCommunicateDelegate* delegate_ = nullptr;
  QString productID_;
  QString productVersion_;
  OVHPWebErrorOpt webResponseError_;
  qint64 statusCode_ = 0;
  bool statusUnreadable_ = false;
  QString statusDesc_;
  int parentSerial_ = 0;
};
