#include "HarrowfieldLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "IM_Logger.h"

namespace {

const char kLibraryName[] = "Harrowfield.so";

QString executableFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
  return QCoreApplication::applicationDirPath();
}

}  // namespace

QStringList HarrowfieldLibrary::defaultCandidates() {
  const QString dir = executableFolder();
  return {dir + QLatin1Char('/') + QLatin1String(kLibraryName),
          QDir::cleanPath(dir + QStringLiteral("/../lib/razodev/")) + QLatin1Char('/') +
              QLatin1String(kLibraryName)};
}

HarrowfieldLibrary::HarrowfieldLibrary(const QStringList& candidates) {
  for (const QString& c : candidates) {
    if (!QFileInfo::exists(c)) continue;
    if (load(c)) return;
  }
  if (error_.isEmpty())
    error_ = QStringLiteral("%1 was not found in %2")
                 .arg(QLatin1String(kLibraryName), candidates.join(QStringLiteral(", ")));
}

HarrowfieldLibrary::~HarrowfieldLibrary() {
  if (handle_) ::dlclose(handle_);
}

bool HarrowfieldLibrary::load(const QString& path) {
  ::dlerror();
  void* h = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = ::dlerror();
    error_ = QStringLiteral("%1: %2").arg(
        path, e ? QString::fromLocal8Bit(e) : QStringLiteral("cannot be opened"));
    return false;
  }
  QStringList missing;
  auto find = [&](const char* name) -> void* {
    ::dlerror();
    void* f = ::dlsym(h, name);
    if (!f || ::dlerror()) missing << QLatin1String(name);
    return f;
  };
  create = reinterpret_cast<DVDCopyCreateFn>(find("DVDCopyCreate"));
  setCallBack = reinterpret_cast<DVDCopySetCallBackFn>(find("DVDCopySetCallBack"));
  setAppPath = reinterpret_cast<DVDCopySetAppPathFn>(find("DVDCopySetAppPath"));
  setTask = reinterpret_cast<DVDCopySetTaskFn>(find("DVDCopySetTask"));
  setMode = reinterpret_cast<DVDCopySetModeFn>(find("DVDCopySetMode"));
  start = reinterpret_cast<DVDCopyHandleFn>(find("DVDCopyStart"));
  stop = reinterpret_cast<DVDCopyHandleFn>(find("DVDCopyStop"));
  pause = reinterpret_cast<DVDCopyHandleFn>(find("DVDCopyPause"));
  resume = reinterpret_cast<DVDCopyHandleFn>(find("DVDCopyResume"));
  destroy = reinterpret_cast<DVDCopyHandleFn>(find("DVDCopyDestroy"));
  if (!missing.isEmpty()) {
    error_ = QStringLiteral("%1 lacks %2").arg(path, missing.join(QStringLiteral(", ")));
    forget();
    ::dlclose(h);
    return false;
  }
  handle_ = h;
  path_ = path;
  error_.clear();
  return true;
}

void HarrowfieldLibrary::forget() {
  create = nullptr;
  setCallBack = nullptr;
  setAppPath = nullptr;
  setTask = nullptr;
  setMode = nullptr;
  start = stop = pause = resume = destroy = nullptr;
}
