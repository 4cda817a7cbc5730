#include "StringHumanReadable.h"

#include "Bundle.h"

QString stringWithFilesize(qint64 bytes) {
  const double kb = double(qMax<qint64>(bytes, 0)) / 1000.0;
  const double mb = kb / 1000.0;
  const double gb = mb / 1000.0;
  if (gb > 1.0) return QString::asprintf("%.1f GB", gb);
  if (mb > 1.0) return QString::asprintf("%.1f MB", mb);
  return QString::asprintf("%.1f KB", kb);
}

QString stringWithSpeed(qint64 bytesPerSecond) {
  const qint64 value = qMax<qint64>(bytesPerSecond, 0);
  const auto roundHalfUp = [](double x) { return qint64(x + 0.5); };
  const qint64 kb = roundHalfUp(double(value) / 1000.0);
  const qint64 mb = roundHalfUp(double(kb) / 1000.0);
  const qint64 gb = roundHalfUp(double(mb) / 1000.0);
  if (gb >= 2) return QString::asprintf("%lld GB/S", static_cast<long long>(gb));
  if (mb >= 2) return QString::asprintf("%lld MB/S", static_cast<long long>(mb));
  return QString::asprintf("%lld KB/S", static_cast<long long>(kb));
}

QString stringWithSeconds(qint64 seconds) {
  using platform::LocalizedString;
  const double h = double(seconds) / 3600.0;
  if (h >= 1.0)
    return LocalizedString(QStringLiteral("%.1f hours"))
        .replace(QStringLiteral("%.1f"), QString::number(h, 'f', 1));
  const double m = double(seconds) / 60.0;
  if (m >= 1.0)
    return LocalizedString(QStringLiteral("%.1f minutes"))
        .replace(QStringLiteral("%.1f"), QString::number(m, 'f', 1));
  if (seconds < 2) return LocalizedString(QStringLiteral("1 second"));
  return LocalizedString(QStringLiteral("%lld seconds"))
      .replace(QStringLiteral("%lld"), QString::number(seconds));
}

QString stringWithDuration(qint64 seconds) {
  const qint64 h = seconds / 3600;
  const qint64 rest = seconds - h * 3600;
  const qint64 m = rest / 60;
  const qint64 s = rest - m * 60;
  if (h == 0)
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(m), static_cast<long long>(s));
  return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(h),
                           static_cast<long long>(m), static_cast<long long>(s));
}
