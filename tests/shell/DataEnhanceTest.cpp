/*
 * Reads property-list bytes back into maps: strings-file text through fromXmlData, binary data
 * through fromBinData, and both through fromData, with an invalid QVariant as the answer to bytes
 * that none of them can read.
 */
#include "DataEnhance.h"
#include "DictionaryEnhance.h"

#include <gtest/gtest.h>

TEST(DataEnhance, StringsFileDataAndFailures) {
  const QByteArray strings = "/* comment */\n\"Convert\" = \"Konvertieren\";\n\"Quit\" = \"Beenden\";\n";
  const QVariantMap expected{{"Convert", QString("Konvertieren")}, {"Quit", QString("Beenden")}};
  EXPECT_EQ(fromXmlData(strings).toMap(), expected);
  EXPECT_EQ(fromData(strings).toMap(), expected);

  // Not UTF-8 text: nothing from the strings reading; fromData falls back to fromBinData.
  const QByteArray bin = toBinData(QVariantMap{{"k", QString("v")}});
  EXPECT_FALSE(fromXmlData(bin).isValid());
  EXPECT_EQ(fromData(bin).toMap().value("k").toString(), "v");

  // The explicit length keeps the closing zero byte, which a plain C string would lose; 0xff never
  // occurs in valid UTF-8.
  EXPECT_FALSE(fromXmlData(QByteArray("\xff\xfe\x00", 3)).isValid());
  EXPECT_FALSE(fromBinData("not a property list {").isValid());
  EXPECT_FALSE(fromData(QByteArray("\x01\x02\x03\xff", 4)).isValid());
}
