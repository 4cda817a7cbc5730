#pragma once
// AES of data under a key text. The key text's MD5 (32 hexadecimal digits)
// gives the key (its first 16 characters) and the IV (its last 16).

#include <QByteArray>
#include <QString>

// AES-128-CBC through AES256Encrypt: PKCS#7 on encryption, no padding removed
// on decryption.
QByteArray encryptWithKey(const QByteArray& data, const QString& key);
QByteArray decryptWithKey(const QByteArray& data, const QString& key);
// AES-128-CBC with PKCS#7 added and removed, through OVFAES256Encrypt.
QByteArray encryptForAESPadingWithKey(const QByteArray& data, const QString& key);
QByteArray decryptForAESPadingWithKey(const QByteArray& data, const QString& key);
