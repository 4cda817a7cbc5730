#include "FerrowindLibrary.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char kLibraryName[] = "Ferrowind.so";

QString executableFolder() {
  const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  if (!exe.isEmpty()) return QFileInfo(exe).absolutePath();
  return QCoreApplication::applicationDirPath();
}

}  // namespace

QStringList FerrowindLibrary::defaultCandidates() {
  const QString dir = executableFolder();
  return {dir + QLatin1Char('/') + QLatin1String(kLibraryName),
          QDir::cleanPath(dir + QStringLiteral("/../lib/razodev/")) + QLatin1Char('/') +
              QLatin1String(kLibraryName)};
}

FerrowindLibrary::FerrowindLibrary(const QStringList& candidates) {
  for (const QString& c : candidates) {
    if (!QFileInfo::exists(c)) continue;
    if (load(c)) return;
  }
  if (error_.isEmpty())
    error_ = QStringLiteral("%1 was not found in %2")
                 .arg(QLatin1String(kLibraryName), candidates.join(QStringLiteral(", ")));
}

FerrowindLibrary::~FerrowindLibrary() {
  if (handle_) ::dlclose(handle_);
}

bool FerrowindLibrary::load(const QString& path) {
  ::dlerror();
  void* h = ::dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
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
  auto createPage = reinterpret_cast<CreateDFMenuPageFn>(find("CreateDFMenuPage"));
  auto createHelp = reinterpret_cast<CreateDFBuildHelpFn>(find("CreateDFBuildHelp"));
  auto releasePage = reinterpret_cast<ReleaseDFMenuPageFn>(find("ReleaseDFMenuPage"));
  auto releaseHelp = reinterpret_cast<ReleaseDFBuildHelpFn>(find("ReleaseDFBuildHelp"));
  if (!missing.isEmpty()) {
    error_ = QStringLiteral("%1 lacks %2").arg(path, missing.join(QStringLiteral(", ")));
    ::dlclose(h);
    return false;
  }
  createMenuPage = createPage;
  createBuildHelp = createHelp;
  releaseMenuPage = releasePage;
  releaseBuildHelp = releaseHelp;
  handle_ = h;
  path_ = path;
  error_.clear();
  return true;
}
