// Renders the Convert and the Edit page in their states into one PNG, so the
// pages can be reviewed without running the application:
//
//   page-sheet [output.png] [--scale 2]
//
// Runs offscreen with settings, data and clips of its own in a temporary
// folder (the user's files are never touched). The pages are the real ones
// with real rows over short clips made with ffmpeg; a row's state is set on
// the row as the engine's reports would set it, so nothing is converted.

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Bundle.h"
#include "ConvertViewCtrl.h"
#include "ConverteredViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "EditViewCtrl.h"
#include "EncFormatMgr.h"
#include "IM_MediaItem.h"
#include "MGHoverButton.h"
#include "MediaItemViewCtr.h"
#include "OVMediaFileInfo.h"
#include "UIManager.h"
#include "Vododeveda.h"

namespace {

constexpr QSize kPageSize(1000, 600);

struct Shot {
  QString caption;
  QImage image;
};

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Lets events run until `done` holds (at most 20 s).
void waitUntil(const std::function<bool()>& done) {
  for (int waited = 0; waited < 20000 && !done(); waited += 50) wait(50);
}

// A clip of `seconds` at 320x180 with a tone, made once in `folder`.
QString makeClip(const QString& folder, const QString& name, double seconds, int toneHz) {
  const QString path = QDir(folder).filePath(name);
  if (QFileInfo::exists(path)) return path;
  const QString d = QString::number(seconds);
  QProcess ffmpeg;
  ffmpeg.start(
      QStringLiteral("ffmpeg"),
      {"-v",
       "error",
       "-y",
       "-f",
       "lavfi",
       "-i",
       QStringLiteral("testsrc2=size=320x180:rate=25:duration=%1").arg(d),
       "-f",
       "lavfi",
       "-i",
       QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(toneHz).arg(d),
       "-ac",
       "2",
       "-c:v",
       "libx264",
       "-preset",
       "ultrafast",
       "-pix_fmt",
       "yuv420p",
       "-c:a",
       "aac",
       "-shortest",
       path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "page-sheet: ffmpeg could not make %s\n", qPrintable(path));
    return QString();
  }
  return path;
}

IM_MediaItemPtr itemForFile(const QString& path) {
  const OVMediaFileInfoPtr info = OVMediaFileInfo::initWithMediaFilePath(path);
  if (!info || !info->isValid()) return nullptr;
  return IM_MediaItem::initMediaItemWithProgramInfo(info->programInfos().itemAtIndex(0), info);
}

// Shows the page's view in a window of the main window's body size, lets the
// rows and thumbnails settle and grabs it.
QImage shoot(ConvertViewCtrl* page) {
  QWidget* view = page->view();
  QWidget window;
  window.resize(kPageSize);
  view->setParent(&window);
  view->setGeometry(QRect(QPoint(0, 0), kPageSize));
  view->show();
  window.show();
  wait(400);
  const QImage image = window.grab().toImage();
  view->setParent(nullptr);
  return image;
}

// Sets every row to `status`; running rows show `percent` done.
void setRows(ConvertingViewCtrl* list, int status, int percent = 0) {
  for (const MediaItemViewCtrPtr& row : list->getMediaNodeArray()) {
    row->setConverterStatus(status);
    if (status == MediaItemViewCtr::kStatusConverting) row->updateConvertProgress(percent, 42);
  }
}

// The states of one page, top to bottom.
std::vector<Shot> pageStates(ConvertViewCtrl* page, const QString& name, const QStringList& clips) {
  std::vector<Shot> shots;
  ConvertingViewCtrl* list = page->convertingViewCtrl();
  shots.push_back({name + QStringLiteral(": empty"), shoot(page)});

  IM_MediaItemList items;
  for (const QString& clip : clips)
    if (IM_MediaItemPtr item = itemForFile(clip)) items << item;
  list->loadItemsWithThumbmail(items);
  waitUntil([&] {
    for (const MediaItemViewCtrPtr& row : list->getMediaNodeArray())
      if (row->thunmbnailPath().isEmpty()) return false;
    return list->getMediaNodeArray().size() == items.size();
  });
  shots.push_back({name + QStringLiteral(": loaded, %1 rows").arg(items.size()), shoot(page)});

  // The run's start as the list announces it: the page locks its bars.
  list->setIsConvertingOrBurn(true);
  list->setOperationLimitforConverting(true);
  list->setMergeEnabledToDelegate(false);
  setRows(list, MediaItemViewCtr::kStatusWaiting);
  if (!list->getMediaNodeArray().isEmpty()) {
    list->getMediaNodeArray().first()->setConverterStatus(MediaItemViewCtr::kStatusConverting);
    list->getMediaNodeArray().first()->updateConvertProgress(45, 42);
  }
  shots.push_back(
      {name + QStringLiteral(": converting (first row 45 %, others waiting)"), shoot(page)});

  setRows(list, MediaItemViewCtr::kStatusPaused);
  shots.push_back({name + QStringLiteral(": paused"), shoot(page)});

  list->setIsConvertingOrBurn(false);
  list->setOperationLimitforConverting(false);
  list->setMergeEnabledToDelegate(true);
  setRows(list, MediaItemViewCtr::kStatusFailed);
  shots.push_back({name + QStringLiteral(": failed"), shoot(page)});

  setRows(list, MediaItemViewCtr::kStatusSucceeded);
  shots.push_back({name + QStringLiteral(": finished"), shoot(page)});

  // The finished files as the page hands them to its converted list (the
  // clips stand in for outputs).
  ConverteredViewCtrl* converted = page->converteredViewCtrl();
  for (const IM_MediaItemPtr& item : items)
    converted->addConvertedMediaTask(
        Vododeveda::createConvertTask(item, item->mediaPath(), nullptr));
  page->switchDispalyContent(page->converteredBtn());
  waitUntil([&] { return converted->displayItemArray().size() == items.size(); });
  wait(600);  // thumbnails of the entries
  shots.push_back({name + QStringLiteral(": converted list"), shoot(page)});
  page->switchDispalyContent(page->converteringBtn());
  return shots;
}

QImage renderSheet(const std::vector<Shot>& left, const std::vector<Shot>& right) {
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  const int gap = 16, caption = fm.height() + 6;
  const size_t rows = std::max(left.size(), right.size());
  const int width = gap + 2 * (kPageSize.width() + gap);
  const int height = gap + int(rows) * (caption + kPageSize.height() + gap);
  const qreal dpr = qApp->devicePixelRatio();
  QImage sheet(QSize(width, height) * dpr, QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(dpr);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setFont(font);
  auto column = [&](const std::vector<Shot>& shots, int x) {
    int y = gap;
    for (const Shot& s : shots) {
      p.setPen(QColor(52, 49, 58));
      p.drawText(QPointF(x, y + fm.ascent()), s.caption);
      p.drawImage(QRectF(QPointF(x, y + caption), QSizeF(kPageSize)), s.image);
      p.setPen(QColor(200, 200, 206));
      p.drawRect(QRectF(QPointF(x, y + caption), QSizeF(kPageSize)).adjusted(-0.5, -0.5, 0.5, 0.5));
      y += caption + kPageSize.height() + gap;
    }
  };
  column(left, gap);
  column(right, gap + kPageSize.width() + gap);
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  QString output = QStringLiteral("page-sheet.png");
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--scale" && i + 1 < argc)
      qputenv("QT_SCALE_FACTOR", argv[++i]);
    else
      output = QString::fromLocal8Bit(a);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The pages store settings, archives and thumbnails: all of it goes to a
  // folder of the sheet's own.
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "page-sheet: no temporary folder\n");
    return 1;
  }
  const QByteArray h = QFile::encodeName(home.path());
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/config");
  qputenv("XDG_DATA_HOME", h + "/data");
  qputenv("XDG_STATE_HOME", h + "/state");
  qputenv("XDG_CACHE_HOME", h + "/cache");
  qputenv("XDG_VIDEOS_DIR", h + "/Videos");
  QApplication app(argc, argv);
  UIManager::ensureRegistered();
  EncFormatMgr::sharedManager(
      platform::Bundle::main().pathForResource(QStringLiteral("Format"), QStringLiteral("pro")),
      home.path() + QStringLiteral("/CustomFormat2.pro"));

  const QString clips = home.path() + QStringLiteral("/clips");
  QDir().mkpath(clips);
  QStringList files;
  files << makeClip(clips, QStringLiteral("Holiday at the lake.mp4"), 2.0, 440)
        << makeClip(clips, QStringLiteral("interview.mp4"), 1.0, 660)
        << makeClip(clips,
                    QStringLiteral("a rather long clip name that will not fit in the row.mp4"), 3.0,
                    880);
  files.removeAll(QString());

  std::vector<Shot> convert, edit;
  {
    ConvertViewCtrl page;
    convert = pageStates(&page, QStringLiteral("Convert page"), files);
  }
  {
    EditViewCtrl page;
    edit = pageStates(&page, QStringLiteral("Edit page"), files);
  }
  const QImage sheet = renderSheet(convert, edit);
  if (!sheet.save(output)) {
    std::fprintf(stderr, "page-sheet: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("page-sheet: wrote %s (%d x %d)\n", qPrintable(output), sheet.width(),
              sheet.height());
  return 0;
}
