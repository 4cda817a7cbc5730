/*
 * Turns property-list bytes into a QVariant, trying the strings-file form first and the general
 * reader second; an invalid QVariant means failure.
 */
#include "DataEnhance.h"

#include "PropertyList.h"

#include <QStringDecoder>

QVariant fromBinData(const QByteArray& data) {
  const std::optional<QVariant> value = platform::PropertyList::fromData(data);
  return value ? *value : QVariant();
}

QVariant fromXmlData(const QByteArray& data) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() is lazy: converting its result to QString runs the decoder, so hasError() has an
  // answer after this line.
  const QString text = decoder.decode(data);
  Q_UNUSED(text);
  if (decoder.hasError()) return QVariant();
  const std::optional<QVariantMap> map = platform::PropertyList::fromStringsData(data);
  return map ? QVariant(*map) : QVariant();
}

QVariant fromData(const QByteArray& data) {
  const QVariant strings = fromXmlData(data);
  return strings.isValid() ? strings : fromBinData(data);
}
