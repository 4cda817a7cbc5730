/*
 * Writes maps as property lists through one helper that logs failures, and guards lookups and
 * inserts against null keys.
 */
#include "DictionaryEnhance.h"

#include "IM_Logger.h"
#include "PropertyList.h"

namespace {
QByteArray toPlist(const QVariantMap& map, platform::PropertyList::Format format) {
  QString error;
  QByteArray data = platform::PropertyList::toData(map, format, &error);
  if (data.isEmpty()) IM_Logger::share().error(QStringLiteral("Cannot write property list: %1").arg(error));
  return data;
}
}  // namespace

bool containsKey(const QVariantMap& map, const QString& key) {
  // A null QString compares equal to an empty one, so without the first test a null key would
  // match an entry stored under "".
  return !key.isNull() && map.contains(key);
}

QByteArray toBinData(const QVariantMap& map) { return toPlist(map, platform::PropertyList::Format::Binary); }

QByteArray toXmlData(const QVariantMap& map) { return toPlist(map, platform::PropertyList::Format::Xml); }

void setKey(QVariantMap& map, const QString& key, const QVariant& value) {
  if (key.isNull() || !value.isValid()) return;
  map.insert(key, value);
}
