/*
 * Covers the map helpers, which look up and store keys with guards against null ones, and the two
 * writers toXmlData and toBinData, whose output is read back and compared with the original map.
 */
#include "DataEnhance.h"  // fromData reads what toXmlData/toBinData write
#include "DictionaryEnhance.h"

#include <gtest/gtest.h>

#include <QSize>

namespace {
// Text beyond ASCII, a real, an integer, a boolean, a list and a nested map sit in one value, so
// losing any of these kinds breaks the comparison.
QVariantMap sample() {
  QVariantMap nested;
  nested.insert("Rate", 29.97);
  return QVariantMap{{"Title", QString::fromUtf8("Urlaub \u00E4")},
                     {"Count", qint64(3)},
                     {"Enabled", true},
                     {"Items", QVariantList{QString("a"), qint64(2)}},
                     {"Nested", nested}};
}
}  // namespace

TEST(DictionaryEnhance, ContainsKeyAndGuardedStore) {
  QVariantMap map{{"a", 1}, {"", 2}};
  EXPECT_TRUE(containsKey(map, "a"));
  EXPECT_TRUE(containsKey(map, ""));
  EXPECT_FALSE(containsKey(map, "b"));
  // Qt compares a null QString equal to an empty one, so containsKey must tell them apart itself:
  // "" is found, a null key is not.
  EXPECT_FALSE(containsKey(map, QString()));

  setKey(map, "b", QString("x"));
  setKey(map, QString(), QString("ignored"));
  setKey(map, "c", QVariant());
  EXPECT_EQ(map.value("b").toString(), "x");
  EXPECT_FALSE(map.contains("c"));
  // Two entries from the start plus "b" make 3.
  EXPECT_EQ(map.size(), 3);
}

TEST(DictionaryEnhance, PropertyListDataRoundTrips) {
  const QByteArray xml = toXmlData(sample());
  const QByteArray bin = toBinData(sample());
  ASSERT_TRUE(xml.startsWith("<?xml"));
  ASSERT_TRUE(bin.startsWith("bplist00"));
  // Despite its name, fromBinData takes the XML form too.
  EXPECT_EQ(fromBinData(xml).toMap(), sample());
  EXPECT_EQ(fromBinData(bin).toMap(), sample());
  // fromData reads both formats too (the strings-file reading does not apply).
  EXPECT_EQ(fromData(xml).toMap(), sample());
  EXPECT_EQ(fromData(bin).toMap(), sample());
  // A value that has no property-list form gives no data.
  EXPECT_TRUE(toXmlData(QVariantMap{{"bad", QVariant::fromValue(QSize(1, 2))}}).isEmpty());
}
