#pragma once
// Class operations of the shared media foundation.

#include <QString>

class Vuvavador {
 public:
  // Directs the logger to `path` (a file; its folder is created). The
  // foundation's own logs go there. False when the file cannot be opened.
  static bool initLog(const QString& path);
};
