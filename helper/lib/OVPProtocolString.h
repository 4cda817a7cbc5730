#pragma once
// A URL of the helper's own scheme that a shown page navigates to, such as
// "ovp://close?ignore=1&url=aHR0cDovL2V4YW1wbGUub3Jn": an operation word and
// key=value parameters joined by "&". Values of the keys named in
// encodeParamKeys arrive Base64-encoded and are decoded here.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class OVPProtocolString {
 public:
  OVPProtocolString() = default;
  OVPProtocolString(QString urlString, QString protocolHead, QStringList encodeParamKeys);

  // The URL is present and begins with the protocol head.
  bool checkIsOVPProtocolURLString() const;
  // The parameters: parsed by the first successful call and kept; nothing
  // when the URL is not a protocol URL or not of the form head://op?params.
  std::optional<QMap<QString, QString>> ovpProtocolParams();
  // prefix + operate + "?" + "key=value" pieces joined by "&"; null for a
  // null prefix.
  QString ParseredResult(const QString& prefix) const;

  QString orgURLString() const { return orgURLString_; }
  void setOrgURLString(const QString& url) { orgURLString_ = url; }
  QString protocolHead() const { return protocolHead_; }
  void setProtocolHead(const QString& head) { protocolHead_ = head; }
  QStringList encodeParamKeys() const { return encodeParamKeys_; }
  void setEncodeParamKeys(const QStringList& keys) { encodeParamKeys_ = keys; }
  // Null until the parameters were parsed.
  QString operate() const { return operate_; }

 private:
  QString orgURLString_;
  QString protocolHead_;
  QStringList encodeParamKeys_;
  QString operate_;
  std::optional<QMap<QString, QString>> params_;
};
