// The helper's data uploads, each beside the common tool, both sides in one
// run, interleaved, medians as "name: value" lines:
//
//   zip_room_vs_zip_ratio       a data room of 30 products x 90 days zipped
//                               the helper's way against "zip -r -q"
//   ftp_upload_vs_curl_ratio    500 MB to a loopback FTP server against
//                               "curl -T"
//   multipart_vs_curl_ratio     100 MB posted as a multipart form against
//                               "curl -F"
//   ad_window_first_paint_ms    from asking for the ad window to its first
//                               painted page
//
// A measure whose part is not in this build is left out. --rounds N (3-9),
// --small (smaller transfers).

#include <QApplication>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "HelperDataParts.h"

// The parts are separate sources; the ones not built yet stay unresolved.
namespace helperdatabench {
std::pair<double, double> ftpUploadVsCurlOnce(const QString& workDir, qint64 bytes)
    __attribute__((weak));
double adWindowFirstPaintMsOnce() __attribute__((weak));
}  // namespace helperdatabench

namespace {

void printRatio(const char* name, const std::vector<double>& ours,
                const std::vector<double>& theirs) {
  if (ours.empty()) return;
  const double o = bench::median(ours);
  const double t = bench::median(theirs);
  std::printf("%s: %.3f\n", name, t > 0 ? o / t : 0.0);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  auto home = bench::useTemporaryHome(QStringLiteral("helper-data-bench"));
  if (!home) {
    std::fprintf(stderr, "no temporary home\n");
    return 1;
  }
  QApplication app(argc, argv);
  int rounds = 5;
  bool small = false;
  const QStringList options = app.arguments();
  for (int i = 1; i < options.size(); ++i) {
    if (options[i] == QLatin1String("--rounds") && i + 1 < options.size())
      rounds = qBound(3, options[i + 1].toInt(), 9);
    if (options[i] == QLatin1String("--small")) small = true;
  }
  const qint64 ftpBytes = small ? (qint64(50) << 20) : (qint64(500) << 20);
  const qint64 multipartBytes = small ? (qint64(20) << 20) : (qint64(100) << 20);
  const QString work = home->path() + QStringLiteral("/work");
  QDir().mkpath(work);

  std::vector<double> zipOurs, zipTheirs, ftpOurs, ftpTheirs, mpOurs, mpTheirs, paint;
  // One warm-up round of each, not counted (fixtures made, caches warm).
  helperdatabench::zipRoomVsZipOnce(work);
  helperdatabench::multipartVsCurlOnce(work, multipartBytes);
  for (int r = 0; r < rounds; ++r) {
    auto z = helperdatabench::zipRoomVsZipOnce(work);
    zipOurs.push_back(z.first);
    zipTheirs.push_back(z.second);
    auto m = helperdatabench::multipartVsCurlOnce(work, multipartBytes);
    mpOurs.push_back(m.first);
    mpTheirs.push_back(m.second);
    if (helperdatabench::ftpUploadVsCurlOnce) {
      auto f = helperdatabench::ftpUploadVsCurlOnce(work, ftpBytes);
      ftpOurs.push_back(f.first);
      ftpTheirs.push_back(f.second);
    }
    if (helperdatabench::adWindowFirstPaintMsOnce)
      paint.push_back(helperdatabench::adWindowFirstPaintMsOnce());
  }
  std::printf("zip_room_ours_s: %.4f\nzip_room_zip_s: %.4f\n", bench::median(zipOurs),
              bench::median(zipTheirs));
  printRatio("zip_room_vs_zip_ratio", zipOurs, zipTheirs);
  printRatio("ftp_upload_vs_curl_ratio", ftpOurs, ftpTheirs);
  std::printf("multipart_ours_s: %.4f\nmultipart_curl_s: %.4f\n", bench::median(mpOurs),
              bench::median(mpTheirs));
  printRatio("multipart_vs_curl_ratio", mpOurs, mpTheirs);
  if (!paint.empty()) std::printf("ad_window_first_paint_ms: %.1f\n", bench::median(paint));
  return 0;
}
