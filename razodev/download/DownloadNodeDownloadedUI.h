#pragma once
// The values a finished-file row shows for its node (the node's data is a
// DownloadedItem). A playlist header row shows its playlist's name,
// earliest add date and total duration; every node with a playlist name
// shows the playlist's total size. Values of a node without a file are
// empty or zero.

#include <QDateTime>
#include <QString>

#include "DownloadNode.h"

namespace DownloadNodeDownloadedUI {

QString filePath(const DownloadNode& node);
QString pageURL(const DownloadNode& node);
qint32 downloadID(const DownloadNode& node);
QString fileSuffix(const DownloadNode& node);
qint32 resolution(const DownloadNode& node);
// The host part of the page address.
QString hostURL(const DownloadNode& node);
// Header row: the playlist name followed directly by the file name.
QString fileName(const DownloadNode& node);
QDateTime addDate(const DownloadNode& node);
qint64 time(const DownloadNode& node);
qint64 videoSize(const DownloadNode& node);
// Sums and earliest date over the nodes shown under the playlist parent.
qint64 getAllChildrenTime(const DownloadNode& node);
qint64 geChildrenFilesize(const DownloadNode& node);
QDateTime getFirstAddData(const DownloadNode& node);

}  // namespace DownloadNodeDownloadedUI
