#pragma once
// Texts and state tests of a download task that the queue and its rows
// share.

#include <QString>

#include "OVMediaDownloadTask.h"

// "<downloaded> of <total>", each as a size text (stringWithFilesize).
QString downloadedSizeOfMediaSize(const OVMediaDownloadTask& task);
// The time left at this speed as a duration text (stringWithSeconds), in
// whole seconds; "" when the speed is 0 or below or nothing is left.
QString remainTimeWithSpeed(const OVMediaDownloadTask& task, qint64 bytesPerSecond);
// States 0, 1, 4 and 5.
bool isRuning(const OVMediaDownloadTask& task);
// States 3 and 7.
bool isFailed(const OVMediaDownloadTask& task);
