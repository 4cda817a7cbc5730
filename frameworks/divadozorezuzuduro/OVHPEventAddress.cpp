/*
 * Joins the runtime folder, bundle id and real user id into one socket path, without checking the
 * id.
 */
#include "OVHPEventAddress.h"

#include <unistd.h>

#include "Paths.h"

QString OVHPEventAddress::pathForBundleIdentifier(const QString& bundleId) {
  return platform::Paths::runtime() + QLatin1Char('/') + bundleId +
         QStringLiteral("-%1.ae").arg(::getuid());
}
