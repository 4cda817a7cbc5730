// The helper's data uploads, each beside the common tool, both sides in one
// run, interleaved round by round, medians as "name: value" lines:
//
//   zip_room_vs_zip_ratio       a data room of 30 products x 90 days zipped
//                               the helper's way against "zip -r -q"
//   ftp_upload_vs_curl_ratio    500 MB to a loopback FTP server against
//                               "curl -T"
//   multipart_vs_curl_ratio     100 MB posted as a multipart form against
//                               "curl -F"
//   ad_window_first_paint_ms    from asking for the ad window to its first
//                               painted page, the first window of a fresh
//                               process (the engine starts with it), one
//                               process per round; a second window in the
//                               same process is ad_window_first_paint_warm_ms
//
// Each ratio is our median over the tool's median (the tool timed from its
// start to its end, as a user runs it); both medians are printed too
// (seconds), and for curl also its own time_total (the transfer without the
// start of its process). All data lives in a temporary folder removed at the end.
//
// Options: --rounds N (3-9, default 5), --small (smaller transfers),
// --only zip|ftp|multipart|ad (repeatable). --ad-child: measure one ad
// window in this process and print the two figures (the rounds' child).

#include <QApplication>
#include <QProcess>
#include <QStorageInfo>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "HelperDataParts.h"
#include "WebEngineSetup.h"

namespace {

struct Figure {
  std::vector<double> ours;
  std::vector<double> theirs;
  std::vector<double> theirsTransfer;
  int failures = 0;

  void add(const helperdatabench::Comparison& run) {
    if (run.ours <= 0 || run.theirs <= 0) {
      ++failures;
      return;
    }
    ours.push_back(run.ours);
    theirs.push_back(run.theirs);
    if (run.theirsTransfer > 0) theirsTransfer.push_back(run.theirsTransfer);
  }
};

void print(const char* name, double value, const char* format = "%s: %.4f\n") {
  std::printf(format, name, value);
  std::fflush(stdout);
}

void printRatio(const char* name, const char* oursName, const char* theirsName,
                const Figure& figure, const char* transferName = nullptr) {
  if (figure.failures > 0)
    std::fprintf(stderr, "%s: %d failed run(s) left out\n", name, figure.failures);
  if (figure.ours.empty()) {
    std::fprintf(stderr, "%s: no run succeeded\n", name);
    return;
  }
  const double o = bench::median(figure.ours);
  const double t = bench::median(figure.theirs);
  print(oursName, o);
  print(theirsName, t);
  if (transferName && !figure.theirsTransfer.empty())
    print(transferName, bench::median(figure.theirsTransfer));
  print(name, o / t, "%s: %.3f\n");
}

// One round of the ad window in a fresh process: (first, second) in ms.
std::pair<double, double> adWindowInChild() {
  QProcess child;
  child.setProcessChannelMode(QProcess::SeparateChannels);
  child.setStandardErrorFile(QProcess::nullDevice());
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--ad-child")});
  if (!child.waitForFinished(180000)) {
    child.kill();
    child.waitForFinished();
    return {-1, -1};
  }
  double cold = -1, warm = -1;
  for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
    if (line.startsWith("cold: ")) cold = line.mid(6).toDouble();
    if (line.startsWith("warm: ")) warm = line.mid(6).toDouble();
  }
  return {cold, warm};
}

}  // namespace

int main(int argc, char** argv) {
  auto home = bench::useTemporaryHome(QStringLiteral("helper-data-bench"));
  if (!home) {
    std::fprintf(stderr, "no temporary home\n");
    return 1;
  }
  platform::WebEngineSetup::prepareBeforeApplication();
  QApplication app(argc, argv);
  int rounds = 5;
  bool small = false;
  QStringList only;
  const QStringList options = app.arguments();
  for (int i = 1; i < options.size(); ++i) {
    if (options[i] == QLatin1String("--rounds") && i + 1 < options.size())
      rounds = qBound(3, options[++i].toInt(), 9);
    else if (options[i] == QLatin1String("--only") && i + 1 < options.size())
      only << options[++i];
    else if (options[i] == QLatin1String("--small"))
      small = true;
  }
  if (options.contains(QLatin1String("--ad-child"))) {
    const double cold = helperdatabench::adWindowFirstPaintMsOnce();
    const double warm = helperdatabench::adWindowFirstPaintMsOnce();
    std::printf("cold: %.3f\nwarm: %.3f\n", cold, warm);
    return cold > 0 ? 0 : 1;
  }
  const auto wanted = [&](const char* name) {
    return only.isEmpty() || only.contains(QLatin1String(name));
  };
  const qint64 ftpBytes = small ? (qint64(50) << 20) : (qint64(500) << 20);
  const qint64 multipartBytes = small ? (qint64(20) << 20) : (qint64(100) << 20);
  const QString work = home->path() + QStringLiteral("/work");
  QDir().mkpath(work);

  // The FTP file, its two copies on the server, the multipart file and the
  // room with its archives, with room to spare.
  bool doFtp = wanted("ftp");
  const qint64 needed = (doFtp ? 3 * ftpBytes : 0) + multipartBytes + (qint64(256) << 20);
  const qint64 free = QStorageInfo(work).bytesAvailable();
  if (free >= 0 && free < needed) {
    std::fprintf(stderr,
                 "not enough free disk space in %s: %lld MiB free, %lld MiB needed;"
                 " the FTP measure is left out\n",
                 qPrintable(QDir::tempPath()), free >> 20, needed >> 20);
    doFtp = false;
  }

  Figure zip, ftp, multipart;
  std::vector<double> paint, warmPaint;
  // One warm-up round of each transfer, not counted (fixtures made, caches
  // warm).
  if (wanted("zip")) helperdatabench::zipRoomVsZipOnce(work);
  if (wanted("multipart")) helperdatabench::multipartVsCurlOnce(work, multipartBytes);
  if (doFtp) helperdatabench::ftpUploadVsCurlOnce(work, ftpBytes);
  for (int r = 0; r < rounds; ++r) {
    if (wanted("zip")) zip.add(helperdatabench::zipRoomVsZipOnce(work));
    if (wanted("multipart"))
      multipart.add(helperdatabench::multipartVsCurlOnce(work, multipartBytes));
    if (doFtp) ftp.add(helperdatabench::ftpUploadVsCurlOnce(work, ftpBytes));
    if (wanted("ad")) {
      const auto [cold, warm] = adWindowInChild();
      if (cold > 0) paint.push_back(cold);
      if (warm > 0) warmPaint.push_back(warm);
    }
  }
  if (wanted("zip")) printRatio("zip_room_vs_zip_ratio", "zip_room_ours_s", "zip_room_zip_s", zip);
  if (doFtp)
    printRatio("ftp_upload_vs_curl_ratio", "ftp_upload_ours_s", "ftp_upload_curl_s", ftp,
               "ftp_upload_curl_transfer_s");
  if (wanted("multipart"))
    printRatio("multipart_vs_curl_ratio", "multipart_ours_s", "multipart_curl_s", multipart,
               "multipart_curl_transfer_s");
  if (wanted("ad")) {
    if (!warmPaint.empty())
      print("ad_window_first_paint_warm_ms", bench::median(warmPaint), "%s: %.1f\n");
    if (!paint.empty())
      print("ad_window_first_paint_ms", bench::median(paint), "%s: %.1f\n");
    else
      std::fprintf(stderr, "ad_window_first_paint_ms: the window never painted\n");
  }
  return 0;
}
