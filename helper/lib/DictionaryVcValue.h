#pragma once
// Signatures and query texts of dictionaries of texts, for the service
// queries.

#include <QString>
#include <QVariantMap>

// The "vc" signature: the MD5 of key, a PHP-serialize dump of the dictionary
// (keys in ascending order, entries without a value left out) and the
// fingerprints.
QString vcValueWithKey(const QVariantMap& dictionary, const QString& key,
                       const QString& fingerprints);
// The variant with quoted values: double quotes in texts get a backslash,
// value lengths are UTF-8 byte counts.
QString vcValueForUSWithKey(const QVariantMap& dictionary, const QString& key,
                            const QString& fingerprints);
// "key=value" for every entry, joined with "&", in the dictionary's order;
// nothing is escaped.
QString stringValue(const QVariantMap& dictionary);
