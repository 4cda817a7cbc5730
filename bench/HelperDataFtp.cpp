// ftp_upload_vs_curl: the attached-file FTP uploader against "curl -T", both
// sending the same file to the same loopback FTP server.

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "FtpFileUploader.h"
#include "FtpServerFixture.h"
#include "HelperDataParts.h"

namespace helperdatabench {

namespace {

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

QString makeFile(const QString& workDir, qint64 bytes) {
  const QString path = workDir + QStringLiteral("/ftp-bench.bin");
  if (QFile::exists(path) && QFile(path).size() == bytes) return path;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray block(1 << 20, Qt::Uninitialized);
  QRandomGenerator generator(42);
  for (qint64 done = 0; done < bytes;) {
    generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    const qint64 n = std::min<qint64>(block.size(), bytes - done);
    file.write(block.constData(), n);
    done += n;
  }
  return path;
}

}  // namespace

Comparison ftpUploadVsCurlOnce(const QString& workDir, qint64 bytes) {
  testsupport::FtpServerFixture server;
  const QString file = makeFile(workDir, bytes);
  if (!server.isRunning() || file.isEmpty()) return {};
  // Both sides write a fresh remote file (no resume).
  QFile::remove(server.pathOf(QStringLiteral("ours/ftp-bench.bin")));
  QFile::remove(server.pathOf(QStringLiteral("curl/ftp-bench.bin")));

  QElapsedTimer timer;
  timer.start();
  Done done;
  {
    FtpFileUploader uploader(server.host(), server.user(), server.password());
    uploader.setDelegate(&done);
    auto task = OVUserAssistantResUploadTask::taskWithSourceFile(file, QStringLiteral("ours"));
    if (!uploader.uploadTask(task) || !done.wait()) return {};
  }
  const double ours = timer.nsecsElapsed() / 1e9;
  if (QFileInfo(server.pathOf(QStringLiteral("ours/ftp-bench.bin"))).size() != bytes) {
    std::fprintf(stderr, "ftp: our upload arrived short\n");
    return {};
  }

  timer.restart();
  QProcess curl;
  curl.start(QStringLiteral("curl"),
             {QStringLiteral("-s"), QStringLiteral("-w"), QStringLiteral("%{time_total}"),
              QStringLiteral("--ftp-create-dirs"), QStringLiteral("-u"),
              server.user() + QLatin1Char(':') + server.password(), QStringLiteral("-T"), file,
              QStringLiteral("ftp://%1/curl/ftp-bench.bin").arg(server.host())});
  if (!curl.waitForFinished(-1) || curl.exitCode() != 0) return {ours, -1, -1};
  const double theirs = timer.nsecsElapsed() / 1e9;
  if (QFileInfo(server.pathOf(QStringLiteral("curl/ftp-bench.bin"))).size() != bytes) {
    std::fprintf(stderr, "ftp: curl's upload arrived short\n");
    return {ours, -1, -1};
  }
  const double transfer = curl.readAllStandardOutput().trimmed().toDouble();
  return {ours, theirs, transfer > 0 ? transfer : -1};
}

}  // namespace helperdatabench
