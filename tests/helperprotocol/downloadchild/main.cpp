// A product download run by the download manager until it ends, for the
// tests that kill the program in the middle of a transfer and start it again.
//
//   zivezoz-downloadchild <state file> <product id> <url> <destination>
//
// Loads the state file (a transfer that was cut off goes on), queues the
// product, prints "finished" or "failed <code>" and exits with 0 or 1.

#include <signal.h>
#include <stdio.h>
#include <sys/prctl.h>

#include <QCoreApplication>

#include "OVHPDownloadManager.h"

namespace {

struct Ending : OVHPDownloadManagerDelegate {
  void downloadTaskFinish(OVHPDownloadManager&, const std::shared_ptr<OVHPDownloadTask>&,
                          const OVHPWebErrorOpt& error) override {
    if (error) {
      printf("failed %d %s\n", error->code, qPrintable(error->description));
      fflush(stdout);
      QCoreApplication::exit(1);
    } else {
      printf("finished\n");
      fflush(stdout);
      QCoreApplication::exit(0);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Never outlives the test that runs it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 5) {
    fprintf(stderr, "usage: %s <state file> <product id> <url> <destination>\n", argv[0]);
    return 2;
  }
  Ending ending;
  OVHPDownloadManager manager;
  manager.setCacheLastInputDownloadInfoFile(args[1]);
  manager.setDelegate(&ending);
  manager.loadDownloadInfo(args[1]);
  manager.addDownloadTaskWithProductInfo(args[2], QStringLiteral("1.0"), args[3], args[4], {}, {},
                                         {});
  const int status = app.exec();
  manager.setDelegate(nullptr);
  return status;
}
