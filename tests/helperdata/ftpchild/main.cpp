// A helper stand-in for tests that kill it in the middle of an FTP upload:
// runs the attached-file queue with a given task file and account.
//   zivezoz-data-ftpchild <task file> <host> <user> <password> add <file> <folder>
//   zivezoz-data-ftpchild <task file> <host> <user> <password> continue
// Prints "progress <bytes>" as the upload goes and "finished" at its end;
// exits 0 when the queue is empty, 1 when the upload failed.

#include <QCoreApplication>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "OVUserAssitantResUploadManager.h"

namespace {

class Watch : public OVUserAssistantResUploadObserver {
 public:
  void uploadTaskDidProgress(const OVUserAssistantResUploadTaskPtr& task) override {
    std::printf("progress %lld\n", static_cast<long long>(task->uploadedsize.load()));
    std::fflush(stdout);
  }
  void uploadTaskDidFinish(const OVUserAssistantResUploadTaskPtr&) override { end(0); }
  void uploadTaskDidFaile(const OVUserAssistantResUploadTaskPtr&) override { end(1); }
  int wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return result_ >= 0; });
    return result_;
  }

 private:
  void end(int result) {
    std::lock_guard lock(mutex_);
    if (result_ < 0) result_ = result;
    if (result == 0) {
      std::printf("finished\n");
      std::fflush(stdout);
    }
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  int result_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() < 6) return 2;
  Watch watch;
  OVUserAssitantResUploadManager manager(args[1]);
  const FtpAccount account{args[2], args[3], args[4]};
  manager.setAccountSource([account] { return account; });
  manager.setObserver(&watch);
  manager.setRetryDelay(std::chrono::hours(1));
  if (args[5] == QLatin1String("add") && args.size() >= 8)
    manager.addUploadTaskWith(args[6], args[7]);
  else
    manager.continueUploadResouces();
  const int result = watch.wait();
  manager.setObserver(nullptr);
  return result;
}
