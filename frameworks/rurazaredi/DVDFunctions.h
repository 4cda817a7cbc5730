#pragma once
// Helpers for DVD-Video file sets.

#include <QString>

// The information file of a DVD video file: VTS_nn_k.VOB and VTS_nn_0.BUP
// name VTS_nn_0.IFO, VIDEO_TS.VOB/BUP name VIDEO_TS.IFO (same folder, the
// case the folder uses). "" when that file does not exist. Thread-safe.
QString GetCorrespondingIfoFile(const QString& path);

// A title path "<dvd path>:<n>" split into its parts; false when `path`
// carries no title suffix.
bool SplitDVDTitlePath(const QString& path, QString* dvdPath, int* titleNumber);
