#pragma once
// Small file questions of the renderer.

#include <QString>

class FileUtils {
 public:
  // Whether something (a file or a folder) exists at the path.
  static bool pathExists(const QString& path);
};
