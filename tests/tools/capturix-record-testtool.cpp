// A program that records a corner of its screen with the recorder until it
// is killed, for the tests of what a killed program's capture does.
//
//   capturix-record-testtool <folder>
//
// Prints "capture <process id of the capture>" once frames are written.
#include <QApplication>
#include <QRect>
#include <cstdio>

#include "ScreenRecordServer.h"
#include "ScreenRecordServerDelegate.h"

namespace {

class Reporter : public ScreenRecordServerDelegate {
 public:
  explicit Reporter(ScreenRecordServer* server) : server_(server) {}
  void screenRecordIsStartNeedUpdateButtonState() override {
    std::printf("capture %lld\n", static_cast<long long>(server_->captureProcessId()));
    std::fflush(stdout);
  }
  void screenRecordIsStoppedNeedUpdateButtonState() override { QApplication::exit(1); }

 private:
  ScreenRecordServer* server_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) return 2;
  ScreenRecordServer* server = ScreenRecordServer::sharedScreenRecordServer();
  server->setShowsWindows(false);
  server->setRecordsSound(false);
  server->setOutputFolder(QString::fromLocal8Bit(argv[1]));
  Reporter reporter(server);
  server->setDelegate(&reporter);
  if (!server->startRecording(QRect(0, 0, 160, 120))) return 1;
  return app.exec();
}
