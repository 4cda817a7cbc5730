#pragma once
// The measures of helper_update_bench, one source each. Every function runs
// one measure once; the bench's main interleaves the two sides and takes
// medians.

#include <QString>
#include <utility>

namespace helperupdatebench {

// Seconds for the helper's download of bytes from a loopback server into
// workDir, then for "curl -o" of the same file: (ours, curl).
std::pair<double, double> downloadVsCurlOnce(const QString& workDir, qint64 bytes);

// Seconds for unpacking archive (a .tar.gz or an .iso) into a fresh folder of
// workDir in process, then for "bsdtar -xf" into another: (ours, bsdtar).
std::pair<double, double> unpackVsBsdtarOnce(const QString& archive, const QString& workDir);

// Milliseconds for 1,000 server-status requests through the helper's web
// queue against a loopback fake of the platform service, all answered.
double queue1000RequestsMsOnce();

}  // namespace helperupdatebench
