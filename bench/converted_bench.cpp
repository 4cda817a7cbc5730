// Figures of the converted list with 10,000 entries, offscreen:
//   converted_10000_open_ms  from reading the archive of 10,000 entries to the
//                            list's first paint in a shown window (median)
//   converted_10000_rss_mb   resident memory the loaded and shown list adds
//                            (first run)
//   converted_search_ms      one typed character of a search, from the text
//                            change to the repainted table (median of every
//                            character of every run)
//
// The archive is written with the list's own archive code into a temporary
// home folder; the files it names are not made (rows then show their
// missing-file look, which costs the same to lay out).
//
//   converted_bench [--runs N]

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "ConvertedFinishArchive.h"
#include "ConverteredViewCtrl.h"
#include "DownloadedItem.h"
#include "IM_Logger.h"

namespace {

constexpr int kEntries = 10000;

long rssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

// Counts paints of the widgets inside one window.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintWatch() override { qApp->removeEventFilter(this); }
  int paints = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() &&
        static_cast<QWidget*>(o)->window() == window_)
      ++paints;
    return false;
  }
  // Runs the event loop until a paint more than `seen` arrived.
  bool waitForPaint(int seen, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (paints <= seen && t.elapsed() < timeoutMs)
      QApplication::processEvents(QEventLoop::AllEvents, 5);
    return paints > seen;
  }

 private:
  QWidget* window_;
};

bool writeArchive(const QString& path) {
  static const char* const kWords[] = {"holiday", "Café concert", "lecture", "Straße", "birthday",
                                       "match",   "interview",    "trailer", "demo",   "rehearsal"};
  QVariantList root;
  root.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    DownloadedItemPtr record = DownloadedItem::create();
    record->setFileID(i + 1);
    record->setFilePath(
        QStringLiteral("/home/user/Videos/Converted/%1 %2.mp4").arg(kWords[i % 10]).arg(i));
    record->setTime(30.0 + i % 600);
    record->setVideoSize(5000000 + qint64(i) * 1000);
    record->setResolution(i % 2 ? 720 : 1080);
    root.append(QVariant::fromValue(platform::CodingPtr(record)));
  }
  return ConvertedFinishArchive::save(path, root);
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("HOME", home.path().toLocal8Bit());
  for (const char* v : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
    qunsetenv(v);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 5;
  const QStringList args = app.arguments();
  for (int i = 1; i + 1 < args.size(); ++i)
    if (args[i] == QLatin1String("--runs")) runs = std::max(1, args[i + 1].toInt());
  IM_Logger::share().setLogFilePath(home.filePath(QStringLiteral("bench.log")));

  const QString archive =
      ConvertedFinishArchive::archivePath(ConvertedFinishArchive::kConverterArchiveName);
  if (!writeArchive(archive)) {
    std::fprintf(stderr, "could not write %s\n", qPrintable(archive));
    return 1;
  }

  std::vector<double> openMs, searchMs;
  long addedKb = 0;
  const QString typed = QStringLiteral("cafe concert 1");
  for (int run = 0; run < runs; ++run) {
    const long before = rssKb();
    QWidget window;
    window.resize(960, 640);
    auto* layout = new QVBoxLayout(&window);
    auto* search = new QLineEdit(&window);
    auto* count = new QLabel(&window);
    layout->addWidget(search);
    layout->addWidget(count);
    PaintWatch watch(&window);

    QElapsedTimer t;
    t.start();
    auto list = std::make_unique<ConverteredViewCtrl>();
    list->setStateInfoLable(count);
    list->setSearchFeild(search);
    layout->addWidget(list->view(), 1);
    list->startShowConvertedView();
    window.show();
    if (!watch.waitForPaint(0)) {
      std::fprintf(stderr, "the list never painted\n");
      return 1;
    }
    openMs.push_back(t.nsecsElapsed() / 1e6);
    if (list->mediaItemArray().size() != kEntries) {
      std::fprintf(stderr, "%lld entries loaded\n",
                   static_cast<long long>(list->mediaItemArray().size()));
      return 1;
    }
    if (run == 0) addedKb = rssKb() - before;

    for (int n = 1; n <= typed.size(); ++n) {
      QApplication::processEvents();
      const int seen = watch.paints;
      QElapsedTimer s;
      s.start();
      search->setText(typed.left(n));
      watch.waitForPaint(seen);
      searchMs.push_back(s.nsecsElapsed() / 1e6);
    }
    std::fprintf(stderr, "run %d: open %.1f ms, %lld shown for \"%s\", %s\n", run + 1,
                 openMs.back(), static_cast<long long>(list->displayItemArray().size()),
                 qPrintable(typed), qPrintable(count->text()));
  }
  std::printf("converted_10000_open_ms: %.1f\n", bench::median(openMs));
  std::printf("converted_10000_rss_mb: %.1f\n", addedKb / 1024.0);
  std::printf("converted_search_ms: %.1f\n", bench::median(searchMs));
  return 0;
}
