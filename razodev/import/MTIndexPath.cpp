/*
 * Writes a path as text for logs: {2} for section 2, {2, 5} for its item 5, {} when empty.
 */
#include "MTIndexPath.h"

QString MTIndexPath::description() const {
  if (length_ == 1) return QStringLiteral("{%1}").arg(section_);
  if (length_ == 2) return QStringLiteral("{%1, %2}").arg(section_).arg(item_);
  return QStringLiteral("{}");
}

QDebug operator<<(QDebug debug, const MTIndexPath& path) {
  QDebugStateSaver saver(debug);
  debug.noquote() << path.description();
  return debug;
}
