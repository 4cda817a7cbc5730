#pragma once
// Sends the application log to a file of its own for the life of the object,
// so a test can read what the views under test logged.

#include <QDir>
#include <QString>

#include "IM_Logger.h"
#include "TestSupport.h"

class ViewsLogCapture {
 public:
  ViewsLogCapture()
      : path_(QDir(testsupport::homeDir()).filePath(QStringLiteral("views-%1.log").arg(++counter_))) {
    IM_Logger::share().setLogFilePath(path_);
  }
  ~ViewsLogCapture() { IM_Logger::share().setLogFilePath(QString()); }
  ViewsLogCapture(const ViewsLogCapture&) = delete;
  ViewsLogCapture& operator=(const ViewsLogCapture&) = delete;

  QString text() const { return QString::fromUtf8(testsupport::readFile(path_)); }
  int count(const char* line) const { return int(text().count(QLatin1String(line))); }

 private:
  static inline int counter_ = 0;
  QString path_;
};
