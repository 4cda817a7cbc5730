/*
 * Writes time-stamped log lines to a file, or to standard error while no file is set. The
 * printf-style and QString calls all end in log(), which builds the line and then, under one
 * mutex, rotates the file if needed, writes and flushes. setLogFilePath() and setRotation() change
 * the same process-wide state under that mutex. The mutex is not recursive, so code that holds it
 * must not call the logging methods.
 */
#include "IM_Logger.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct LoggerState {
  std::mutex mutex;
  std::FILE* file = nullptr;  // nullptr: standard error
  QString path;
  qint64 size = 0;  // bytes in the file
  qint64 maxBytes = IM_Logger::kDefaultMaxFileBytes;
  int keptFiles = IM_Logger::kDefaultKeptFiles;
};

// Created on first use, so logging also works from the initialisers of other static objects.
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
  // vsnprintf uses up the list it is given. The first pass runs on a copy so that args is still
  // fresh for a second one.
  va_copy(copy, args);
  char small[512];
  const int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return QString::fromUtf8(format);
  // needed does not count the closing zero: 511 bytes fit the small buffer, 512 call for the large
  // one.
  if (static_cast<std::size_t>(needed) < sizeof small) return QString::fromUtf8(small, needed);
  std::vector<char> big(static_cast<std::size_t>(needed) + 1);
  std::vsnprintf(big.data(), big.size(), format, args);
  return QString::fromUtf8(big.data(), needed);
}

QByteArray encodedPath(const QString& path) { return QFile::encodeName(path); }

qint64 fileSize(std::FILE* file) {
  struct stat st;
  return ::fstat(::fileno(file), &st) == 0 ? qint64(st.st_size) : 0;
}

// Moves the full file aside ("<path>.1", older ones one number up, the
// oldest dropped) and starts a new one. Called with the lock held.
void rotateLocked(LoggerState& s) {
  std::fclose(s.file);
  s.file = nullptr;
  const QByteArray base = encodedPath(s.path);
  auto numbered = [&base](int n) { return base + '.' + QByteArray::number(n); };
  if (s.keptFiles > 0) {
    // Goes from the highest number down, so no file is overwritten before it has moved. With three
    // kept files, .2 becomes .3, .1 becomes .2, and the full file then becomes .1.
    for (int n = s.keptFiles - 1; n >= 1; --n) ::rename(numbered(n).constData(), numbered(n + 1).constData());
    ::rename(base.constData(), numbered(1).constData());
  } else {
    ::unlink(base.constData());
  }
  s.file = std::fopen(base.constData(), "ae");
  s.size = s.file ? fileSize(s.file) : 0;
  if (!s.file) {
    // Written straight to standard error, because error() would wait for the lock already held
    // here. With the path cleared, logFilePath() agrees with where later lines go.
    const QByteArray note = "IM_Logger: cannot reopen " + base + " after rotating it\n";
    std::fwrite(note.constData(), 1, std::size_t(note.size()), stderr);
    s.path.clear();
  }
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

  // Built before the lock is taken, so threads wait only for the writing. Lines from different
  // threads can therefore land slightly out of time order.
  const QByteArray line =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8() +
      " [" + levelName(level) + "] [tid " + QByteArray::number(static_cast<qlonglong>(::syscall(SYS_gettid))) +
      "] " + message.toUtf8() + '\n';

  LoggerState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  // A limit of 0 or less turns rotation off. An empty file is not rotated, so a line longer than
  // the limit is still written whole. With a limit of 1000 and 950 bytes in the file, a line of 60
  // rotates first.
  if (s.file && s.maxBytes > 0 && s.size > 0 && s.size + line.size() > s.maxBytes) rotateLocked(s);
  // Read after the rotation, which may have left no file open.
  std::FILE* out = s.file ? s.file : stderr;
  std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), out);
  // Flushed line by line, so what was logged is out of the buffer if the process then crashes.
  std::fflush(out);
  if (s.file) s.size += line.size();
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

void IM_Logger::setRotation(qint64 maxFileBytes, int keptFiles) {
  LoggerState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.maxBytes = maxFileBytes;
  // With 0 kept files a full log is deleted at rotation, not moved aside.
  s.keptFiles = std::max(0, keptFiles);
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

  // Rotation opens the file again by this path, so it must not depend on the current folder.
  const QString absolute = QFileInfo(path).absoluteFilePath();
  const QString folder = QFileInfo(absolute).absolutePath();
  if (!QDir().mkpath(folder)) {
    // Logged before the lock is taken, and to the current log, which stays in use when the new one
    // fails.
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
  // The file is opened for appending, so what it already holds counts towards the limit.
  s.size = fileSize(file);
  return true;
}

// A null operation becomes an empty string, since %s must not be given a null pointer.
IM_LogScope::IM_LogScope(const char* operation) : operation_(operation ? operation : "") {
  IM_Logger::share().info("%s Enter", operation_);
}

IM_LogScope::~IM_LogScope() { IM_Logger::share().info("%s Leave", operation_); }
