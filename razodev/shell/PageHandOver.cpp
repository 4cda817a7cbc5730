#include "PageHandOver.h"

#include <QObject>
#include <QRegularExpression>
#include <QVariantHash>
#include <QVariantMap>

namespace {

QString filePathOf(const QVariant& item) {
  switch (item.typeId()) {
    case QMetaType::QVariantMap:
      return item.toMap().value(QStringLiteral("filePath")).toString();
    case QMetaType::QVariantHash:
      return item.toHash().value(QStringLiteral("filePath")).toString();
    default:
      break;
  }
  if (item.canConvert<QObject*>()) {
    if (const QObject* object = item.value<QObject*>())
      return object->property("filePath").toString();
  }
  return QString();
}

QString number(qreal v) { return QString::number(v, 'g', 17); }

}  // namespace

QStringList handOverFilePaths(const QVariant& object, bool* isList) {
  const bool list = object.typeId() == QMetaType::QVariantList || object.typeId() == QMetaType::QStringList;
  if (isList) *isList = list;
  QStringList paths;
  if (!list || object.typeId() == QMetaType::QStringList) return paths;
  for (const QVariant& item : object.toList()) {
    const QString path = filePathOf(item);
    if (!path.isEmpty()) paths << path;
  }
  return paths;
}

QString stringFromRect(const QRectF& rect) {
  return QStringLiteral("{{%1, %2}, {%3, %4}}")
      .arg(number(rect.x()), number(rect.y()), number(rect.width()), number(rect.height()));
}

QRectF rectFromString(const QString& text) {
  static const QRegularExpression numberPattern(
      QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
  qreal v[4] = {0, 0, 0, 0};
  int n = 0;
  auto it = numberPattern.globalMatch(text);
  while (n < 4 && it.hasNext()) v[n++] = it.next().captured().toDouble();
  return QRectF(v[0], v[1], v[2], v[3]);
}
