#pragma once
// An FTP server for tests: pyftpdlib run by python3 as a child process on a
// free loopback port, one user with a home folder in a temporary directory
// (the uploaded bytes stay there). Every SIZE, APPE, STOR and MKD is logged
// with its path. Faults: drop the data connection after some bytes of the
// next upload, refuse every login, stall (stop reading) after some bytes.
// The child dies with the test process (parent-death signal) and is ended
// and waited for when the fixture goes.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

class FtpServerFixture {
 public:
  FtpServerFixture(const QString& user = QStringLiteral("uploader"),
                   const QString& password = QStringLiteral("s3cret"));
  ~FtpServerFixture();

  // False when python3 with pyftpdlib could not start.
  bool isRunning() const { return port_ > 0; }
  int port() const { return port_; }
  QString host() const;  // "127.0.0.1:<port>"
  QString user() const { return user_; }
  QString password() const { return password_; }
  // The user's home folder (the FTP root).
  QString root() const;
  QString pathOf(const QString& relative) const;
  QByteArray bytesOf(const QString& relative) const;

  // The logged commands, "SIZE /a/b", "APPE /a/b/name", ... in order.
  QStringList commands() const;
  QStringList commandsNamed(const QString& name) const;

  // Faults, read by the server for every new command or connection.
  void dropNextUploadAfter(qint64 bytes);  // once
  void refuseLogin(bool refuse);
  void stallUploadsAfter(qint64 bytes);  // -1 = never
  void clearFaults();

 private:
  void writeFaults();

  QTemporaryDir dir_;
  QString user_;
  QString password_;
  QProcess process_;
  int port_ = 0;
  qint64 dropAfter_ = -1;
  bool refuse_ = false;
  qint64 stallAfter_ = -1;
};

}  // namespace testsupport
