/*
 * Finds the sharing library on disk, loads it once and passes requests for new objects on to the
 * function table it returns. The makers go through functions(), which does the loading on the
 * first call and afterwards answers from the shared state, a failure included. One mutex guards
 * that state, so threads that ask at the same time wait for a single attempt. Paths set after that
 * attempt no longer change the result.
 */
#include "SharingModule.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include "IM_Logger.h"
#include "SharingUploadObject.h"

namespace {

// tried tells "not attempted yet" from "attempted and failed", since functions is null in both
// cases. An empty candidates list stands for the usual places.
struct State {
  QMutex mutex;
  bool tried = false;
  const SharingModule::Functions* functions = nullptr;
  QString error;
  QStringList candidates;
};

State& state() {
  static State s;
  return s;
}

// Resolves the link to the running program, so a start through a symbolic link still gives the
// real folder; Qt's answer is the fallback.
QString executableFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
  return QCoreApplication::applicationDirPath();
}

// The module's functions from the file at path; nullptr with the reason in *error.
const SharingModule::Functions* loadFrom(const QString& path, QString* error) {
  ::dlerror();
  // Kept loaded for the life of the process: its views and objects live there.
  void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW binds the functions at load time, so an unresolved one is reported here and not in
  // the middle of a later call.
  if (!handle) {
    const char* why = ::dlerror();
    *error = QStringLiteral("%1: %2").arg(
        path, why ? QString::fromLocal8Bit(why) : QStringLiteral("cannot be opened"));
    return nullptr;
  }
  using Entry = const SharingModule::Functions* (*)();
  const auto entry = reinterpret_cast<Entry>(::dlsym(handle, SharingModule::kModuleEntry));
  const SharingModule::Functions* f = entry ? entry() : nullptr;
  // The version is compared before the function pointers are looked at, because another version
  // may lay the table out differently. The messages are put together before dlclose, as the table
  // lies inside the library.
  if (!f) {
    *error = QStringLiteral("%1 has no %2").arg(path, QLatin1String(SharingModule::kModuleEntry));
  } else if (f->version != SharingModule::kVersion) {
    *error = QStringLiteral("%1 is of another build (version %2, not %3)")
                 .arg(path)
                 .arg(f->version)
                 .arg(SharingModule::kVersion);
  } else if (!f->newSignInWebView || !f->newUploadObject) {
    *error = QStringLiteral("%1 lacks some of its functions").arg(path);
  } else {
    return f;
  }
  ::dlclose(handle);
  return nullptr;
}

}  // namespace

QStringList SharingModule::candidates() {
  State& s = state();
  {
    QMutexLocker lock(&s.mutex);
    if (!s.candidates.isEmpty()) return s.candidates;
  }
  const QString dir = executableFolder();
  const QString name = QLatin1String(kModuleName);
  // With the program in /opt/app/bin the second place is /opt/app/lib/razodev.
  return {dir + QLatin1Char('/') + name,
          QDir::cleanPath(dir + QStringLiteral("/../lib/razodev")) + QLatin1Char('/') + name};
}

void SharingModule::setCandidates(const QStringList& paths) {
  State& s = state();
  QMutexLocker lock(&s.mutex);
  s.candidates = paths;
}

const SharingModule::Functions* SharingModule::functions() {
  State& s = state();
  // Fetched before the lock is taken: candidates() locks the same non-recursive mutex and would
  // deadlock under it.
  const QStringList places = candidates();
  QMutexLocker lock(&s.mutex);
  if (s.tried) return s.functions;
  s.tried = true;
  QElapsedTimer timer;
  timer.start();
  QStringList errors;
  for (const QString& path : places) {
    // A missing file adds no error, so an empty error list after the loop means that no place had
    // the file.
    if (!QFileInfo::exists(path)) continue;
    QString error;
    if (const Functions* f = loadFrom(path, &error)) {
      s.functions = f;
      IM_Logger::share().info(QStringLiteral("sharing module %1 loaded in %2 ms")
                                  .arg(path)
                                  .arg(timer.nsecsElapsed() / 1e6, 0, 'f', 1));
      return f;
    }
    errors << error;
  }
  s.error = errors.isEmpty()
                ? QStringLiteral("%1 was not found in %2")
                      .arg(QLatin1String(kModuleName), places.join(QStringLiteral(", ")))
                : errors.join(QStringLiteral("; "));
  IM_Logger::share().error(QStringLiteral("sharing module: %1").arg(s.error));
  return nullptr;
}

bool SharingModule::isLoaded() {
  State& s = state();
  QMutexLocker lock(&s.mutex);
  return s.functions != nullptr;
}

QString SharingModule::lastError() {
  State& s = state();
  QMutexLocker lock(&s.mutex);
  return s.error;
}

std::shared_ptr<SharingUploadObject> SharingModule::newUploadObject() {
  const Functions* f = functions();
  return f ? std::shared_ptr<SharingUploadObject>(f->newUploadObject()) : nullptr;
}

SignInWebView* SharingModule::newSignInWebView(QWidget* parent) {
  const Functions* f = functions();
  return f ? f->newSignInWebView(parent) : nullptr;
}
