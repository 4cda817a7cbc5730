#pragma once
// The zones of QDateTime's constructors and factories in the form each Qt
// takes without complaint: Qt 6.5 gave QTimeZone the constants UTC and
// LocalTime and later versions deprecate the Qt::TimeSpec forms, while
// Qt 6.4 has only the Qt::TimeSpec values (a QTimeZone there would make a
// date of the Qt::TimeZone kind). The same moment and kind either way.
//
//   QDateTime(date, time, kUtcZone)
//   QDateTime::fromSecsSinceEpoch(seconds, kUtcZone)

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
inline constexpr QTimeZone::Initialization kUtcZone = QTimeZone::UTC;
inline constexpr QTimeZone::Initialization kLocalZone = QTimeZone::LocalTime;
#else
inline constexpr Qt::TimeSpec kUtcZone = Qt::UTC;
inline constexpr Qt::TimeSpec kLocalZone = Qt::LocalTime;
#endif
