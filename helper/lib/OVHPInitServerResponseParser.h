#pragma once
// The answer to the init request: the session id ("sid") and the address of
// a newer helper ("download_url"). Reports initServerDidFinish at the end of
// the answer and when there is no answer.

#include "OVHPWebResponseParser.h"

class OVHPInitServerResponseParser : public OVHPWebResponseParser {
 public:
  using OVHPWebResponseParser::OVHPWebResponseParser;

  QString sessionID() const { return sessionID_; }
  QString helperUpdateURLString() const { return helperUpdateURLString_; }
  // Set by the one who asks: whether this init is sent again.
  bool resendInit() const { return resendInit_; }
  void setResendInit(bool resend) { resendInit_ = resend; }

  void endParseError() override;

 protected:
  void didEndElement(const QString& name, const QString& text) override;
  void didEndDocument() override;

 private:
  QString sessionID_;
  QString helperUpdateURLString_;
  bool resendInit_ = false;
};
