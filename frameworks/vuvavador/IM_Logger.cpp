#include "IM_Logger.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct LoggerState {
  std::mutex mutex;
  std::FILE* file = nullptr;  // nullptr: standard error
  QString path;
};

LoggerState& state() {
  static LoggerState s;
  return s;
}

const char* levelName(IM_Logger::Level level) {
  switch (level) {
    case IM_Logger::Level::Debug: return "DEBUG";
    case IM_Logger::Level::Info: return "INFO";
    case IM_Logger::Level::Error: return "ERROR";
  }
  return "INFO";
}

QString formatArgs(const char* format, va_list args) {
  if (!format) return QString();
  va_list copy;
  va_copy(copy, args);
  char small[512];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return QString::fromUtf8(format);
  if (static_cast<std::size_t>(needed) < sizeof small) return QString::fromUtf8(small, needed);
  std::vector<char> big(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return QString::fromUtf8(big.data(), needed);
}

}  // namespace

IM_Logger::IM_Logger() = default;

IM_Logger& IM_Logger::share() {
  static IM_Logger logger;
  return logger;
}

void IM_Logger::log(Level level, const QString& text) {
  QString message = text;
  while (message.endsWith(QLatin1Char('\n')) || message.endsWith(QLatin1Char('\r'))) message.chop(1);

  const QByteArray line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() +
      " [" + levelName(level) + "] [tid " + QByteArray::number(static_cast<qlonglong>(::syscall(SYS_gettid))) +
      "] " + message.toUtf8() + '\n';

  LoggerState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::FILE* out = s.file ? s.file : stderr;
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
  std::fflush(out);
}

void IM_Logger::logv(Level level, const char* format, va_list args) {
  log(level, formatArgs(format, args));
}

void IM_Logger::info(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(Level::Info, format, args);
  va_end(args);
}

void IM_Logger::debug(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(Level::Debug, format, args);
  va_end(args);
}

void IM_Logger::error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logv(Level::Error, format, args);
  va_end(args);
}

void IM_Logger::info(const QString& text) { log(Level::Info, text); }
void IM_Logger::debug(const QString& text) { log(Level::Debug, text); }
void IM_Logger::error(const QString& text) { log(Level::Error, text); }

QString IM_Logger::logFilePath() const {
  LoggerState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.path;
}

bool IM_Logger::setLogFilePath(const QString& path) {
  LoggerState& s = state();
  if (path.isEmpty()) {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    return true;
  }

  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QString folder = QFileInfo(absolute).absolutePath();
  if (!QDir().mkpath(folder)) {
    error(QStringLiteral("Cannot create the log folder %1").arg(folder));
    return false;
  }
  std::FILE* file = std::fopen(QFile::encodeName(absolute).constData(), "ae");
  if (!file) {
    error(QStringLiteral("Cannot open the log file %1").arg(absolute));
    return false;
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.file) std::fclose(s.file);
  s.file = file;
  s.path = absolute;
  return true;
}

IM_LogScope::IM_LogScope(const char* operation) : operation_(operation ? operation : "") {
  IM_Logger::share().info("%s Enter", operation_);
}

IM_LogScope::~IM_LogScope() { IM_Logger::share().info("%s Leave", operation_); }
