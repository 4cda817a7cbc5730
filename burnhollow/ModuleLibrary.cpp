/*
 * Opens a shared library from the first candidate path that works. load() lets bindSymbols() look
 * up its functions through symbol(), which records each missing name, and keeps the library only
 * if none was recorded. Otherwise error_ tells why, and the next candidate is tried.
 */
#include "ModuleLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

// Asks /proc first, which works without a QCoreApplication.
QString executableFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
  return QCoreApplication::applicationDirPath();
}

}  // namespace

QStringList ModuleLibrary::defaultCandidates(const QString& fileName) {
  const QString dir = executableFolder();
  return {dir + QLatin1Char('/') + fileName,
          QDir::cleanPath(dir + QStringLiteral("/../lib/razodev/")) + QLatin1Char('/') + fileName};
}

ModuleLibrary::ModuleLibrary(QString fileName, int dlopenMode)
    : fileName_(std::move(fileName)), mode_(dlopenMode) {}

ModuleLibrary::~ModuleLibrary() {
  if (handle_) ::dlclose(handle_);
}

void ModuleLibrary::loadFirst(const QStringList& candidates) {
  for (const QString& c : candidates) {
    if (!QFileInfo::exists(c)) continue;
    if (load(c)) return;
  }
  // A candidate that exists but fails has already left its own message, which says more than "not
  // found".
  if (error_.isEmpty())
    error_ = QStringLiteral("%1 was not found in %2").arg(fileName_, candidates.join(QStringLiteral(", ")));
}

void* ModuleLibrary::symbol(const char* name) {
  ::dlerror();
  void* f = loading_ ? ::dlsym(loading_, name) : nullptr;
  if (!f || ::dlerror()) missing_ << QLatin1String(name);
  return f;
}

// Unlike symbol(), a missing name is not recorded and does not make the load fail.
void* ModuleLibrary::optionalSymbol(const char* name) {
  ::dlerror();
  void* f = loading_ ? ::dlsym(loading_, name) : nullptr;
  return ::dlerror() ? nullptr : f;
}

bool ModuleLibrary::load(const QString& path) {
  ::dlerror();
  void* h = ::dlopen(QFile::encodeName(path).constData(), mode_ | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    error_ = QStringLiteral("%1: %2").arg(path, e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot be opened"));
    return false;
  }
  loading_ = h;
  missing_.clear();
  bindSymbols();
  loading_ = nullptr;
  if (!missing_.isEmpty()) {
    error_ = QStringLiteral("%1 lacks %2").arg(path, missing_.join(QStringLiteral(", ")));
    // Before dlclose(), so that no bound pointer is left into a library that may be unmapped.
    forgetSymbols();
    ::dlclose(h);
    return false;
  }
  handle_ = h;
  path_ = path;
  error_.clear();
  return true;
}
