// Uploads one product version's current usage data the way a client's direct
// upload does, and ends when everything it led to is over. Tests kill it
// (SIGKILL) while it zips or posts. Prints "started" once the status
// question is on its way.
//
// Arguments: product id, version. Surroundings (home, information list,
// data rooms) come from the environment of the test.

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>

#include "OVHPFileUploader.h"
#include "OVHPUploadCollectData.h"
#include "OVHPWebCommunicate.h"

int main(int argc, char** argv) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 3) return 2;
  OVHPUploadCollectData::share().uploadCurrentData(args[1], args[2]);
  std::printf("started\n");
  std::fflush(stdout);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (OVHPWebCommunicate::shareWebCommunicate().requestList().isIdle() &&
        OVHPFileUploader::shareFileUploader().isIdle())
      app.quit();
  });
  poll.start(20);
  return app.exec();
}
