// ftp_upload_vs_curl: the attached-file FTP uploader against "curl -T", both
// sending the same file to the same loopback FTP server: pyftpdlib run by
// python3 as a child process, reading the data connection in 1 MiB blocks (at
// its default 64 KiB the Python server itself was busy all the time and
// limited both sides alike).

#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>

#include "FtpFileUploader.h"
#include "HelperDataParts.h"

namespace helperdatabench {

namespace {

// Takes the home folder, user and password as arguments, in that order. Port 0 lets the system
// pick a free one, and the flushed PORT line tells the parent which it was; without the flush the
// line could sit in Python's buffer, since its output is a pipe.
const char kServerScript[] = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

home, user, password = sys.argv[1:4]

class Dtp(DTPHandler):
    ac_in_buffer_size = 1 << 20

class Handler(FTPHandler):
    dtp_handler = Dtp

authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradfmwMT")
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print("PORT %d" % server.socket.getsockname()[1], flush=True)
server.serve_forever(timeout=0.5)
)PY";

// The server with one user whose home is a temporary folder (gone with it).
// The child dies with this process and is ended when the server goes.
class BenchFtpServer {
 public:
  // Returns only when the port is known or the start has failed. Each early return leaves port_ at
  // 0, which isRunning() reports as not running.
  BenchFtpServer() {
    if (!dir_.isValid() || !QDir(dir_.path()).mkpath(QStringLiteral("home"))) return;
    QFile script(dir_.filePath(QStringLiteral("server.py")));
    if (!script.open(QIODevice::WriteOnly) || script.write(kServerScript) < 0) return;
    script.close();
    // Runs in the child before python3 replaces it. The setting survives the exec, so the server
    // is killed even when the bench crashes and no destructor runs.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {script.fileName(), root(), user(), password()});
    if (!process_.waitForStarted(30000)) return;
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of a second and looks at the state each time, so a script that ends early,
    // for instance because pyftpdlib is not installed, does not cost the full minute.
    while (clock.elapsed() < 60000 && process_.state() == QProcess::Running) {
      if (!process_.canReadLine() && !process_.waitForReadyRead(1000)) continue;
      const QByteArray line = process_.readLine().trimmed();
      if (line.startsWith("PORT ")) {
        // "PORT 40213" gives 40213.
        port_ = line.mid(5).toInt();
        return;
      }
    }
  }
  ~BenchFtpServer() {
    if (process_.state() == QProcess::NotRunning) return;
    // Killed and waited for here, before the members go, so that the server no longer uses the
    // folder when dir_ removes it.
    process_.kill();
    process_.waitForFinished(30000);
  }
  bool isRunning() const { return port_ > 0; }
  QString host() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  QString user() const { return QStringLiteral("bench"); }
  QString password() const { return QStringLiteral("b3nch"); }
  QString root() const { return dir_.filePath(QStringLiteral("home")); }
  QString pathOf(const QString& relative) const { return root() + QLatin1Char('/') + relative; }

 private:
  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// Turns the uploader's callbacks into a blocking wait. wait() runs no event loop, so the callback
// must come from another thread or before the wait begins; ended_ keeps an early result from being
// missed.
class Done : public FtpFileTransferDelegate {
 public:
  void uploadDidFinish(const OVUserAssistantResUploadTaskPtr&) override { end(true); }
  void uploadDidFaile(const OVUserAssistantResUploadTaskPtr&) override { end(false); }
  bool wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ended_; });
    return ok_;
  }

 private:
  void end(bool ok) {
    std::lock_guard lock(mutex_);
    ended_ = true;
    ok_ = ok;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
  bool ok_ = false;
};

// Makes the file to send, or reuses one that already has the right size. The answer is empty when
// the file cannot be opened. For 2.5 MiB it writes blocks of 1, 1 and 0.5 MiB.
QString makeFile(const QString& workDir, qint64 bytes) {
  const QString path = workDir + QStringLiteral("/ftp-bench.bin");
  if (QFile::exists(path) && QFile(path).size() == bytes) return path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray block(1 << 20, Qt::Uninitialized);
  // A fixed seed gives the same bytes on every run.
  QRandomGenerator generator(42);
  for (qint64 done = 0; done < bytes;) {
    // The count is in 32-bit words: 262,144 of them fill the 1 MiB block.
    generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    const qint64 n = std::min<qint64>(block.size(), bytes - done);
    file.write(block.constData(), n);
    done += n;
  }
  return path;
}

}  // namespace

Comparison ftpUploadVsCurlOnce(const QString& workDir, qint64 bytes) {
  BenchFtpServer server;
  const QString file = makeFile(workDir, bytes);
  if (!server.isRunning() || file.isEmpty()) {
    std::fprintf(stderr, "ftp: no server (/usr/bin/python3 with pyftpdlib) or no file\n");
    return {};
  }
  // Both sides write a fresh remote file (no resume).
  QFile::remove(server.pathOf(QStringLiteral("ours/ftp-bench.bin")));
  QFile::remove(server.pathOf(QStringLiteral("curl/ftp-bench.bin")));

  // The uploader announces each file's size on standard output; the bench's
  // standard output carries only its figures, so that line goes to stderr.
  std::fflush(stdout);
  // Kept so that standard output can be put back. The flush before it sends text already buffered
  // to its proper place.
  const int savedOut = ::dup(STDOUT_FILENO);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  QElapsedTimer timer;
  timer.start();
  // Declared outside the block, so it outlives the uploader that holds a pointer to it.
  Done done;
  bool sent = false;
  {
    FtpFileUploader uploader(server.host(), server.user(), server.password());
    uploader.setDelegate(&done);
    auto task = OVUserAssistantResUploadTask::taskWithSourceFile(file, QStringLiteral("ours"));
    // Waits only for a task that was accepted; a refused one might never call back, and the wait
    // has no time limit.
    sent = uploader.uploadTask(task) && done.wait();
  }
  const double ours = timer.nsecsElapsed() / 1e9;
  // Flushed before the switch back, or the uploader's buffered line would still land among the
  // figures.
  std::fflush(stdout);
  ::dup2(savedOut, STDOUT_FILENO);
  ::close(savedOut);
  // Checked only now, so that standard output is restored on this way out too.
  if (!sent) return {};
  if (QFileInfo(server.pathOf(QStringLiteral("ours/ftp-bench.bin"))).size() != bytes) {
    std::fprintf(stderr, "ftp: our upload arrived short\n");
    return {};
  }

  // This time includes the start of the curl process; the transfer alone comes from curl's own
  // time_total, printed through -w.
  timer.restart();
  QProcess curl;
  curl.start(QStringLiteral("curl"),
             {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{time_total}"),
              QStringLiteral("--ftp-create-dirs"), QStringLiteral("-u"),
              server.user() + QLatin1Char(':') + server.password(), QStringLiteral("-T"), file,
              QStringLiteral("ftp://%1/curl/ftp-bench.bin").arg(server.host())});
  // A failed curl keeps our figure and leaves its own two at -1. A curl that cannot be started
  // ends up here as well.
  if (!curl.waitForFinished(-1) || curl.exitCode() != 0) return {ours, -1, -1};
  const double theirs = timer.nsecsElapsed() / 1e9;
  if (QFileInfo(server.pathOf(QStringLiteral("curl/ftp-bench.bin"))).size() != bytes) {
    std::fprintf(stderr, "ftp: curl's upload arrived short\n");
    return {ours, -1, -1};
  }
  const double transfer = curl.readAllStandardOutput().trimmed().toDouble();
  // Text that is not a number converts to 0, and is then reported as -1.
  return {ours, theirs, transfer > 0 ? transfer : -1};
}

}  // namespace helperdatabench
