#pragma once
// The measures of helper_data_bench, one source each. Every function runs
// one measure once; the bench's main interleaves the two sides and takes
// medians.

#include <QString>

namespace helperdatabench {

// Seconds of one run of each side; a failed side is -1. theirsTransfer is
// the tool's own account of its transfer (curl's time_total, without the
// start of its process), -1 where there is none.
struct Comparison {
  double ours = -1;
  double theirs = -1;
  double theirsTransfer = -1;
};

// Seconds for zipping a data room (30 products × 90 days of day files, made
// in workDir) the way the helper zips it, then for "zip -r -q".
Comparison zipRoomVsZipOnce(const QString& workDir);

// Seconds for uploading bytes to a loopback FTP server through the helper's
// FTP upload, then for "curl -T".
Comparison ftpUploadVsCurlOnce(const QString& workDir, qint64 bytes);

// Seconds for a multipart upload of bytes to a loopback server through the
// helper's uploader, then for "curl -F": (ours, curl).
Comparison multipartVsCurlOnce(const QString& workDir, qint64 bytes);

// Milliseconds from asking for the ad window to its first painted page.
double adWindowFirstPaintMsOnce();

}  // namespace helperdatabench
