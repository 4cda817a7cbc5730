#pragma once
// Short display texts for byte counts, transfer speeds and second counts,
// in powers of 1000. No state; any thread.

#include <QString>

// "%.1f KB|MB|GB"; a unit is used only above 1.0 of it (1,000,000 bytes
// are "1000.0 KB"); a negative count counts as 0.
QString stringWithFilesize(qint64 bytes);
// "N KB/S", "N MB/S" or "N GB/S", each step rounded half up; a unit is used
// from a rounded value of 2 on; a negative rate counts as 0.
QString stringWithSpeed(qint64 bytesPerSecond);
// "%.1f hours", "%.1f minutes", "%lld seconds" or "1 second" (below 2,
// zero and negative counts included), localised.
QString stringWithSeconds(qint64 seconds);
// "MM:SS" below an hour, else "HH:MM:SS"; fields truncate toward zero, so a
// negative count gives negative fields.
QString stringWithDuration(qint64 seconds);
