#pragma once
// Many small media files for load tests and benchmarks: copies of the
// ready-made fixtures (MP4, Matroska, WAV, MP3 in turn), each its own file.

#include <QString>
#include <QStringList>

namespace testsupport {

// Makes `count` files in `folder` (created when missing), named
// "media-00000.mp4", "media-00001.mkv", … and returns their paths in that
// order; an empty list when a fixture or a copy could not be made.
QStringList smallMediaFileSet(const QString& folder, int count);

}  // namespace testsupport
