// Writes the upload accounts store in a folder over and over, for the tests
// that kill a writer: every generation stores one account whose fields all
// carry the generation number, and a large payload so that writes take time.
//
//   upload-account-store-writer FOLDER           writes until killed, printing
//                                                "wrote N" after each write
//   upload-account-store-writer FOLDER --stop    writes generation 1, then
//                                                stops before the second one
//                                                replaces the file, printing
//                                                "temp PATH", and waits
#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <csignal>
#include <cstdio>

#include "UploadAccountStore.h"

static QVariantMap generation(int n) {
  const QString tag = QString::number(n);
  return {{QStringLiteral("name"), tag},
          {QStringLiteral("access_token"),
           tag + QStringLiteral(":") + QString(400000, QLatin1Char('t'))},
          {QStringLiteral("api_key"), tag}};
}

int main(int argc, char** argv) {
  // Never outlives the test that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() == 1) return 3;
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const bool stopBeforeReplace = argc > 2 && QByteArray(argv[2]) == "--stop";
  UploadAccountStore store(folder, false);
  if (stopBeforeReplace) {
    if (!store.setAccount(QStringLiteral("YoutubeAuthorInfoKey"), generation(1))) return 1;
    UploadAccountStore::setBeforeReplaceHookForTesting([](const QString& temp) {
      std::printf("temp %s\n", temp.toLocal8Bit().constData());
      std::fflush(stdout);
      for (;;) ::pause();
    });
    store.setAccount(QStringLiteral("YoutubeAuthorInfoKey"), generation(2));
    return 1;
  }
  for (int n = 1;; ++n) {
    if (!store.setAccount(QStringLiteral("YoutubeAuthorInfoKey"), generation(n))) return 1;
    std::printf("wrote %d\n", n);
    std::fflush(stdout);
  }
}
