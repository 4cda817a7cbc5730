/*
 * Looks paths up on disk afresh, keeping no state.
 */
#include "FileUtils.h"

#include <QFileInfo>

bool FileUtils::pathExists(const QString& path) {
  // An empty path or dangling symlink gives false.
  return !path.isEmpty() && QFileInfo::exists(path);
}
