// A helper program for the download engine's tests: it runs a dispatcher on
// a library file until a test kills it.
//
//   vevedorud-testtool download <library> <folder> [--subtitles <code>] [<page address>...]
//       Loads the library (its tasks resume), adds a video task for each
//       address (with the subtitle in that language when asked), prints
//       "added <guid>" once each add returned, "loaded <guid> <bytes>" for
//       each restored task, then runs until killed.
//
//   vevedorud-testtool churn <library> <folder> <page address> <count>
//       Loads the library, then keeps writing to it: adds <count> tasks of
//       the address (printing "added <guid>" after each), and all the while
//       pauses, resumes and reorders tasks and writes everything out, until
//       killed.

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "OVMediaDownloadTaskDispatcher.h"
#include "OVMediaDownloadTaskDispatcherDelegate.h"
#include "Vevedorud.h"

namespace {

void say(const QByteArray& line) {
  std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

class Printer : public OVMediaDownloadTaskDispatcherDelegate {
 public:
  void mediaDownloadTaskDidLoad(const OVMediaDownloadTaskPtr& task) override {
    say("loaded " + task->guid().toUtf8() + ' ' + QByteArray::number(task->downloadedSize()));
  }
  void mediaDownloadTaskDidFinished(const OVMediaDownloadTaskPtr& task) override {
    say("finished " + task->guid().toUtf8());
  }
};

OVMediaDownloadTaskDispatcherPtr open(const QString& library, const QString& folder,
                                      Printer* printer) {
  auto dispatcher = Vevedorud::createMediaDownloadTaskDispatcherWithPreference(
      {{"download-directory", folder}, {"download-auto-resume", true}, {"download-max-tasks", 4}});
  dispatcher->setDelegate(printer);
  if (!dispatcher->loadMediaDownloadTasksCompatibleDatabase(library)) {
    say("error: the library cannot be opened");
    return nullptr;
  }
  return dispatcher;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments().mid(1);
  if (a.size() < 3) return 2;
  Printer printer;
  OVMediaDownloadTaskDispatcherPtr dispatcher = open(a[1], a[2], &printer);
  if (!dispatcher) return 3;

  if (a[0] == QLatin1String("download")) {
    QStringList urls = a.mid(3);
    QVariantMap params{{"Contents", 2}};
    if (urls.size() >= 2 && urls[0] == QLatin1String("--subtitles")) {
      params = {{"Contents", 10}, {"SubtitleCode", urls[1]}};
      urls = urls.mid(2);
    }
    for (const QString& url : urls) {
      auto task = dispatcher->addMediaDownloadTask(url, params);
      if (!task) return 4;
      say("added " + task->guid().toUtf8());
    }
    say("ready");
    return app.exec();
  }

  if (a[0] == QLatin1String("churn") && a.size() >= 5) {
    const QString url = a[3];
    const int count = a[4].toInt();
    int made = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* random = QRandomGenerator::global();
      if (made < count) {
        auto task = dispatcher->addMediaDownloadTask(
            url + QStringLiteral("?n=%1").arg(random->generate()), {{"Contents", 2}});
        if (task) {
          ++made;
          say("added " + task->guid().toUtf8());
        }
      }
      const auto tasks = dispatcher->tasks();
      if (tasks.isEmpty()) return;
      const auto& pick = tasks.at(int(random->bounded(quint32(tasks.size()))));
      switch (random->bounded(4)) {
        case 0:
          pick->pause();
          break;
        case 1:
          pick->resume();
          break;
        case 2:
          dispatcher->rearrange({pick});
          break;
        default:
          dispatcher->synchronize();
          break;
      }
    });
    timer.start(5);
    say("ready");
    return app.exec();
  }
  return 2;
}
