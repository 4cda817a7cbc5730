// Crypto and encoding helpers of the helper program. Expected values were
// computed apart from this code: Python's hashlib/base64/hmac and the openssl
// command line (openssl enc -aes-128-cbc / -aes-256-cbc -nopad -K … -iv …).

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "AES256Encrypt.h"
#include "Base64Encode.h"
#include "DataAESEncrypt.h"
#include "DictionaryVcValue.h"
#include "Md5Encrypt.h"
#include "OVCrypto.h"
#include "OVFAES256Encrypt.h"
#include "OVFBase64Encode.h"
#include "OVFMd5Encrypt.h"
#include "TestSupport.h"

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

QString str(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs f on a thread of its own and waits a generous while for it, so that
// a routine that never ends fails the test instead of hanging the run. The
// thread is left behind only in that failure.
bool finishes(std::function<void()> f) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([f = std::move(f), done] {
    f();
    done->set_value();
  }).detach();
  return finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

}  // namespace

// --- MD5 ---

TEST(CryptoMd5, TextsAndDataGiveKnownDigests) {
  struct Case {
    const char* text;
    const char* md5;
  } cases[] = {
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"héllo", "be50e8478cf24ff3595bc7307fb91b50"},
      {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OVFMd5Encrypt::encryptString(str(c.text)), QLatin1String(c.md5));
    EXPECT_EQ(Md5Encrypt::encryptString(str(c.text)), QLatin1String(c.md5));
    EXPECT_EQ(OVCrypto::MD5Endcode(str(c.text)), QLatin1String(c.md5));
    EXPECT_EQ(OVFMd5Encrypt::encryptData(QByteArray(c.text)), QLatin1String(c.md5));
  }
}

TEST(CryptoMd5, EmptyInputsDifferBetweenTheTwoCoders) {
  // The fingerprint classes have no digest for nothing; MD5Endcode digests no bytes.
  EXPECT_TRUE(OVFMd5Encrypt::encryptString(QString()).isNull());
  EXPECT_TRUE(OVFMd5Encrypt::encryptString(QStringLiteral("")).isNull());
  EXPECT_TRUE(Md5Encrypt::encryptString(QStringLiteral("")).isNull());
  EXPECT_TRUE(OVFMd5Encrypt::encryptData(QByteArray()).isNull());
  EXPECT_TRUE(OVFMd5Encrypt::encryptData(QByteArray("", 0)).isNull());
  EXPECT_EQ(OVCrypto::MD5Endcode(QStringLiteral("")), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(OVCrypto::MD5Endcode(QString()), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(CryptoMd5, TextEndsAtItsFirstNul) {
  QString text = QStringLiteral("abc");
  text.append(QChar(0));
  text.append(QStringLiteral("def"));
  EXPECT_EQ(OVFMd5Encrypt::encryptString(text), "900150983cd24fb0d6963f7d28e17f72");
  // The data form digests every byte.
  EXPECT_NE(OVFMd5Encrypt::encryptData(text.toUtf8()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(CryptoMd5, FilesAreSampledFromTheirStart) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("sample.bin"));
  // "abc" then 100,000 more bytes: a 3-byte sample is MD5("abc").
  QByteArray content("abc");
  content.append(QByteArray(100000, 'x'));
  ASSERT_TRUE(testsupport::writeFile(path, content));
  EXPECT_EQ(OVFMd5Encrypt::fileMd5(path, 3), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(Md5Encrypt::fileMd5(path, 3), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(OVFMd5Encrypt::urlMd5(QUrl::fromLocalFile(path), 3),
            "900150983cd24fb0d6963f7d28e17f72");
  // 0 takes the whole file, as does a size beyond its end.
  const QString whole = OVFMd5Encrypt::encryptData(content);
  EXPECT_EQ(OVFMd5Encrypt::fileMd5(path, 0), whole);
  EXPECT_EQ(OVFMd5Encrypt::fileMd5(path, 10000000), whole);
  EXPECT_NE(OVFMd5Encrypt::fileMd5(path, 4), whole);
  // An empty file is the digest of no bytes; a missing one has none.
  const QString empty = dir.filePath(QStringLiteral("empty"));
  ASSERT_TRUE(testsupport::writeFile(empty, QByteArray()));
  EXPECT_EQ(OVFMd5Encrypt::fileMd5(empty, 0), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_TRUE(OVFMd5Encrypt::fileMd5(dir.filePath(QStringLiteral("missing")), 0).isNull());
  EXPECT_TRUE(OVFMd5Encrypt::fileMd5(dir.path(), 0).isNull());
  EXPECT_TRUE(OVFMd5Encrypt::urlMd5(QUrl(QStringLiteral("http://127.0.0.1/x")), 0).isNull());
}

// --- Base64 ---

TEST(CryptoBase64, EncodesTheStandardVectors) {
  // RFC 4648, section 10.
  const char* vectors[][2] = {{"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    SCOPED_TRACE(v[0]);
    EXPECT_EQ(OVFBase64Encode::encodeData(QByteArray(v[0])), QByteArray(v[1]));
    EXPECT_EQ(Base64Encode::stringByEncodeBytes(v[0], qsizetype(strlen(v[0]))),
              QLatin1String(v[1]));
    EXPECT_EQ(OVFBase64Encode::decodeString(QLatin1String(v[1])), QByteArray(v[0]));
    EXPECT_EQ(OVFBase64Encode::stringByDecodeData(QByteArray(v[1])), QLatin1String(v[0]));
  }
  EXPECT_EQ(OVFBase64Encode::stringByEncodeString(str("héllo wörld"), QStringConverter::Utf8),
            "aMOpbGxvIHfDtnJsZA==");
  // The text in the encoding asked for: "é" is one byte in Latin-1.
  EXPECT_EQ(OVFBase64Encode::encodeString(str("é"), QStringConverter::Latin1), "6Q==");
  EXPECT_EQ(OVFBase64Encode::encodeString(QStringLiteral("ab"), QStringConverter::Utf16LE),
            "YQBiAA==");
  // Text the encoding cannot carry has no Base64.
  EXPECT_TRUE(OVFBase64Encode::encodeString(str("a€"), QStringConverter::Latin1).isNull());
}

TEST(CryptoBase64, AllByteValuesRoundTrip) {
  QByteArray all(256, '\0');
  for (int i = 0; i < 256; ++i) all[i] = char(i);
  const QByteArray expected =
      "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OTo7PD0+"
      "P0BBQkNER"
      "UZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3BxcnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJi"
      "ouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmqq6ytrq+wsbKztLW2t7i5uru8vb6/"
      "wMHCw8TFxsfIycrLzM3Oz9"
      "DR0tPU1dbX2Nna29zd3t/g4eLj5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==";
  EXPECT_EQ(OVFBase64Encode::encodeData(all), expected);
  EXPECT_EQ(OVFBase64Encode::decodeData(expected), all);
  // Not UTF-8: no text.
  EXPECT_TRUE(OVFBase64Encode::stringByDecodeData(expected).isNull());
}

TEST(CryptoBase64, DecodingIsStrict) {
  struct Case {
    QByteArray input;
    QByteArray decoded;  // null: refused
  } cases[] = {
      {"Zm9v\nYmFy", "foobar"},                 // a line break inside
      {" Zm9v\tYm\r\nFy \v\f", "foobar"},       // every kind of white space
      {QByteArray("Zm9v\0Zm9v", 9), "foo"},     // a NUL ends the text
      {"Zm9vYg", QByteArray()},                 // padding missing
      {"Zm9vYg=", QByteArray()},                // padding short
      {"Zm9vYg===", QByteArray()},              // padding too long
      {"Zg==Zg==", QByteArray()},               // text after the padding
      {"Zg=a", QByteArray()},                   // a symbol after "="
      {"=Zg=", QByteArray()},                   // padding first
      {"Z===", QByteArray()},                   // a single symbol cannot be a byte
      {"Zm9v!", QByteArray()},                  // outside the alphabet
      {"Zm-_", QByteArray()},                   // the URL alphabet is not this one
      {"Zm9", QByteArray()},                    // not whole groups
      {"", QByteArray()},                       // nothing
      {" \n ", QByteArray()},                   // white space only
      {QByteArray("\0Zm9v", 5), QByteArray()},  // ends before it starts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.toStdString());
    const QByteArray out = Base64Encode::decodeData(c.input);
    EXPECT_EQ(out.isNull(), c.decoded.isNull());
    EXPECT_EQ(out, c.decoded);
  }
}

TEST(CryptoBase64, EmptyInputGivesNull) {
  EXPECT_TRUE(OVFBase64Encode::encodeData(QByteArray()).isNull());
  EXPECT_TRUE(OVFBase64Encode::encodeData(QByteArray("", 0)).isNull());
  EXPECT_TRUE(OVFBase64Encode::encodeBytes(nullptr, 3).isNull());
  EXPECT_TRUE(OVFBase64Encode::stringByEncodeString(QString(), QStringConverter::Utf8).isNull());
  EXPECT_TRUE(OVFBase64Encode::decodeBytes("Zm9v", 0).isNull());
  // Only ASCII text is Base64.
  EXPECT_TRUE(OVFBase64Encode::decodeString(str("Zm9vé===")).isNull());
}

TEST(CryptoBase64, OVCryptoCodesUtf8Texts) {
  EXPECT_EQ(OVCrypto::Base64Encode(str("héllo wörld")), "aMOpbGxvIHfDtnJsZA==");
  EXPECT_EQ(OVCrypto::Base64Decode(QStringLiteral("aMOpbGxvIHfDtnJsZA==")), str("héllo wörld"));
  EXPECT_TRUE(OVCrypto::Base64Encode(QString()).isNull());
  EXPECT_TRUE(OVCrypto::Base64Decode(QString()).isNull());
  // Bytes that are no UTF-8 (0xff), and text that is no Base64, give nothing.
  EXPECT_TRUE(OVCrypto::Base64Decode(QStringLiteral("/w==")).isNull());
  EXPECT_TRUE(OVCrypto::Base64Decode(QStringLiteral("Zm9vYg")).isNull());
  const QString empty = OVCrypto::Base64Encode(QStringLiteral(""));
  EXPECT_FALSE(empty.isNull());
  EXPECT_TRUE(empty.isEmpty());
}

// --- The keyed hexadecimal code ---

TEST(CryptoCustomCode, EncodesToKnownCodesAndBack) {
  const char* key = "5d0e8a3f91c2b7e46a08d3f5c1e9b274";
  struct Case {
    const char* text;
    const char* key;
    const char* code;
    const char* decoded;  // the text, repeated up to the key's length when shorter
  } cases[] = {
      {"hello", key, "eab7ebbde8e3bce0bfe1bfe1bbe5eabcedb8baefbce0bae1eaefe3b6e7e9ebb8b6",
       "hellohellohellohellohellohellohe"},
      {"http://127.0.0.1:8123/", key,
       "e1b5f8e8a3aef2b9eba7b0a7fca9a0eea2e9b2e4abb9f2afa4e4b3faa6a0a6e8a5",
       "http://127.0.0.1:8123/http://127"},
      {"\thttp://127.0.0.1:8123/\x01\x01\x01\x01\x01\x01\x01\x01\x02", key,
       "175f6f07505b1a4f081b424f085449064a0131671a53055a5b636b376565603053",
       "\thttp://127.0.0.1:8123/\x01\x01\x01\x01\x01\x01\x01\x01\x02"},
      {"http://service.zivezoz.example/api/v1/", key,
       "11450840160940491b57400e420a1b1e07544e051d1c5e1700051c5d4a5810004d025b1b5c4655",
       "http://service.zivezoz.example/api/v1/"},
      {"abc", "k1", "5308515b", "abc"},
      {"héllo wörld", "7q", "1650d3ff124b5a531e50088ab94d", "héllo wörld"},
      {"x", "3", "7833", "x"},
      {"a longer text than the key", "19", "015b444e4f464d09404155095551445d4442014c495d0147405010",
       "a longer text than the key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(OVCrypto::CustomEncode(str(c.text), str(c.key)), QLatin1String(c.code));
    EXPECT_EQ(OVCrypto::CustomDecode(QLatin1String(c.code), str(c.key)), str(c.decoded));
    // Upper-case digits decode alike.
    EXPECT_EQ(OVCrypto::CustomDecode(QString::fromLatin1(c.code).toUpper(), str(c.key)),
              str(c.decoded));
  }
}

TEST(CryptoCustomCode, KeyLongerThanTextRepeatsTheText) {
  EXPECT_EQ(OVCrypto::CustomEncode(QStringLiteral("ab"), QStringLiteral("123456")),
            "afafada9ababfb");
  EXPECT_EQ(OVCrypto::CustomDecode(QStringLiteral("afafada9ababfb"), QStringLiteral("123456")),
            "ababab");
}

TEST(CryptoCustomCode, MissingAndEmptyArguments) {
  const QString key = QStringLiteral("5d0e");
  EXPECT_TRUE(OVCrypto::CustomEncode(QString(), key).isNull());
  EXPECT_TRUE(OVCrypto::CustomEncode(QStringLiteral("a"), QString()).isNull());
  EXPECT_TRUE(OVCrypto::CustomDecode(QString(), key).isNull());
  EXPECT_TRUE(OVCrypto::CustomDecode(QStringLiteral("ab"), QString()).isNull());
  for (const QString& out : {OVCrypto::CustomEncode(QStringLiteral(""), key),
                             OVCrypto::CustomDecode(QStringLiteral(""), key)}) {
    EXPECT_FALSE(out.isNull());
    EXPECT_TRUE(out.isEmpty());
  }
  // One byte is the check byte alone: an empty text.
  const QString one = OVCrypto::CustomDecode(QStringLiteral("7f"), key);
  EXPECT_FALSE(one.isNull());
  EXPECT_TRUE(one.isEmpty());
}

TEST(CryptoCustomCode, TextWithoutAnyByteDecodesToNothing) {
  // No hexadecimal pair at all: there is not even a check byte to read.
  const QString key = QStringLiteral("5d0e8a3f91c2b7e46a08d3f5c1e9b274");
  for (const char* text : {"zz", "a", "g0", " 12", "-"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(OVCrypto::CustomDecode(QLatin1String(text), key).isNull());
  }
  // Non-ASCII text holds no digits either.
  EXPECT_TRUE(OVCrypto::CustomDecode(str("éé"), key).isNull());
}

TEST(CryptoCustomCode, KeysThatNeverAdvanceAreRefused) {
  // Every byte a multiple of ten (as a signed 8-bit value): the swap pass
  // would never move on. Bytes above 127 would move it backwards.
  const QString keys[] = {QStringLiteral("((("),               // 40
                          QString::fromLatin1("\x0a\x14", 2),  // 10, 20
                          QString(2, QChar(0)),                // NUL only
                          QStringLiteral("2<PZd"),             // 50 60 80 90 100
                          QStringLiteral(""),                  // no byte at all
                          str("é"),                            // 0xc3 0xa9
                          str("5é")};
  for (const QString& key : keys) {
    SCOPED_TRACE(key.toStdString());
    auto results = std::make_shared<QStringList>();
    ASSERT_TRUE(finishes([results, key] {
      results->append(OVCrypto::CustomEncode(QStringLiteral("hello"), key));
      results->append(OVCrypto::CustomDecode(QStringLiteral("0123456789abcdef"), key));
    }));
    ASSERT_EQ(results->size(), 2);
    EXPECT_TRUE(results->at(0).isNull());
    EXPECT_TRUE(results->at(1).isNull());
    EXPECT_FALSE(OVCrypto::isUsableCustomKey(key.toUtf8()));
  }
  // One advancing byte among them is enough.
  const QString mixed = QStringLiteral("((1");
  const QString code = OVCrypto::CustomEncode(QStringLiteral("hello world"), mixed);
  ASSERT_FALSE(code.isNull());
  EXPECT_EQ(OVCrypto::CustomDecode(code, mixed), "hello world");
}

TEST(CryptoCustomCode, HexToIntStopsAtTheFirstNonDigit) {
  struct Case {
    const char* hex;
    qsizetype max;
    QByteArray bytes;
  } cases[] = {
      {"0aFf10", 8, hex("0aff10")}, {"0aXf10", 8, hex("0a")}, {"0aff10", 2, hex("0aff")},
      {"abc", 8, hex("ab")},        {"", 8, QByteArray()},    {"zz", 8, QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    unsigned char out[8] = {};
    const qsizetype n = OVCrypto::HexToInt(QByteArrayView(c.hex), out, c.max);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(out), n), c.bytes);
  }
}

TEST(CryptoCustomCode, ExChangeReversesOneRun) {
  unsigned char buffer[] = {1, 2, 3, 4, 5, 6};
  OVCrypto::ExChange(buffer, 1, 4);
  const unsigned char expected[] = {1, 5, 4, 3, 2, 6};
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(buffer), 6),
            QByteArray(reinterpret_cast<const char*>(expected), 6));
}

// --- AES ---

TEST(CryptoAes, Aes128EncryptsWithPkcs7) {
  const QByteArray key("0123456789abcdef");
  const QByteArray iv("fedcba9876543210");
  EXPECT_EQ(AES256Encrypt::encryptData("hello world", key, iv),
            hex("1230aa04e547a446d75c38ce7b6d10d6"));
  // A short key is filled with zero bytes; no IV is a zero IV.
  EXPECT_EQ(AES256Encrypt::encryptData("hello world", "short"),
            hex("37655896b46f06906cc89e24c463a929"));
  // Only the first 16 bytes of a longer key count; a short IV is zero-filled.
  EXPECT_EQ(AES256Encrypt::encryptData("sixteen byte msg", key + "EXTRA", "abc"),
            hex("07adbf6e057f8a43b15aac41acb9ca542fa8f7f8e6f27bf34c9f5a3cb3d46338"));
}

TEST(CryptoAes, Aes128DecryptionKeepsThePadding) {
  const QByteArray key("0123456789abcdef");
  const QByteArray iv("fedcba9876543210");
  const QByteArray plain =
      AES256Encrypt::decryptData(hex("1230aa04e547a446d75c38ce7b6d10d6"), key, iv);
  EXPECT_EQ(plain.size(), 16);
  EXPECT_EQ(plain, QByteArray("hello world") + QByteArray(5, '\x05'));
  // Cipher text that is not whole blocks cannot be decrypted.
  EXPECT_TRUE(AES256Encrypt::decryptData(hex("1230aa04e547"), key, iv).isNull());
}

TEST(CryptoAes, MissingDataOrKeyGivesNull) {
  const QByteArray key("0123456789abcdef");
  for (const QByteArray& data : {QByteArray(), QByteArray("", 0)}) {
    EXPECT_TRUE(AES256Encrypt::encryptData(data, key).isNull());
    EXPECT_TRUE(AES256Encrypt::decryptData(data, key).isNull());
    EXPECT_TRUE(OVFAES256Encrypt::encryptData(data, key).isNull());
    EXPECT_TRUE(OVFAES256Encrypt::encryptDataForPading(data, key, key).isNull());
    EXPECT_TRUE(AES256Encrypt::encryptData("text", data).isNull());
    EXPECT_TRUE(OVFAES256Encrypt::encryptData("text", data).isNull());
    EXPECT_TRUE(
        OVFAES256Encrypt::decryptData(hex("7e71f1fb9094b22f1033a3d55fcb7d26"), data).isNull());
  }
}

TEST(CryptoAes, Aes256ExtendsWithZeroBytes) {
  const QByteArray key("0123456789abcdef0123456789ABCDEF");
  const QByteArray iv("fedcba9876543210");
  const QByteArray c1 = OVFAES256Encrypt::encryptData("hello", key, iv);
  EXPECT_EQ(c1, hex("7e71f1fb9094b22f1033a3d55fcb7d262490fc9deb82c0fe5a1eac3e9e3b5c56"));
  EXPECT_EQ(OVFAES256Encrypt::decryptData(c1, key, iv), QByteArray("hello"));
  // 32 bytes get 32 zero bytes more.
  const QByteArray c2 = OVFAES256Encrypt::encryptData("0123456789abcdef0123456789abcdef", key, iv);
  EXPECT_EQ(c2.size(), 64);
  EXPECT_EQ(c2, hex("a721abd0a63cfcb98f6e6976b69aa122faa96ab7718bf5b09b7232646bfc1105"
                    "1ad6c50fff754263f15cc54bd96dd387345b66f8866f52a681bb05a94783276f"));
  EXPECT_EQ(OVFAES256Encrypt::decryptData(c2, key, iv),
            QByteArray("0123456789abcdef0123456789abcdef"));
  // A short key is zero-filled to 32 bytes; no IV is a zero IV.
  EXPECT_EQ(OVFAES256Encrypt::encryptData("hello", "key"),
            hex("cfa1f5046402fe51b0a04bd2ed9dfcdbc17a3a7ca96215a73d0c6888e47cba79"));
  EXPECT_EQ(
      OVFAES256Encrypt::encryptString(QStringLiteral("hello"), QStringLiteral("key"), QString()),
      hex("cfa1f5046402fe51b0a04bd2ed9dfcdbc17a3a7ca96215a73d0c6888e47cba79"));
  EXPECT_TRUE(
      OVFAES256Encrypt::encryptString(str("héllo"), QStringLiteral("key"), QString()).isNull());
}

TEST(CryptoAes, Aes256DecryptionOfZerosIsEmpty) {
  const QByteArray key("k");
  const QByteArray zeros = OVFAES256Encrypt::encryptData(QByteArray(5, '\0'), key);
  ASSERT_EQ(zeros.size(), 32);
  const QByteArray plain = OVFAES256Encrypt::decryptData(zeros, key);
  EXPECT_FALSE(plain.isNull());
  EXPECT_TRUE(plain.isEmpty());
}

TEST(CryptoAes, PaddedVariantsAreAes128WithPkcs7) {
  const QByteArray key("0123456789abcdef");
  const QByteArray iv("fedcba9876543210");
  EXPECT_EQ(OVFAES256Encrypt::encryptDataForPading("hello world", key + "ignored", iv),
            hex("1230aa04e547a446d75c38ce7b6d10d6"));
  EXPECT_EQ(
      OVFAES256Encrypt::decryptDataForPading(hex("1230aa04e547a446d75c38ce7b6d10d6"), key, iv),
      QByteArray("hello world"));
  // The wrong key leaves padding that does not check: no result.
  EXPECT_TRUE(OVFAES256Encrypt::decryptDataForPading(hex("1230aa04e547a446d75c38ce7b6d10d6"),
                                                     "fedcba9876543210", iv)
                  .isNull());
}

TEST(CryptoAes, DataCategoryDerivesKeyAndIvFromTheKeyDigest) {
  // MD5("secret") = 5ebe2294ecd0e0f0 8eab7690d2a6ee69: key and IV.
  const QByteArray expected = hex("e2de07ed4f3d295886963c7fd1d74b98");
  EXPECT_EQ(encryptWithKey("attack at dawn", QStringLiteral("secret")), expected);
  EXPECT_EQ(encryptForAESPadingWithKey("attack at dawn", QStringLiteral("secret")), expected);
  EXPECT_EQ(decryptWithKey(expected, QStringLiteral("secret")),
            QByteArray("attack at dawn") + QByteArray(2, '\x02'));
  EXPECT_EQ(decryptForAESPadingWithKey(expected, QStringLiteral("secret")),
            QByteArray("attack at dawn"));
  EXPECT_TRUE(encryptWithKey("attack at dawn", QString()).isNull());
  EXPECT_TRUE(encryptWithKey("attack at dawn", QStringLiteral("")).isNull());
  EXPECT_TRUE(decryptForAESPadingWithKey(expected, QString()).isNull());
}

// --- Dictionary signatures ---

TEST(CryptoVcValue, SignsAPhpSerializeDumpInKeyOrder) {
  const QString key = QStringLiteral("sign-key");
  const QString fp = QStringLiteral("fp123");
  // MD5 of key + "a:0:{}" + fingerprints.
  EXPECT_EQ(vcValueWithKey({}, key, fp), "ebbf6c31ec5d788663f47afd950d4e87");
  EXPECT_EQ(vcValueWithKey({{"b", "2"}, {"a", "1"}}, key, fp), "906e90c2de8e134615e6c6816d8d4795");
  // Code-unit order: capitals first.
  EXPECT_EQ(vcValueWithKey({{"abc_", "10"}, {"a", "low"}, {"B", "up"}}, key, fp),
            "4bee09e2176cf14b3efa3701b0e4e5e9");
}

TEST(CryptoVcValue, QuotedVariantEscapesAndCountsUtf8Bytes) {
  const QString key = QStringLiteral("sign-key");
  const QString fp = QStringLiteral("fp123");
  // s:10:"say \"hi\"", s:2:"é" (two UTF-8 bytes), a number as its text.
  EXPECT_EQ(vcValueForUSWithKey({{"a", str("say \"hi\"")}, {"e", str("é")}, {"n", 5}}, key, fp),
            "bea1cc900ef9b766869995839c8836ca");
  EXPECT_EQ(vcValueForUSWithKey({}, key, fp), "ebbf6c31ec5d788663f47afd950d4e87");
}

TEST(CryptoVcValue, StringValueJoinsEntriesUnescaped) {
  EXPECT_EQ(stringValue({{"b", "x y"}, {"a", "1&2"}}), "a=1&2&b=x y");
  EXPECT_EQ(stringValue({}), "");
}
