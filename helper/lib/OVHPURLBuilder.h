#pragma once
// Formats every request address of the platform service from the service
// base (OVHPConfig), the client id and the session id.
//
// Each value that comes from a caller, the service or the machine (ids,
// versions, e-mail, title, description, file names, times, the client and
// session ids) is percent-encoded on its own as UTF-8, so that "&", "=",
// "#" or a non-ASCII letter inside a value can neither split the query nor
// stop the request. The "home" values are standard Base64 of a page path and
// stand as they are. The rest of the address (the service base and the fixed
// text) goes through escapeURLString. A missing session id (before the init
// answer) is written "(null)", which the response handler replaces later.
//
// Every function answers null when the address cannot be made (a service
// base that is not plain ASCII).

#include <QDateTime>
#include <QString>
#include <functional>

class OVHPURLBuilder {
 public:
  static OVHPURLBuilder& Instance();

  // The client id taken when the builder was made.
  QString clientID() const { return clientID_; }
  QString sessionID() const { return sessionID_; }
  void setSessionID(const QString& sessionID) { sessionID_ = sessionID; }

  // Escapes the characters that may not stand anywhere in an address (space,
  // controls, '"', '#', '%', '<', '>', '[', '\', ']', '^', '`', '{', '|', '}'
  // and DEL) as "%XX"; those with a meaning in addresses (":", "/", "?",
  // "&", "=", "+", ...) stay. Null for a null text or one holding anything
  // outside ASCII.
  static QString escapeURLString(const QString& text);
  // The one-by-one encoding of a value: UTF-8, everything but letters,
  // digits, "-", ".", "_" and "~" as "%XX".
  static QString encodeValue(const QString& value);

  QString initServerURLString() const;
  // productId null: the "pid" key is left out.
  QString updateURLString(const QString& productId) const;
  QString updateTaskState(const QString& productId, const QString& versionId) const;
  QString homeURLString() const;
  QString messageURLString() const;
  QString customerServiceURLString() const;
  QString checkTipsURLString() const;
  QString showCustomServiceURLString(const QString& productId, const QString& fileFullName,
                                     const QString& email) const;
  QString uploadFileURLString(const QString& ticketId) const;
  QString uploadLogURLString(const QString& productId, const QString& versionId,
                             const QString& email, const QString& title,
                             const QString& description) const;
  QString uploadDataURLString(const QString& productId, const QString& versionId,
                              const QString& email, const QString& title,
                              const QString& description) const;
  // A missing e-mail is sent as the empty value; current_time is now, local,
  // "yyyyMMddHHmmss".
  QString checkRemindURLString(const QString& productId, const QString& versionId,
                               const QString& installTime, const QString& email) const;
  QString checkSuiteURLString(const QString& productId) const;
  QString uploadStatusURLString(const QString& productId, const QString& versionId) const;
  QString uploadZipDataURLString(const QString& productId, const QString& versionId) const;
  // With the flag "TestLocalControlServerOpen": "&status=" and
  // "TestForceServerOpen" as 0 or 1.
  QString serverStatusURLString() const;
  QString testServerStatusURLString(int status) const;
  // productIds: one id or several separated by "," (the commas stay).
  QString downloadBindAppURLString(const QString& productIds) const;
  QString ftpAccountURLString(const QString& productId, const QString& versionId) const;

  // Page paths whose Base64 forms the "home" values.
  static QString updateListPath();
  static QString messageManagePath();
  static QString customerServicePath();

  // Tests: the clock of current_time (nothing: the real one) and a new client
  // id (read again from the configuration).
  void setClockForTesting(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  void reloadClientIDForTesting();

 private:
  OVHPURLBuilder();

  QString clientID_;
  QString sessionID_;
  std::function<QDateTime()> clock_;
};
