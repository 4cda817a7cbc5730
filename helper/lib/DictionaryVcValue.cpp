#include "DictionaryVcValue.h"

#include <QStringList>

#include "Md5Encrypt.h"
#include "OVFMd5Encrypt.h"

namespace {

// Entries without a value (an invalid QVariant) are left out of the dumps.
bool hasValue(const QVariant& v) { return v.isValid() && !v.isNull(); }

// A value as text: texts as they are, truth values as 1 / 0, others as Qt
// writes them.
QString descriptionOf(const QVariant& v) {
  if (v.typeId() == QMetaType::Bool) return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  return v.toString();
}

}  // namespace

QString vcValueWithKey(const QVariantMap& dictionary, const QString& key,
                       const QString& fingerprints) {
  // QVariantMap keeps its keys in ascending order of QString's comparison,
  // the order the signature wants.
  QString items;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
    if (!hasValue(it.value())) continue;
    const QString value = descriptionOf(it.value());
    items += QStringLiteral("s:%1:\"%2\";s:%3:\"%4\";")
                 .arg(it.key().size())
                 .arg(it.key())
                 .arg(value.size())
                 .arg(value);
  }
  const QString wrapped = QStringLiteral("a:%1:{%2}").arg(dictionary.size()).arg(items);
  return Md5Encrypt::encryptString(key + wrapped + fingerprints);
}

QString vcValueForUSWithKey(const QVariantMap& dictionary, const QString& key,
                            const QString& fingerprints) {
  QString items;
  int count = 0;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
    if (!hasValue(it.value())) continue;
    QString value = descriptionOf(it.value());
    if (it.value().typeId() == QMetaType::QString) value.replace(u'"', QStringLiteral("\\\""));
    items += QStringLiteral("s:%1:\"%2\";s:%3:\"%4\";")
                 .arg(it.key().size())
                 .arg(it.key())
                 .arg(value.toUtf8().size())
                 .arg(value);
    ++count;
  }
  return OVFMd5Encrypt::encryptString(
      QStringLiteral("%1a:%2:{%3}%4").arg(key).arg(count).arg(items).arg(fingerprints));
}

QString stringValue(const QVariantMap& dictionary) {
  QStringList parts;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
    parts.append(it.key() + u'=' + descriptionOf(it.value()));
  }
  return parts.join(u'&');
}
