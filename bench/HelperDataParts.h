#pragma once
// The measures of helper_data_bench, one source each. Every function runs
// one measure once; the bench's main interleaves the two sides and takes
// medians.

#include <QString>
#include <utility>

namespace helperdatabench {

// Seconds for zipping a data room (30 products × 90 days of day files, made
// in workDir) the way the helper zips it, then for "zip -r -q": (ours, zip).
std::pair<double, double> zipRoomVsZipOnce(const QString& workDir);

// Seconds for uploading bytes to a loopback FTP server through the helper's
// FTP upload, then for "curl -T": (ours, curl).
std::pair<double, double> ftpUploadVsCurlOnce(const QString& workDir, qint64 bytes);

// Seconds for a multipart upload of bytes to a loopback server through the
// helper's uploader, then for "curl -F": (ours, curl).
std::pair<double, double> multipartVsCurlOnce(const QString& workDir, qint64 bytes);

// Milliseconds from asking for the ad window to its first painted page.
double adWindowFirstPaintMsOnce();

}  // namespace helperdatabench
