#pragma once
// Dictionary helpers over QVariantMap: key test, property-list data and a
// guarded store.

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Whether key is among the keys; false for a null key.
bool containsKey(const QVariantMap& map, const QString& key);

// The map as a binary / XML (UTF-8) property list; empty when a value cannot
// be written as a property list (the reason is logged).
QByteArray toBinData(const QVariantMap& map);
QByteArray toXmlData(const QVariantMap& map);

// Stores value under key when neither is missing (null key, invalid value).
void setKey(QVariantMap& map, const QString& key, const QVariant& value);
