// One product download through the helper's download task against "curl -o"
// of the same file from the same loopback server.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

#include "HelperUpdateParts.h"
#include "MediaHttpServer.h"
#include "OVHPDownloadTask.h"

namespace {

// A served file of exactly bytes bytes, made once per size.
QString servedFile(const QString& workDir, qint64 bytes) {
  // The size is part of the name and is checked again on disk, so a file cut short by an earlier
  // failure is written anew. The fixed seed gives the same bytes each time. For 20,000,000 bytes
  // the loop writes two blocks of 8,388,608 and a last one of 3,222,784.
  const QString path = workDir + QStringLiteral("/served-%1.bin").arg(bytes);
  if (QFileInfo(path).size() == bytes) return path;
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
  QByteArray block(8 << 20, Qt::Uninitialized);
  QRandomGenerator gen(7);
  for (qint64 left = bytes; left > 0;) {
    gen.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
    const qint64 n = std::min<qint64>(left, block.size());
    if (f.write(block.constData(), n) != n) return QString();
    left -= n;
  }
  return path;
}

// Ends the wait on either outcome. ok turns true only on success, so a failure and a timeout both
// leave it false.
struct Waiter : OVHPDownloadTaskDelegate {
  QEventLoop* loop = nullptr;
  bool ok = false;
  void downloadDidFinished(OVHPDownloadTask*, const QString&) override {
    ok = true;
    loop->quit();
  }
  void downloadFailWithError(OVHPDownloadTask*, const OVHPWebError& error) override {
    std::fprintf(stderr, "download failed: %s\n", qPrintable(error.description));
    loop->quit();
  }
};

}  // namespace

std::pair<double, double> helperupdatebench::downloadVsCurlOnce(const QString& workDir,
                                                                qint64 bytes) {
  QDir().mkpath(workDir);
  const QString source = servedFile(workDir, bytes);
  if (source.isEmpty()) return {-1, -1};
  testsupport::MediaHttpServer server;
  testsupport::MediaResource resource;
  resource.filePath = source;
  server.addResource("/product.iso", resource);
  const QString url = server.url(QStringLiteral("/product.iso"));

  const QString ours = workDir + QStringLiteral("/ours.iso");
  QFile::remove(ours);
  // Stays -1 unless the download reports success and the file has the full size.
  double oursSeconds = -1;
  {
    QEventLoop loop;
    Waiter waiter;
    waiter.loop = &loop;
    OVHPDownloadTask task(QStringLiteral("1001"), QStringLiteral("1.0"), url, ours);
    task.setDelegate(&waiter);
    task.waiting();
    // Without this bound a download that never reports back would keep loop.exec() waiting for
    // ever; after ten minutes the loop quits with ok still false.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    bound.start(10 * 60 * 1000);
    QElapsedTimer t;
    t.start();
    task.start();
    loop.exec();
    if (waiter.ok && QFileInfo(ours).size() == bytes) oursSeconds = t.nsecsElapsed() / 1e9;
    // Detached while waiter and loop still exist, so that nothing the task does while being
    // destroyed reaches them.
    task.setDelegate(nullptr);
  }
  QFile::remove(ours);

  const QString theirs = workDir + QStringLiteral("/curl.iso");
  QFile::remove(theirs);
  double curlSeconds = -1;
  QProcess curl;
  QElapsedTimer t;
  // The clock starts before the process does, so curl's figure includes its own launch.
  t.start();
  curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), theirs, url});
  // A zero exit code is not enough: the size must match too, as for the helper's side.
  if (curl.waitForFinished(10 * 60 * 1000) && curl.exitStatus() == QProcess::NormalExit &&
      curl.exitCode() == 0 && QFileInfo(theirs).size() == bytes)
    curlSeconds = t.nsecsElapsed() / 1e9;
  QFile::remove(theirs);
  return {oursSeconds, curlSeconds};
}
