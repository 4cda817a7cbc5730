#include "OVPProtocolString.h"

#include "OVCrypto.h"

OVPProtocolString::OVPProtocolString(QString urlString, QString protocolHead,
                                     QStringList encodeParamKeys)
    : orgURLString_(std::move(urlString)),
      protocolHead_(std::move(protocolHead)),
      encodeParamKeys_(std::move(encodeParamKeys)) {}

bool OVPProtocolString::checkIsOVPProtocolURLString() const {
  return !orgURLString_.isNull() && !protocolHead_.isNull() &&
         orgURLString_.startsWith(protocolHead_);
}

std::optional<QMap<QString, QString>> OVPProtocolString::ovpProtocolParams() {
  if (params_) return params_;
  if (!checkIsOVPProtocolURLString()) return std::nullopt;
  const QStringList halves = orgURLString_.split(QStringLiteral("://"));
  if (halves.size() != 2) return std::nullopt;
  const QStringList parts = halves.at(1).split(QLatin1Char('?'));
  if (parts.size() != 2) return std::nullopt;
  operate_ = parts.at(0);
  QMap<QString, QString> params;
  for (const QString& piece : parts.at(1).split(QLatin1Char('&'))) {
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    const QString key = piece.left(eq);
    QString value = piece.mid(eq + 1);
    if (encodeParamKeys_.contains(key)) {
      value = OVCrypto::Base64Decode(value);
      if (value.isNull()) continue;
    }
    params.insert(key, value);
  }
  params_ = params;
  return params_;
}

QString OVPProtocolString::ParseredResult(const QString& prefix) const {
  if (prefix.isNull()) return {};
  QString result = prefix + operate_ + QLatin1Char('?');
  QStringList pieces;
  if (params_) {
    for (auto it = params_->cbegin(); it != params_->cend(); ++it)
      pieces << it.key() + QLatin1Char('=') + it.value();
  }
  return result + pieces.join(QLatin1Char('&'));
}
