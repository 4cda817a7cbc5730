// A stand-in for the helper that the install tests kill in the middle of
// an unpack or an install, or that updates itself:
//
//   zivezoz-installchild unpack <download>
//   zivezoz-installchild install <download> <bundle-id> <install-tool>
//   zivezoz-installchild self <download> <own-folder> <install-tool>
//
// INSTALLCHILD_KILL_AT_ENTRY=<n> kills the process (SIGKILL) as the n-th
// entry of the download is about to be written. Prints "ok" or
// "failed: <why>"; exit status 0 or 1 (2 for a wrong command line).

#include <QCoreApplication>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>

#include "ArchiveUnpacker.h"
#include "ExtractArchive.h"
#include "ExtractDMG.h"
#include "OVHPInstaller.h"

namespace {

void say(const QString& text) {
  std::printf("%s\n", text.toLocal8Bit().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  if (args.size() < 2) return 2;

  const int killAt = qEnvironmentVariableIntValue("INSTALLCHILD_KILL_AT_ENTRY");
  if (killAt > 0) {
    static std::atomic<int> seen{0};
    ArchiveUnpacker::setEntryHookForTesting([killAt](const QString&) {
      if (++seen == killAt) ::raise(SIGKILL);
    });
  }

  const QString mode = args.at(0);
  const QString download = args.at(1);
  int status = 1;
  if (mode == QLatin1String("unpack")) {
    const QString ext = QFileInfo(download).suffix();
    std::shared_ptr<ExtractBase> e;
    const auto done = [&](ExtractBase* x) {
      say(x->isExtractSucess() ? QStringLiteral("ok")
                               : QStringLiteral("failed: ") + x->errorText());
      status = x->isExtractSucess() ? 0 : 1;
      app.quit();
    };
    if (ext == QLatin1String("dmg") || ext == QLatin1String("iso"))
      e = std::make_shared<ExtractDMG>(download, [&](ExtractDMG* x) { done(x); });
    else
      e = std::make_shared<ExtractArchive>(download, [&](ExtractArchive* x) { done(x); });
    if (!e->extract()) return 1;
    app.exec();
    return status;
  }
  if (args.size() != 4) return 2;
  OVHPInstaller::setInstallToolPath(args.at(3));
  OVHPInstaller installer(download, [&](OVHPInstaller* i) {
    const bool ok = i && i->installSuccess();
    say(ok ? QStringLiteral("ok")
           : QStringLiteral("failed: ") + (i ? i->errorText() : QStringLiteral("not unpacked")));
    status = ok ? 0 : 1;
    app.quit();
  });
  if (mode == QLatin1String("install")) {
    if (!installer.runInstanllOther(args.at(2), false)) return 1;
  } else if (mode == QLatin1String("self")) {
    OVHPInstaller::setSelfBundlePath(args.at(2));
    // The update is handed over once the helper quits; a failed one reports.
    installer.setTerminate([&] {
      say(QStringLiteral("handed over"));
      status = 0;
      app.quit();
    });
    if (!installer.runInstanllSelf()) return 1;
  } else {
    return 2;
  }
  app.exec();
  return status;
}
