// The helper's product updates against the common tools, both sides in one
// run, interleaved (ours, then theirs), medians as "name: value" lines:
//
//   product_download_vs_curl_ratio   500 MB from a loopback server: the
//                                    helper's download / "curl -o"
//   unpack_targz_vs_bsdtar_ratio     1 GB of mixed files as a .tar.gz:
//                                    unpacking in process / "bsdtar -xf"
//   unpack_iso_vs_bsdtar_ratio       the same files as an ISO 9660 image
//   queue_1000_requests_ms           1,000 server-status requests through
//                                    the helper's web queue to a fake service
//
// plus the seconds of each side. Goals: ratios at most 1.10, the queue at
// most 2,000 ms. --rounds N (3 to 5, default 3); --small (100 MB fixture and
// 50 MB download, for a quick look).

#include <sys/statvfs.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "HelperUpdateParts.h"

namespace {

void line(const char* name, double value) { std::printf("%s: %.3f\n", name, value); }

bool writeNoise(const QString& path, qint64 size, QRandomGenerator& random) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  std::vector<quint32> block(1 << 18);
  for (qint64 left = size; left > 0;) {
    random.fillRange(block.data(), block.size());
    const qint64 n = std::min<qint64>(left, qint64(block.size() * sizeof(quint32)));
    if (f.write(reinterpret_cast<const char*>(block.data()), n) != n) return false;
    left -= n;
  }
  return true;
}

// A product of `total` bytes: a few big files that do not compress, and
// many small ones, half of them text (they compress), in nested folders.
bool makeProduct(const QString& root, qint64 total) {
  QRandomGenerator random(20260101);
  const QString app = root + QStringLiteral("/Product");
  QDir().mkpath(app + QStringLiteral("/resources"));
  const qint64 big = total * 7 / 10;
  for (int i = 0; i < 4; ++i) {
    if (!writeNoise(app + QStringLiteral("/lib%1.so").arg(i), big / 4, random)) return false;
  }
  const qint64 smallSize = 12 * 1024;
  const qint64 count = (total - big) / smallSize;
  const QByteArray text =
      QByteArray("<key>Name</key><string>value of an entry</string>\n").repeated(300);
  for (qint64 i = 0; i < count; ++i) {
    const QString folder = app + QStringLiteral("/resources/r%1/d%2").arg(i % 16).arg(i % 97);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/f%1.dat").arg(i);
    if (i % 2 == 0) {
      if (!writeNoise(path, smallSize, random)) return false;
    } else {
      QFile f(path);
      if (!f.open(QIODevice::WriteOnly) ||
          f.write(text.left(smallSize)) != qMin<qint64>(smallSize, text.size()))
        return false;
    }
  }
  return true;
}

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardOutputFile(QProcess::nullDevice());
  p.setStandardErrorFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto home = bench::useTemporaryHome(QStringLiteral("helper-update-bench"));
  if (!home) {
    std::fprintf(stderr, "no temporary home\n");
    return 1;
  }
  QCoreApplication app(argc, argv);
  int rounds = 3;
  bool small = false;
  const QStringList options = app.arguments();
  for (int i = 1; i < options.size(); ++i) {
    if (options[i] == QLatin1String("--rounds") && i + 1 < options.size())
      rounds = qBound(3, options[i + 1].toInt(), 5);
    if (options[i] == QLatin1String("--small")) small = true;
  }
  const qint64 fixtureBytes = small ? (qint64(100) << 20) : (qint64(1) << 30);
  const qint64 downloadBytes = small ? (qint64(50) << 20) : (qint64(500) << 20);

  const QString work = home->path() + QStringLiteral("/work");
  const QString source = home->path() + QStringLiteral("/product");
  QDir().mkpath(work);
  struct statvfs vfs {};
  if (::statvfs(QFile::encodeName(work).constData(), &vfs) == 0 &&
      qint64(vfs.f_bavail) * qint64(vfs.f_frsize) < fixtureBytes * 6) {
    std::fprintf(stderr, "not enough free space in %s\n", qPrintable(work));
    return 1;
  }
  // The fixtures, made once.
  const QString targz = home->path() + QStringLiteral("/product.tar.gz");
  const QString iso = home->path() + QStringLiteral("/product.iso");
  if (!makeProduct(source, fixtureBytes) ||
      !run(QStringLiteral("bsdtar"), {QStringLiteral("-czf"), targz, QStringLiteral("-C"), source,
                                      QStringLiteral("Product")}) ||
      !run(QStringLiteral("xorriso"),
           {QStringLiteral("-as"), QStringLiteral("mkisofs"), QStringLiteral("-quiet"),
            QStringLiteral("-R"), QStringLiteral("-o"), iso, source})) {
    std::fprintf(stderr, "cannot make the fixtures\n");
    return 1;
  }
  QDir(source).removeRecursively();

  std::vector<double> dlOurs, dlCurl, dlRatio, tgOurs, tgTheirs, tgRatio, isoOurs, isoTheirs,
      isoRatio, queue;
  for (int r = 0; r < rounds; ++r) {
    const auto dl = helperupdatebench::downloadVsCurlOnce(work, downloadBytes);
    dlOurs.push_back(dl.first);
    dlCurl.push_back(dl.second);
    dlRatio.push_back(dl.second > 0 ? dl.first / dl.second : 0);
    const auto tg = helperupdatebench::unpackVsBsdtarOnce(targz, work);
    tgOurs.push_back(tg.first);
    tgTheirs.push_back(tg.second);
    tgRatio.push_back(tg.second > 0 ? tg.first / tg.second : 0);
    const auto im = helperupdatebench::unpackVsBsdtarOnce(iso, work);
    isoOurs.push_back(im.first);
    isoTheirs.push_back(im.second);
    isoRatio.push_back(im.second > 0 ? im.first / im.second : 0);
    queue.push_back(helperupdatebench::queue1000RequestsMsOnce());
  }
  line("product_download_vs_curl_ratio", bench::median(dlRatio));
  line("unpack_targz_vs_bsdtar_ratio", bench::median(tgRatio));
  line("unpack_iso_vs_bsdtar_ratio", bench::median(isoRatio));
  line("queue_1000_requests_ms", bench::median(queue));
  line("product_download_seconds", bench::median(dlOurs));
  line("product_download_curl_seconds", bench::median(dlCurl));
  line("unpack_targz_seconds", bench::median(tgOurs));
  line("unpack_targz_bsdtar_seconds", bench::median(tgTheirs));
  line("unpack_iso_seconds", bench::median(isoOurs));
  line("unpack_iso_bsdtar_seconds", bench::median(isoTheirs));
  return 0;
}
