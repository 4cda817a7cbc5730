#pragma once
// Reading property-list data.

#include <QByteArray>
#include <QVariant>

// A property list in any format (XML, binary, old text); invalid when the
// data is none.
QVariant fromBinData(const QByteArray& data);

// The data as UTF-8 text in the strings-file format ("key" = "value";) as a
// QVariantMap; invalid when the data is not UTF-8 text or not in that format.
QVariant fromXmlData(const QByteArray& data);

// fromXmlData, or when that gives nothing, fromBinData.
QVariant fromData(const QByteArray& data);
