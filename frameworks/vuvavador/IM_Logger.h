#pragma once
// The shared media foundation's logger. Lines go to the log file set up by
// Vuvavador::initLog() (and to standard error while no file is set):
//
//   2026-12-10 12:50:45.123 [INFO] [tid 1234] message
//
// Thread-safe; every line is flushed as written. printf-style formats are
// checked by the compiler; the QString forms take a finished text.

#include <QString>

#include <cstdarg>

class IM_Logger {
 public:
  enum class Level { Debug, Info, Error };

  static IM_Logger& share();

  void info(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void debug(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void info(const QString& text);
  void debug(const QString& text);
  void error(const QString& text);

  void log(Level level, const QString& text);
  void logv(Level level, const char* format, va_list args);

  // A log file that would grow past this size is first renamed to "<path>.1"
  // (an older ".1" to ".2" and so on, the oldest beyond keptFiles dropped).
  static constexpr qint64 kDefaultMaxFileBytes = 4 << 20;
  static constexpr int kDefaultKeptFiles = 3;

  // The file lines go to; "" while none is set.
  QString logFilePath() const;
  // Opens (appending, creating folders) the file; false when it cannot be opened
  // (lines then keep going where they went before). An empty path closes the
  // file: lines go to standard error again.
  bool setLogFilePath(const QString& path);
  // Rotation limits; maxFileBytes <= 0 lets the file grow without end.
  void setRotation(qint64 maxFileBytes, int keptFiles);

 private:
  IM_Logger();
};

// "%s Enter" / "%s Leave" lines around an operation.
class IM_LogScope {
 public:
  explicit IM_LogScope(const char* operation);
  ~IM_LogScope();
  IM_LogScope(const IM_LogScope&) = delete;
  IM_LogScope& operator=(const IM_LogScope&) = delete;

 private:
  const char* operation_;
};
