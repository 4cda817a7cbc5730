#include "FtpServerFixture.h"

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <csignal>
#include <cstdio>

namespace testsupport {

namespace {

// argv: home user password logfile faultsfile
const char kServerScript[] = R"PY(
import json, logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer, AuthenticationFailed
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

home, user, password, log_path, faults_path = sys.argv[1:6]
logging.basicConfig(level=logging.ERROR)

def faults():
    try:
        with open(faults_path) as f:
            return json.load(f)
    except Exception:
        return {}

def log(line):
    with open(log_path, "a") as f:
        f.write(line + "\n")

class Authorizer(DummyAuthorizer):
    def validate_authentication(self, username, password, handler):
        if faults().get("refuse"):
            raise AuthenticationFailed("refused")
        DummyAuthorizer.validate_authentication(self, username, password, handler)

class Dtp(DTPHandler):
    def __init__(self, sock, cmd_channel):
        DTPHandler.__init__(self, sock, cmd_channel)
        f = faults()
        self.drop_after = f.get("drop", -1)
        self.stall_after = f.get("stall", -1)
        if self.drop_after >= 0:
            f["drop"] = -1
            with open(faults_path, "w") as out:
                json.dump(f, out)

    def readable(self):
        if self.receive and self.stall_after >= 0 and self.tot_bytes_received >= self.stall_after:
            return False
        return DTPHandler.readable(self)

    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.receive and self.drop_after >= 0 and self.tot_bytes_received >= self.drop_after:
            if self.file_obj is not None:
                self.file_obj.flush()
            cmd = self.cmd_channel
            self.close()
            cmd.close()

    handle_read_event = handle_read

class Handler(FTPHandler):
    dtp_handler = Dtp
    def ftp_SIZE(self, path):
        log("SIZE " + self.fs.fs2ftp(path))
        return FTPHandler.ftp_SIZE(self, path)
    def ftp_APPE(self, file):
        log("APPE " + self.fs.fs2ftp(file))
        return FTPHandler.ftp_APPE(self, file)
    def ftp_STOR(self, file, mode="w"):
        if mode == "w":
            log("STOR " + self.fs.fs2ftp(file))
        return FTPHandler.ftp_STOR(self, file, mode)
    def ftp_MKD(self, path):
        log("MKD " + self.fs.fs2ftp(path))
        return FTPHandler.ftp_MKD(self, path)

authorizer = Authorizer()
authorizer.add_user(user, password, home, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.banner = "test server"
Handler.auth_failed_timeout = 0.01
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
)PY";

}  // namespace

FtpServerFixture::FtpServerFixture(const QString& user, const QString& password)
    : user_(user), password_(password) {
  QDir(dir_.path()).mkpath(QStringLiteral("home"));
  QFile script(dir_.filePath(QStringLiteral("server.py")));
  if (!script.open(QIODevice::WriteOnly)) return;
  script.write(kServerScript);
  script.close();
  writeFaults();
  process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
  // The server's own complaints show in the test's output.
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(
      QStringLiteral("/usr/bin/python3"),
      {script.fileName(), root(), user_, password_, dir_.filePath(QStringLiteral("commands.log")),
       dir_.filePath(QStringLiteral("faults.json"))});
  if (!process_.waitForStarted(30000)) return;
  const QDeadlineTimer deadline(60000);
  QByteArray out;
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    if (process_.canReadLine() || process_.waitForReadyRead(1000)) {
      out = process_.readLine().trimmed();
      if (out.startsWith("PORT ")) {
        port_ = out.mid(5).toInt();
        return;
      }
    }
  }
}

FtpServerFixture::~FtpServerFixture() {
  if (process_.state() != QProcess::NotRunning) {
    process_.kill();
    process_.waitForFinished(30000);
  }
}

QString FtpServerFixture::host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

QString FtpServerFixture::root() const { return dir_.filePath(QStringLiteral("home")); }

QString FtpServerFixture::pathOf(const QString& relative) const {
  return root() + QLatin1Char('/') + relative;
}

QByteArray FtpServerFixture::bytesOf(const QString& relative) const {
  QFile file(pathOf(relative));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList FtpServerFixture::commands() const {
  QFile file(dir_.filePath(QStringLiteral("commands.log")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList FtpServerFixture::commandsNamed(const QString& name) const {
  QStringList out;
  for (const QString& line : commands())
    if (line.startsWith(name + QLatin1Char(' '))) out << line;
  return out;
}

void FtpServerFixture::dropNextUploadAfter(qint64 bytes) {
  dropAfter_ = bytes;
  writeFaults();
}

void FtpServerFixture::refuseLogin(bool refuse) {
  refuse_ = refuse;
  writeFaults();
}

void FtpServerFixture::stallUploadsAfter(qint64 bytes) {
  stallAfter_ = bytes;
  writeFaults();
}

void FtpServerFixture::clearFaults() {
  dropAfter_ = -1;
  refuse_ = false;
  stallAfter_ = -1;
  writeFaults();
}

void FtpServerFixture::writeFaults() {
  const QString path = dir_.filePath(QStringLiteral("faults.json"));
  QFile file(path + QStringLiteral(".new"));
  if (!file.open(QIODevice::WriteOnly)) return;
  file.write(QStringLiteral("{\"drop\": %1, \"refuse\": %2, \"stall\": %3}")
                 .arg(dropAfter_)
                 .arg(refuse_ ? QStringLiteral("true") : QStringLiteral("false"))
                 .arg(stallAfter_)
                 .toUtf8());
  file.close();
  ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData());
}

}  // namespace testsupport
