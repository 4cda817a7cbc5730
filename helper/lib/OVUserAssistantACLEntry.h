#pragma once
// The access settings the user-assistant API hands out: whether usage and
// error data may be sent per product version, how large an attached file may
// be, and which FTP account takes the attached files.
//
// One shared instance for the process. Settings only grow: every load appends
// its product entries, and later answers replace the common values. Reads and
// loads may come from any thread (a lock guards the fields).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QUrl>

class OVUserAssistantACLEntry {
 public:
  static OVUserAssistantACLEntry& global();

  // A GET of url with a bounded time-out; the answer goes to loadProdctAclFromData.
  // False only for an empty url; an unreachable server or a bad answer
  // changes nothing and still gives true.
  bool loadProdctAclFrom(const QUrl& url);
  // Reads an access answer; an empty or unparsable one changes nothing.
  void loadProdctAclFromData(const QByteArray& xml);

  bool errorDataUploadEnabledForProduct(int productId, const QString& version) const;
  qint64 maxErrorLogResouceSizeForProduct(int productId, const QString& version) const;
  bool experienceDataUploadEnabledForProduct(int productId, const QString& version) const;
  bool commDataCollectEnabled() const;

  // The FTP account for attached files (deciphered).
  QString ftpAddr() const;
  QString ftpUsername() const;
  QString ftpPassword() const;

  // The key the FTP values and the error-report copies are enciphered with.
  static QString logKey();
  // The FTP host before any answer: the Info.plist value "res-upload-ftp-host",
  // else a built-in host.
  static QString defaultFtpHost();
  // Enciphers a value the way the API sends the FTP values (Base64 of the
  // enciphered bytes); the inverse of what a load does with them.
  static QString encipherValue(const QString& plain);
  static QString decipherValue(const QString& text);

  // Back to the state before any answer (tests).
  void resetForTesting();

 private:
  OVUserAssistantACLEntry();
  QString flagOf(int productId, const QString& version, const QString& key) const;

  mutable QMutex mutex_;
  bool commDataCollectEnabled_ = true;
  QString ftpAddr_;
  QString ftpUsername_;
  QString ftpPassword_;
  QList<QMap<QString, QString>> productAcls_;
};
