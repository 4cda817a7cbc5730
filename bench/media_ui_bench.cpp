// Figures of the media pages' user interface, offscreen:
//   rows_1000_create_ms   1,000 list rows of real probed items made, handed to
//                         a shown list and laid out (median of the runs)
//   rows_1000_rss_mb      resident memory those rows and their list add, in
//                         the first run after a small warm-up (later runs
//                         reuse what the earlier ones freed)
//   row_scroll_frame_ms   one scroll step of that list and its repaint
//                         (median of all steps of all runs)
//   format_selector_open_ms  from the request to the format selector's
//                         first paint, with the whole catalogue (median)
//
// A few clips are made with ffmpeg and probed once; every row gets its own
// copy of one of those items, in the catalogue's default format.
//
//   media_ui_bench [--runs N] [--work DIR]

#include "Bundle.h"
#include "EncFormatMgr.h"
#include "IM_Logger.h"
#include "IM_MediaItem.h"
#include "MediaItemListView.h"
#include "MediaItemView.h"
#include "MediaItemViewCtr.h"
#include "OVMediaFileInfo.h"

#include "FormatSelectorOpen.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRows = 1000;

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.setStandardOutputFile(QProcess::nullDevice());
  p.start(program, args);
  return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A phone video, a camera clip with two sound tracks and a song.
QStringList makeFiles(const QString& dir) {
  struct Clip {
    const char* name;
    QStringList args;
  };
  const Clip clips[] = {
      {"phone.mp4",
       {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=3", "-f", "lavfi", "-i",
        "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
        "aac", "-shortest"}},
      {"camera.mkv",
       {"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25:duration=2", "-f", "lavfi", "-i",
        "sine=frequency=330:duration=2", "-f", "lavfi", "-i", "sine=frequency=550:duration=2", "-map", "0", "-map",
        "1", "-map", "2", "-c:v", "mpeg4", "-c:a", "ac3", "-shortest"}},
      {"song.mp3", {"-f", "lavfi", "-i", "sine=frequency=660:duration=3", "-c:a", "libmp3lame", "-b:a", "128k"}},
  };
  QDir().mkpath(dir);
  QStringList files;
  for (const Clip& s : clips) {
    const QString path = dir + QLatin1Char('/') + QLatin1String(s.name);
    QStringList args{"-y", "-nostdin", "-v", "error"};
    args << s.args << path;
    if (!QFileInfo::exists(path) && !run(QStringLiteral("ffmpeg"), args)) {
      std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
      return {};
    }
    files << path;
  }
  return files;
}

long rssKb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct RunResult {
  double createMs = 0;
  double rssMb = 0;
  std::vector<double> scrollMs;
};

RunResult runOnce(const QList<IM_MediaItemPtr>& probed, int count = kRows) {
  RunResult result;
  QWidget window;
  window.resize(MediaItemView::kMinimumWidth + 40, 760);
  auto* list = new MediaItemListView(&window);
  list->setGeometry(window.rect());
  window.show();
  QApplication::processEvents();
  // The items exist before the rows: a list is handed items the loader made.
  std::vector<IM_MediaItemPtr> items;
  items.reserve(count);
  for (int i = 0; i < count; ++i) {
    IM_MediaItemPtr item = probed.at(i % probed.size())->copy();
    item->setDstTitle(item->dstTitle() + QStringLiteral(" %1").arg(i));
    items.push_back(item);
  }
  QApplication::processEvents();
  const long before = rssKb();

  QElapsedTimer timer;
  timer.start();
  std::vector<std::unique_ptr<MediaItemViewCtr>> rows;
  rows.reserve(count);
  QList<MediaItemViewCtr*> pointers;
  for (const IM_MediaItemPtr& item : items) {
    auto row = MediaItemViewCtr::initWithMediaItem(item);
    row->setMergerAll(false);
    pointers << row.get();
    rows.push_back(std::move(row));
  }
  list->setRows(pointers);
  window.repaint();
  QApplication::processEvents();
  result.createMs = timer.nsecsElapsed() / 1e6;
  result.rssMb = (rssKb() - before) / 1024.0;

  // Scroll steps as a mouse wheel makes them, each painted at once.
  QScrollBar* bar = list->verticalScrollBar();
  const int step = 3 * bar->singleStep();
  for (int i = 0; i < 300 && bar->value() < bar->maximum(); ++i) {
    QElapsedTimer frame;
    frame.start();
    bar->setValue(bar->value() + step);
    list->viewport()->repaint();
    result.scrollMs.push_back(frame.nsecsElapsed() / 1e6);
  }
  list->setRows({});
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int runs = 5;
  QString work;
  const QStringList args = app.arguments();
  for (int i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--runs") && i + 1 < args.size()) runs = qMax(1, args[++i].toInt());
    else if (args[i] == QLatin1String("--work") && i + 1 < args.size()) work = args[++i];
  }
  QTemporaryDir temp;
  if (work.isEmpty()) work = temp.path();

  // Log lines go to a file of the work folder, not between the figures.
  IM_Logger::share().setLogFilePath(work + QStringLiteral("/media_ui_bench.log"));
  const QStringList files = makeFiles(work + QStringLiteral("/clips"));
  if (files.isEmpty()) return 1;
  EncFormatMgr& catalogue = EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      work + QStringLiteral("/CustomFormat2.pro"));
  const FormatItemPtr format = catalogue.defaultFormatItem();
  QList<IM_MediaItemPtr> probed;
  for (const QString& file : files) {
    const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(file);
    if (!info || !info->isValid() || info->programInfos().count() == 0) {
      std::fprintf(stderr, "cannot probe %s\n", qPrintable(file));
      return 1;
    }
    IM_MediaItemPtr item = IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
    if (format) {
      tagEncodeParamEx param{};
      format->getDefaultSettings(&param);
      item->setEncodeParam(&param);
      item->setFormatId(format->iD());
    }
    probed << item;
  }

  // Skin atlases, fonts and styles load once, with the first rows shown.
  runOnce(probed, 12);
  std::vector<double> create, scroll;
  double rssMb = 0;
  for (int r = 0; r < runs; ++r) {
    const RunResult result = runOnce(probed);
    create.push_back(result.createMs);
    if (r == 0) rssMb = result.rssMb;
    scroll.insert(scroll.end(), result.scrollMs.begin(), result.scrollMs.end());
  }
  std::printf("rows_1000_create_ms: %.1f\n", median(create));
  std::printf("rows_1000_rss_mb: %.1f\n", rssMb);
  std::printf("row_scroll_frame_ms: %.2f\n", median(scroll));
  const double selectorMs = formatSelectorOpenMs();
  if (selectorMs >= 0)
    std::printf("format_selector_open_ms: %.1f\n", selectorMs);
  else
    std::fprintf(stderr, "the format selector did not paint\n");
  return 0;
}
