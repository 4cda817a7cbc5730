// Renders the Convert and the Edit page, the trim window, the edit window,
// the toolbox page, the metadata editor and the DVD copy window in their
// states into one PNG, so they can be reviewed without running the
// application:
//
//   page-sheet [output.png] [--scale 2] [--edit-window] [--toolbox] [--download]
//              [--dvd-copy] [--export] [--helper]
//
// --edit-window renders the edit window's column alone; --toolbox the
// toolbox page and the metadata editor alone; --download the Download page
// and its windows alone; --dvd-copy the DVD copy window alone (copying for
// real on fake drives, with a small DVD made by ffmpeg and dvdauthor);
// --export the export window's pages signed out and in, the sign-in sheet,
// the progress window and the ends of a run, alone; --helper the background
// helper's settings window, its main window on its local page, the ad window,
// three stacked tip windows and the reminder window, alone.
//
// Runs offscreen with settings, data and clips of its own in a temporary
// folder (the user's files are never touched). The pages are the real ones
// with real rows over short clips made with ffmpeg; a row's state is set on
// the row as the engine's reports would set it, so nothing is converted. The
// trim window runs modally over its own clips; its states are set through
// the window's own actions and shot from inside its run; so is the edit
// window, once per tab.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEnterEvent>
#include <QEventLoop>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "ApplicationMainWindow.h"
#include "AudioViewController.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "ClipView.h"
#include "ConvertViewCtrl.h"
#include "ConverteredViewCtrl.h"
#include "ConvertingViewCtrl.h"
#include "CropViewController.h"
#include "CustomSlider.h"
#include "DLoadingItemViewCtr.h"
#include "DVDCopyWndCtrl.h"
#include "DataBaseManager.h"
#include "DownloadViewCtrl.h"
#include "DownloadedItem.h"
#include "DownloadedViewCtrl.h"
#include "DownloadingViewCtr.h"
#include "DragFlagView.h"
#include "EditViewCtrl.h"
#include "EffectViewController.h"
#include "EffectWindowController.h"
#include "EncFormatMgr.h"
#include "ExportProgressWndController.h"
#include "ExportWndController.h"
#include "FacebookViewController.h"
#include "FakeDiscDrives.h"
#include "FakeOpticalMonitor.h"
#include "IM_EffectPlayer.h"
#include "IM_ID3Info.h"
#include "IM_MediaItem.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MGPullDownButton.h"
#include "MediaItemViewCtr.h"
#include "MediaOptionsWndCtrl.h"
#include "MetaDataInfoWndCtrl.h"
#include "OVHPAdsWindowCtr.h"
#include "OVHPRemind.h"
#include "OVHPTip.h"
#include "OVHPWebMainWindow.h"
#include "OVMediaFileInfo.h"
#include "OVToolBar.h"
#include "OVToolBarItem.h"
#include "PasteURLWndCtrl.h"
#include "PlayerViewController.h"
#include "RemindController.h"
#include "ScaleAndVernierView.h"
#include "ScrollerStyle.h"
#include "SettingController.h"
#include "ShareViewController.h"
#include "SheetSite.h"
#include "SubtitleViewController.h"
#include "ThemedAlert.h"
#include "TimelineView.h"
#include "TimelineViewController.h"
#include "TipsController.h"
#include "TipsWindow.h"
#include "ToolBoxItemView.h"
#include "ToolBoxViewCtrl.h"
#include "TrimWindowController.h"
#include "TurboAminWindowCtrl.h"
#include "UIManager.h"
#include "UploadAccountStore.h"
#include "UserDefaults.h"
#include "VimeoPageViewController.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"
#include "WatermarkViewController.h"
#include "WebEngineSetup.h"
#include "Workspace.h"
#include "YoutubePageViewController.h"

namespace {

constexpr QSize kPageSize(1000, 600);
// Narrower than the main window lets the page be: the rows' long texts
// show how they end.
constexpr QSize kNarrowPageSize(640, 600);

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

// A clip of `seconds` at 320x180 with a tone, made once in `folder`; with
// `rate` 0 the tone alone (its level rising and falling, so the waveform
// shows a shape).
QString makeClip(const QString& folder, const QString& name, double seconds, int toneHz,
                 int rate = 25) {
  const QString path = QDir(folder).filePath(name);
  if (QFileInfo::exists(path)) return path;
  const QString d = QString::number(seconds);
  QStringList args{"-v", "error", "-y"};
  if (rate > 0)
    args << "-f"
         << "lavfi"
         << "-i" << QStringLiteral("testsrc2=size=320x180:rate=%1:duration=%2").arg(rate).arg(d);
  args << "-f"
       << "lavfi"
       << "-i"
       << QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(toneHz).arg(d);
  if (rate > 0)
    args << "-c:v"
         << "libx264"
         << "-preset"
         << "ultrafast"
         << "-pix_fmt"
         << "yuv420p";
  else
    args << "-af"
         << "volume='1+6*abs(sin(t*1.3))':eval=frame";
  args << "-ac"
       << "2"
       << "-c:a"
       << "aac"
       << "-shortest" << path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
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

// ---- the trim window ----------------------------------------------------------

// The window as it shows now (its own size), once the preview has shown the
// picture of the last seek.
QImage shootWindow(QWidget* window) {
  wait(800);
  return window->grab().toImage();
}

// The clip views from left to right.
QList<ClipView*> clipViewsInOrder(TimelineViewController* ctrl) {
  QList<ClipView*> views = ctrl->clipViews();
  views.removeAll(nullptr);
  std::sort(views.begin(), views.end(), [](ClipView* a, ClipView* b) { return a->x() < b->x(); });
  return views;
}

// Puts the play-head at `ms` as a click on the time scale would.
void placePlayHead(TimelineViewController* ctrl, int64_t ms) {
  ctrl->scaleAndVernierView()->setCurrentTime(ms);
  ctrl->vernierCurrrentTime(ms, ctrl->timeToPixel(ms));
}

// Runs a trim window over `item`; `states` runs inside the modal run and
// takes the shots; then the run ends (the sheet's own item keeps its edits).
void runTrimWindow(const IM_MediaItemPtr& item,
                   const std::function<void(TrimWindowController*)>& states) {
  TrimWindowController window;
  QTimer::singleShot(0, &window, [&] {
    states(&window);
    window.done(0);
  });
  window.runModalWithMediaItem(item, QRect(), false);
}

// Waits for the preview to start, then pauses it (a still picture). A
// source without pictures or length may never play: at most 3 s then.
void startAndPausePreview(TrimWindowController* window) {
  waitUntil([&] { return window->isPlayerInited(); });
  for (int waited = 0; waited < 3000 && !window->playerViewCtrl()->isPlay(); waited += 50) wait(50);
  wait(300);
  if (window->playerViewCtrl()->isPlay()) window->playerViewCtrl()->playOrPause();
  waitUntil([&] { return !window->playerViewCtrl()->isPlay(); });
}

std::vector<Shot> trimStates(const QString& tiny, const QString& clip, const QString& sound) {
  std::vector<Shot> shots;
  const QString name = QStringLiteral("Trim window");
  if (IM_MediaItemPtr item = itemForFile(tiny)) {
    runTrimWindow(item, [&](TrimWindowController* window) {
      startAndPausePreview(window);
      shots.push_back(
          {name + QStringLiteral(": empty (a source of one 20 ms frame)"), shootWindow(window)});
    });
  }
  if (IM_MediaItemPtr item = itemForFile(clip)) {
    runTrimWindow(item, [&](TrimWindowController* window) {
      TimelineViewController* ctrl = window->timelineViewCtrl();
      shots.push_back({name + QStringLiteral(": before the preview starts"), shootWindow(window)});
      startAndPausePreview(window);
      placePlayHead(ctrl, 1200);
      shots.push_back({name + QStringLiteral(": one clip"), shootWindow(window)});

      // Cut at 2.4 s and 5.6 s, each time in the clip under the play-head.
      for (int64_t at : {2400, 5600}) {
        placePlayHead(ctrl, at);
        for (ClipView* view : clipViewsInOrder(ctrl)) {
          const QVariantMap place = ctrl->focusClipStartTimePositionAndDurationByClipView(view);
          const int64_t start = place.value(QStringLiteral("position")).toLongLong();
          const int64_t length = place.value(QStringLiteral("duration")).toLongLong();
          if (start < at && at < start + length) ctrl->setFocusView(view);
        }
        window->splitClick();
        wait(200);
      }
      const QList<ClipView*> views = clipViewsInOrder(ctrl);
      if (views.size() > 1) ctrl->setFocusView(views.at(1));
      placePlayHead(ctrl, 3600);
      shots.push_back(
          {name + QStringLiteral(": three clips, the second focused"), shootWindow(window)});

      // Zoomed in around the play-head: three quarters of the way from the
      // whole timeline to the closest zoom.
      const double fit = window->sliderMinScaleValue();
      ctrl->setTimelineScaleValue(fit + (TimelineViewController::kMaxZoom - fit) * 0.75);
      window->timelineScaleValueChanged();
      placePlayHead(ctrl, 3600);
      wait(600);  // pictures of the zoomed strip
      shots.push_back({name + QStringLiteral(": zoomed in"), shootWindow(window)});
    });
  }
  if (IM_MediaItemPtr item = itemForFile(sound)) {
    runTrimWindow(item, [&](TrimWindowController* window) {
      startAndPausePreview(window);
      wait(2500);  // the waveform's redraw
      shots.push_back({name + QStringLiteral(": sound only (waveform)"), shootWindow(window)});
    });
  }
  return shots;
}

// ---- the edit window ----------------------------------------------------------

// Runs an edit window of `type` over `item`; `states` runs inside the modal
// run and takes the shots; then the run ends.
void runEditWindow(const IM_MediaItemPtr& item, int type,
                   const std::function<void(EffectWindowController*)>& states) {
  EffectWindowController window(type);
  window.resetMediaItemArray({item});
  QTimer::singleShot(0, &window, [&] {
    states(&window);
    window.done(0);
  });
  window.runModalWithMediaItem(item, type, QRect(), false);
}

// Selects the tab of `tag` as a click on the tab row would.
void selectEditTab(EffectWindowController* window, int tag) {
  OVToolBar* bar = window->effectToolBar();
  OVToolBarItem* item = bar->toolBarItemWithTag(tag);
  if (!item || !window->toolBarShouldSelectItem(bar, item)) return;
  bar->selectItemWithTag(tag);
  window->toolBarItemChanged(item);
}

// The paused preview draws an edit from a picture decoded again: the
// shot waits for it.
constexpr int kPreviewSettleMs = 1000;

// Waits for the preview to start, then pauses it (a still picture).
void startAndPausePreview(EffectWindowController* window) {
  waitUntil([&] { return window->isPlayerInited(); });
  PlayerViewController* player = window->playerViewCtrl();
  for (int waited = 0; waited < 3000 && !player->isPlay(); waited += 50) wait(50);
  wait(1200);
  if (player->isPlay()) player->playOrPause();
  waitUntil([&] { return !player->isPlay(); });
}

std::vector<Shot> editStates(const QString& clip, const QString& subtitle) {
  std::vector<Shot> shots;
  const QString name = QStringLiteral("Edit window");
  IM_MediaItemPtr item = itemForFile(clip);
  if (!item) return shots;
  // An MP4 (H.264, AAC) output at the source's size, as the list gives it.
  auto output = std::make_unique<tagEncodeParamEx>();
  *output = tagEncodeParamEx{};
  output->dwFourCC = StringToFourCC(QStringLiteral("MMP4"));
  output->video.dwFourCC = StringToFourCC(QStringLiteral("H264"));
  output->audio.dwFourCC = StringToFourCC(QStringLiteral("AAC "));
  item->setEncodeParam(output.get());
  if (!subtitle.isEmpty() && item->loadExternalSubtitle(subtitle, QString(), QString(), false))
    item->setExternalSubtitlePathIndexInArray(0);
  runEditWindow(item, EffectWindowController::kEditCrop, [&](EffectWindowController* window) {
    startAndPausePreview(window);
    // Crop: the frame dragged in from the edges.
    window->cropWindowDidChangeRect(40, 20, 280, 160);
    window->cropViewCtrl()->cropRectDidChangeSize(240, 140);
    wait(kPreviewSettleMs);
    shots.push_back({name + QStringLiteral(": Crop (the frame dragged in)"), shootWindow(window)});

    // Effect: a preset and more brightness.
    selectEditTab(window, EffectWindowController::kTabEffect);
    EffectViewController* effect = window->effectViewCtrl();
    if (effect->newEffectArray().size() > 2) effect->changeEffectIndex(2);
    effect->brightnessSlider()->setValue(30);
    effect->clickBrightnessSlider();
    wait(kPreviewSettleMs);
    shots.push_back(
        {name + QStringLiteral(": Effect (a preset, brightness 30)"), shootWindow(window)});

    // Watermark: a text.
    selectEditTab(window, EffectWindowController::kTabWatermark);
    WatermarkViewController* mark = window->watermarkViewCtrl();
    mark->clickText();
    mark->textField()->setText(QStringLiteral("Holiday 2026"));
    mark->controlTextDidChange(mark->textField());
    wait(kPreviewSettleMs);
    shots.push_back({name + QStringLiteral(": Watermark (a text)"), shootWindow(window)});

    // Subtitle: the external file in use.
    selectEditTab(window, EffectWindowController::kTabSubtitle);
    shots.push_back({name + QStringLiteral(": Subtitle (an external file)"), shootWindow(window)});

    // Audio: louder.
    selectEditTab(window, EffectWindowController::kTabAudio);
    AudioViewController* audio = window->audioViewCtrl();
    audio->volumeSlider()->setValue(150);
    audio->clickVolumeSlider();
    shots.push_back({name + QStringLiteral(": Audio (volume 150)"), shootWindow(window)});
  });
  return shots;
}

// ---- the Download page -----------------------------------------------------------

// A loopback server that takes every connection and never answers: the
// page analyses its addresses for as long as the sheet needs.
class SilentServer : public QTcpServer {
 public:
  SilentServer() {
    listen(QHostAddress::LocalHost);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) s->setParent(this);
    });
  }
  QString url(const QString& name) const {
    return QStringLiteral("http://127.0.0.1:%1/%2.html").arg(serverPort()).arg(name);
  }
};

// A clip of 2 s for the sheet's web site: large enough (about 1 MB) that a
// transfer at the site's rate runs for a while; its header comes first, so
// the analysis reads it from the first bytes.
QString makeSiteClip(const QString& folder, const QString& name, int toneHz,
                     const QString& size = QStringLiteral("640x360")) {
  const QString path = QDir(folder).filePath(name);
  if (QFileInfo::exists(path)) return path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"),
               {"-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                QStringLiteral("testsrc=size=%1:rate=25:duration=2,noise=alls=30:allf=t").arg(size),
                "-f",
                "lavfi",
                "-i",
                QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=2").arg(toneHz),
                "-c:v",
                "libx264",
                "-preset",
                "ultrafast",
                "-b:v",
                "4M",
                "-pix_fmt",
                "yuv420p",
                "-ac",
                "2",
                "-c:a",
                "aac",
                "-shortest",
                "-movflags",
                "+faststart",
                path});
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "page-sheet: ffmpeg could not make %s\n", qPrintable(path));
    return QString();
  }
  return path;
}

// A picture for the pages' posters (the rows' thumbnails) and site icon.
QByteArray paintedImage(const QSize& size, const QColor& from, const QColor& to,
                        const char* format) {
  QImage image(size, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, size.width(), size.height());
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(image.rect(), g);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}

// A page yt-dlp's generic extractor reads: a title and one <video> with a
// poster and the given sources (path, lines) and subtitle languages.
QByteArray videoPage(const QString& title, const QList<std::pair<QString, int>>& sources,
                     const QStringList& subtitles = {}) {
  QByteArray html = "<html><head><title>" + title.toHtmlEscaped().toUtf8() +
                    "</title><link rel=\"icon\" href=\"/favicon.png\"></head><body>\n"
                    "<video controls poster=\"/poster.jpg\">\n";
  for (const auto& [src, res] : sources) {
    html += "<source src=\"" + src.toUtf8() + "\" type=\"video/mp4\"";
    if (res > 0)
      html += " res=\"" + QByteArray::number(res) + "\" label=\"" + QByteArray::number(res) + "p\"";
    html += ">\n";
  }
  for (const QString& lang : subtitles)
    html += "<track kind=\"subtitles\" src=\"/sub/" + lang.toUtf8() + ".vtt\" srclang=\"" +
            lang.toUtf8() + "\">\n";
  return html + "</video></body></html>\n";
}

// The library as earlier downloads left it: two files and a playlist of
// three, real clips in a folder of their own, written before the page reads it.
void writeLibrary(const QString& clips) {
  const QString folder = QDir(clips).filePath(QStringLiteral("Downloaded"));
  QDir().mkpath(folder);
  struct Entry {
    QString name;
    int minutesAgo;
    QString playlist;
    int index;
  };
  const QList<Entry> entries = {
      {QStringLiteral("Sunday market"), 5, QString(), 0},
      {QStringLiteral("Summer trip part 1"), 30, QStringLiteral("Summer trip"), 1},
      {QStringLiteral("Summer trip part 2"), 29, QStringLiteral("Summer trip"), 2},
      {QStringLiteral("Summer trip part 3"), 28, QStringLiteral("Summer trip"), 3},
      {QStringLiteral("A lecture on optics with a title far too long for its row"), 90, QString(),
       0},
  };
  int tone = 300;
  for (const Entry& e : entries) {
    const QString source = makeClip(clips, e.name + QStringLiteral(".mp4"), 2.0, tone += 60);
    if (source.isEmpty()) continue;
    const QString path = QDir(folder).filePath(QFileInfo(source).fileName());
    QFile::copy(source, path);
    DownloadedItemPtr item = DownloadedItem::create();
    item->setFilePath(path);
    item->setVideoPaths({path});
    item->setPageURL(QStringLiteral("http://127.0.0.1/watch/") +
                     QString(e.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    item->setAddDate(QDateTime::currentDateTime().addSecs(-60 * e.minutesAgo));
    item->setTime(2.0);
    item->setVideoSize(QFileInfo(path).size());
    item->setResolution(180);
    item->setVideoWidth(320);
    item->setVideoHeight(180);
    if (!e.playlist.isEmpty()) {
      item->setPlaylistName(e.playlist);
      item->setPlaylistUId(QStringLiteral("summer-trip"));
      item->setPlaylistIndex(e.index);
    }
    if (DataBaseManager::defaultManager().insertDownloadedItem(*item) < 0)
      std::fprintf(stderr, "page-sheet: the library took no row for %s\n", qPrintable(e.name));
  }
  DataBaseManager::defaultManager().closeDataBase();
}

int countInState(DownloadingViewCtr* queue, int state) {
  int n = 0;
  const OVMediaDownloadTaskDispatcherPtr dispatcher = queue->mediaDownloadDispatcher();
  for (const OVMediaDownloadTaskPtr& t : dispatcher->tasks())
    if (t->downloadStatus() == state) ++n;
  return n;
}

std::vector<Shot> downloadStates(const QString& clips) {
  std::vector<Shot> shots;
  // The page's own rows and options window, as the application registers them.
  DLoadingItemViewCtr::registerInApplication();
  MediaOptionsWndCtrl::registerInApplication();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(3, QStringLiteral("MaximumDownloadingTaskCount"));
  defaults.setBool(false, QStringLiteral("isAutoResumeTask"));

  // The web site the running rows download from.
  SheetSite site;
  const QString media = QDir(clips).filePath(QStringLiteral("site"));
  QDir().mkpath(media);
  site.addText("/poster.jpg",
               paintedImage({320, 180}, QColor(40, 90, 160), QColor(240, 170, 60), "JPG"),
               "image/jpeg");
  site.addText("/favicon.png",
               paintedImage({16, 16}, QColor(230, 60, 40), QColor(250, 200, 0), "PNG"),
               "image/png");
  site.addText("/favicon.ico",
               paintedImage({16, 16}, QColor(230, 60, 40), QColor(250, 200, 0), "PNG"),
               "image/png");
  site.addText("/sub/en.vtt", "WEBVTT\n\n00:00.000 --> 00:02.000\nHello\n", "text/vtt");
  site.addText("/sub/fr.vtt", "WEBVTT\n\n00:00.000 --> 00:02.000\nBonjour\n", "text/vtt");
  const QStringList running = {
      QStringLiteral("Holiday at the lake"), QStringLiteral("Interview with the crew"),
      QStringLiteral("The whole concert in the park, recorded from the first row at dusk"),
      QStringLiteral("Rehearsal")};
  QStringList pages;
  int tone = 400;
  for (int i = 0; i < running.size(); ++i) {
    const QString file = makeSiteClip(media, QStringLiteral("clip%1.mp4").arg(i), tone += 70);
    const QByteArray path = QByteArray("/media/clip") + QByteArray::number(i) + ".mp4";
    site.addFile(path, file, "video/mp4");
    const QByteArray page = QByteArray("/watch/") + QByteArray::number(i) + ".html";
    site.addText(page, videoPage(running[i], {{QString::fromLatin1(path), 0}}),
                 "text/html; charset=utf-8");
    pages << site.url(QString::fromLatin1(page));
  }
  const QString small =
      makeSiteClip(media, QStringLiteral("small.mp4"), 500, QStringLiteral("320x240"));
  site.addFile("/media/small.mp4", small, "video/mp4");
  site.addFile("/media/large.mp4", QDir(media).filePath(QStringLiteral("clip0.mp4")), "video/mp4");
  site.addText("/watch/choices.html",
               videoPage(QStringLiteral("Harbour at night"),
                         {{QStringLiteral("/media/small.mp4"), 240},
                          {QStringLiteral("/media/large.mp4"), 360}},
                         {QStringLiteral("en"), QStringLiteral("fr")}),
               "text/html; charset=utf-8");

  writeLibrary(clips);

  SilentServer server;
  DownloadViewCtrl page;
  QWidget* view = page.view();
  QWidget window;
  window.resize(kPageSize);
  view->setParent(&window);
  view->setGeometry(QRect(QPoint(0, 0), kPageSize));
  view->show();
  window.show();
  auto shootPage = [&](int ms = 400) {
    wait(ms);
    return window.grab().toImage();
  };
  // With finished files and no task the page opens on its finished list.
  page.switchDispalyContent(page.downloadingTab());
  shots.push_back({QStringLiteral("Download page: empty"), shootPage()});

  DownloadingViewCtr* queue = page.downloadingList();
  const OVMediaDownloadTaskDispatcherPtr dispatcher = queue->mediaDownloadDispatcher();
  dispatcher->setObject(600000, QStringLiteral("download-stall-timeout"));
  for (const QString& url : pages) queue->addMediaDownloadTask(url, QVariantMap());
  waitUntil([&] {
    int moving = 0;
    for (const OVMediaDownloadTaskPtr& t : dispatcher->tasks())
      if (t->downloadStatus() == OVMediaDownloadTask::kStateDownloading &&
          t->downloadedSize() > 100 * 1024 && t->downloadSpeed() > 0)
        ++moving;
    return moving >= 3;
  });
  shots.push_back({QStringLiteral("Download page: downloading (three running, one analysing)"),
                   shootPage(1500)});

  queue->pauseAll();
  waitUntil([&] { return countInState(queue, OVMediaDownloadTask::kStateDownloading) == 0; });
  shots.push_back({QStringLiteral("Download page: paused"), shootPage(800)});

  dispatcher->removeTasks({});
  waitUntil([&] { return queue->tasksCount() == 0; });

  const QStringList names = {QStringLiteral("Holiday at the lake"), QStringLiteral("interview"),
                             QStringLiteral("a rather long page name that will not fit in the row"),
                             QStringLiteral("waiting")};
  for (const QString& name : names) queue->addMediaDownloadTask(server.url(name), QVariantMap());
  waitUntil([&] { return queue->tasksCount() == names.size(); });
  shots.push_back(
      {QStringLiteral("Download page: analysing (three), one waiting"), shootPage(800)});

  queue->pauseAll();
  shots.push_back({QStringLiteral("Download page: analyses paused"), shootPage(800)});

  // An address nobody serves: the analysis fails.
  QTcpServer closed;
  closed.listen(QHostAddress::LocalHost);
  const quint16 port = closed.serverPort();
  closed.close();
  queue->addMediaDownloadTask(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port),
                              QVariantMap());
  waitUntil([&] { return countInState(queue, OVMediaDownloadTask::kStateAnalysisFailed) > 0; });
  shots.push_back({QStringLiteral("Download page: a failed analysis"), shootPage(400)});
  // Narrow: the rows' long texts end with an ellipsis.
  window.resize(kNarrowPageSize);
  view->setGeometry(QRect(QPoint(0, 0), kNarrowPageSize));
  shots.push_back(
      {QStringLiteral("Download page: a failed analysis, %1 px wide").arg(kNarrowPageSize.width()),
       shootPage(400)});
  window.resize(kPageSize);
  view->setGeometry(QRect(QPoint(0, 0), kPageSize));
  dispatcher->removeTasks({});
  waitUntil([&] { return queue->tasksCount() == 0; });

  defaults.setBool(true, QStringLiteral("AutoDownloadSpeedup"));
  defaults.setBool(true, QStringLiteral("values.DownAndConvertOneMode"));
  defaults.setObject(
      QVariantMap{{QStringLiteral("formatID"), 69},
                  {QStringLiteral("FormatTitle"), QStringLiteral("MP3-High Quality")}},
      QStringLiteral("OneModeConvertSetingParam"));
  {
    DownloadViewCtrl on;
    QWidget* v = on.view();
    v->setParent(&window);
    v->setGeometry(QRect(QPoint(0, 0), kPageSize));
    view->hide();
    v->show();
    on.switchDispalyContent(on.downloadingTab());
    shots.push_back(
        {QStringLiteral("Download page: turbo and download-then-convert on"), shootPage()});
    v->hide();
    view->show();
  }
  defaults.removeObjectForKey(QStringLiteral("AutoDownloadSpeedup"));
  defaults.setBool(false, QStringLiteral("values.DownAndConvertOneMode"));

  page.switchDispalyContent(page.downloadedTab());
  DownloadedViewCtrl* finished = page.downloadedList();
  waitUntil([&] { return finished->waitingItems().isEmpty() && !finished->isNetWorkLoader(); });
  shots.push_back(
      {QStringLiteral("Download page: Finished, a playlist of three collapsed"), shootPage(800)});
  for (const DownloadNodePtr& node : finished->displayNodeArr())
    if (node->isPlaylistNode() && node->parentNode()) node->parentNode()->setIsExtend(true);
  finished->refreshDownloadedTableView();
  shots.push_back(
      {QStringLiteral("Download page: Finished, the playlist expanded"), shootPage(800)});

  // The options window over a page of two qualities with subtitles: while
  // it analyses, and with the choices.
  {
    MediaOptionsWndCtrl options(dispatcher);
    QTimer::singleShot(300, &options, [&] {
      shots.push_back({QStringLiteral("Options window: analysing"), shootWindow(&options)});
      waitUntil([&] { return !options.isAnalysing(); });
      shots.push_back(
          {QStringLiteral("Options window: qualities and subtitles"), shootWindow(&options)});
      options.closeWindowWithCode(0);
    });
    options.showModalWithURL(site.url(QStringLiteral("/watch/choices.html")), QString());
  }

  PasteURLWndCtrl paste;
  paste.show();
  shots.push_back({QStringLiteral("Paste URL window"), shootWindow(&paste)});
  paste.urlField()->setText(QStringLiteral("not an address"));
  paste.clickDownload();
  shots.push_back({QStringLiteral("Paste URL window: invalid address"), shootWindow(&paste)});
  paste.hide();

  TurboAminWindowCtrl turbo;
  turbo.setAminType(0);
  turbo.setDisplayForDownload();
  turbo.show();
  shots.push_back({QStringLiteral("Turbo mode window"), shootWindow(&turbo)});
  turbo.hide();
  view->setParent(nullptr);
  return shots;
}

// ---- the toolbox page and the metadata editor ---------------------------------

std::vector<Shot> toolboxStates() {
  std::vector<Shot> shots;
  ToolBoxViewCtrl page;
  page.setup();
  QWidget* view = page.view();
  view->resize(kPageSize);
  view->show();
  auto shootPage = [&] {
    wait(300);
    return view->grab().toImage();
  };
  shots.push_back({QStringLiteral("Toolbox page"), shootPage()});

  ToolBoxItemView* hovered = page.mediaInfoItem();
  const QPointF inside(20, 20);
  QEnterEvent enter(inside, inside, hovered->mapToGlobal(inside));
  QApplication::sendEvent(hovered, &enter);
  ToolBoxItemView* pressed = page.dvdCopyItem();
  QMouseEvent press(QEvent::MouseButtonPress, inside, pressed->mapToGlobal(inside), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pressed, &press);
  shots.push_back(
      {QStringLiteral("Toolbox page: pointer over \"Fix Video Metadata\", \"DVD Copy\" pressed"),
       shootPage()});
  // The press ends outside its tile: nothing opens.
  const QPointF outside(-10, -10);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, pressed->mapToGlobal(outside),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(pressed, &release);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(hovered, &leave);
  view->hide();
  return shots;
}

// A file with tags and a cover, made with ffmpeg.
QString makeTaggedFile(const QString& folder, const QString& name, const QStringList& tags,
                       bool video) {
  const QString path = QDir(folder).filePath(name);
  const QString cover = QDir(folder).filePath(QStringLiteral("cover.png"));
  if (!QFileInfo::exists(cover)) {
    QImage art(300, 300, QImage::Format_RGB32);
    QPainter p(&art);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, QColor(30, 60, 140));
    g.setColorAt(1, QColor(230, 120, 40));
    p.fillRect(art.rect(), g);
    p.setPen(Qt::white);
    p.setFont(QFont(QApplication::font().family(), 28, QFont::Bold));
    p.drawText(art.rect(), Qt::AlignCenter, QStringLiteral("COVER"));
    p.end();
    art.save(cover);
  }
  QStringList args{"-v", "error", "-y"};
  if (video)
    args << "-f"
         << "lavfi"
         << "-i"
         << "testsrc2=size=320x180:rate=25:duration=1";
  args << "-f"
       << "lavfi"
       << "-i"
       << "sine=frequency=440:sample_rate=44100:duration=1"
       << "-i" << cover;
  const int coverInput = video ? 2 : 1;
  if (video)
    args << "-map"
         << "0:v"
         << "-map"
         << "1:a"
         << "-c:v:0"
         << "libx264"
         << "-pix_fmt"
         << "yuv420p";
  else
    args << "-map"
         << "0:a";
  args << "-map" << QStringLiteral("%1:v").arg(coverInput)
       << QStringLiteral("-c:v:%1").arg(video ? 1 : 0) << "png"
       << QStringLiteral("-disposition:v:%1").arg(video ? 1 : 0) << "attached_pic";
  if (!video)
    args << "-id3v2_version"
         << "3";
  for (const QString& t : tags) args << "-metadata" << t;
  args << path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
    std::fprintf(stderr, "page-sheet: ffmpeg could not make %s\n", qPrintable(path));
    return QString();
  }
  return path;
}

QImage shootEditor(MetaDataInfoWndCtrl* editor) {
  wait(600);
  return editor->grab().toImage();
}

std::vector<Shot> editorStates(const QString& clips, const QString& videoClip) {
  std::vector<Shot> shots;
  const QString episode = makeTaggedFile(
      clips, QStringLiteral("Northern Lights S01E03.m4v"),
      {"title=The Frozen Lake", "show=Northern Lights", "season_number=1", "episode_sort=3",
       "media_type=10", "genre=Drama", "date=2019-02-14", "comment=Recorded from the broadcast",
       "description=The crew crosses the lake before the ice breaks."},
      true);
  const QString song = makeTaggedFile(
      clips, QStringLiteral("Blue in Green.mp3"),
      {"title=Blue in Green", "artist=The Quartet", "album=Kind of Late",
       "album_artist=The Quartet", "genre=Jazz", "date=1959", "track=3/5", "comment=Live take"},
      false);
  {
    // Nothing loaded yet: the empty artwork well says how to put a picture in.
    MetaDataInfoWndCtrl editor(MetaDataInfoWndCtrl::kStyleFile);
    editor.show();
    shots.push_back(
        {QStringLiteral("Metadata editor, file mode: just opened"), shootEditor(&editor)});
    editor.hide();
  }
  for (const auto& [file, caption] :
       {std::pair{episode, QStringLiteral("Metadata editor, file mode: a TV episode loaded")},
        std::pair{song, QStringLiteral("Metadata editor, file mode: a song loaded and saved")}}) {
    if (file.isEmpty()) continue;
    MetaDataInfoWndCtrl editor(MetaDataInfoWndCtrl::kStyleFile);
    editor.show();
    editor.pathField()->setText(file);
    editor.loadMediaMetaDataWithPath(file);
    waitUntil([&] {
      return editor.mediaFileStatu() == MetaDataInfoWndCtrl::kStatusLoaded ||
             editor.mediaFileStatu() == MetaDataInfoWndCtrl::kStatusLoadFailed;
    });
    if (file == song && editor.mediaFileStatu() == MetaDataInfoWndCtrl::kStatusLoaded) {
      // Saved for real (the question answered "Yes"): the window says so.
      QTimer answer;
      QObject::connect(&answer, &QTimer::timeout, [&answer] {
        if (auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget())) {
          answer.stop();
          box->clickButton(box->defaultButtion());
        }
      });
      answer.start(20);
      editor.save();
      waitUntil([&] { return editor.mediaFileStatu() == MetaDataInfoWndCtrl::kStatusSaved; });
    }
    shots.push_back({caption, shootEditor(&editor)});
    editor.hide();
  }

  // Media-item mode: a conversion row's TV episode whose tags were edited.
  if (IM_MediaItemPtr item = itemForFile(videoClip)) {
    IM_ID3Info& id3 = *item->ID3Info();
    id3.videoKind = 10;
    id3.show = QStringLiteral("Northern Lights");
    id3.title = QStringLiteral("The Frozen Lake");
    id3.season = 1;
    id3.episode = 3;
    id3.actors = QStringList{QStringLiteral("Ada Berg"), QStringLiteral("Jon Lind")};
    id3.directors = QStringList{QStringLiteral("Mia Holm")};
    id3.screenwriters = QStringList{QStringLiteral("Per Ek")};
    id3.tagline = QStringLiteral("Cold water, warm hearts");
    id3.description = QStringLiteral("The crew crosses the lake before the ice breaks.");
    id3.comment = QStringLiteral("Recorded from the broadcast");
    id3.genre = QStringLiteral("Drama");
    id3.releaseDate = QStringLiteral("2019-02-14");
    id3.picturePath = QDir(clips).filePath(QStringLiteral("cover.png"));
    id3.hasLoadID3Info = true;
    MetaDataInfoWndCtrl editor(MetaDataInfoWndCtrl::kStyleMediaItem);
    editor.setMediaItem(item);
    editor.show();
    shots.push_back({QStringLiteral("Metadata editor, media-item mode: a TV episode of the list"),
                     shootEditor(&editor)});
    editor.hide();
  }
  return shots;
}

// ---- the DVD copy window --------------------------------------------------------

// A small DVD-Video folder (one 5 s NTSC title, long enough to count as a
// main movie) and its ISO image, made in
// `folder`; empty strings when a tool is missing.
std::pair<QString, QString> makeDvd(const QString& folder) {
  const QString mpg = QDir(folder).filePath(QStringLiteral("title.mpg"));
  const QString dvd = QDir(folder).filePath(QStringLiteral("Summer Holiday"));
  const QString iso = QDir(folder).filePath(QStringLiteral("Summer Holiday.iso"));
  auto run = [](const QString& program, const QStringList& args, bool ntsc = false) {
    QProcess p;
    if (ntsc) {
      QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
      e.insert(QStringLiteral("VIDEO_FORMAT"), QStringLiteral("NTSC"));
      p.setProcessEnvironment(e);
    }
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  };
  const bool ok =
      run(QStringLiteral("ffmpeg"),
          {"-v", "error", "-y", "-f", "lavfi", "-i",
           "testsrc2=size=720x480:rate=30000/1001:duration=5", "-f", "lavfi", "-i",
           "sine=frequency=440:sample_rate=48000:duration=5", "-target", "ntsc-dvd", "-shortest",
           mpg}) &&
      run(QStringLiteral("dvdauthor"), {"-o", dvd, "-t", mpg}, true) &&
      run(QStringLiteral("dvdauthor"), {"-o", dvd, "-T"}, true) &&
      run(QStringLiteral("genisoimage"), {"-quiet", "-dvd-video", "-V", "SUMMER", "-o", iso, dvd});
  if (!ok) {
    std::fprintf(stderr, "page-sheet: no DVD could be made (ffmpeg, dvdauthor, genisoimage)\n");
    return {};
  }
  return {dvd, iso};
}

// The window with the message box it shows laid over its middle.
QImage withBox(QWidget* window, MGMessageBox* box) {
  QImage shot = window->grab().toImage();
  const QImage boxShot = box->grab().toImage();
  const qreal dpr = std::max<qreal>(1.0, shot.devicePixelRatio());
  const QSizeF area = QSizeF(shot.size()) / dpr;
  const QSizeF size = QSizeF(boxShot.size()) / std::max<qreal>(1.0, boxShot.devicePixelRatio());
  QPainter p(&shot);
  p.fillRect(QRectF(QPointF(0, 0), area), QColor(0, 0, 0, 60));
  p.drawImage(
      QRectF(QPointF((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size),
      boxShot);
  return shot;
}

// Presses Copy and shoots the window with the box the copy asks with or
// ends in; the box is then answered with `button` (1 or 2).
QImage shootBox(DVDCopyWndCtrl& w, int button) {
  QImage shot;
  bool done = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<MGMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    poll.stop();
    shot = withBox(&w, box);
    box->clickButton(button == 2 ? box->otherButton() : box->defaultButtion());
    done = true;
  });
  poll.start(300);
  w.btnStartCopy()->click();
  waitUntil([&] { return done; });
  waitUntil([&] { return !w.isCopying(); });
  return shot;
}

void loadSource(DVDCopyWndCtrl& w, const QString& path) {
  w.lblSourcePath()->clear();
  w.loadMediaFromMediaBrowser({path});
  waitUntil([&] { return w.lblSourcePath()->text() == path; });
}

std::vector<Shot> dvdCopyStates(const QString& clips) {
  std::vector<Shot> shots;
  const auto [dvd, iso] = makeDvd(clips);
  if (dvd.isEmpty()) return shots;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.setBool(false, QStringLiteral("ShowLoadDVDPreferencesWindow"));
  const QString out = QDir(clips).filePath(QStringLiteral("DVD copies"));
  QDir().mkpath(out);
  defaults.setString(out, QStringLiteral("CopyVideoExporterSelectedPath"));
  // Two drives: a writer with a blank disc that burns slowly (and fails
  // when told to), and a reader holding the DVD's image as a disc.
  auto drives = std::make_shared<platform::FakeDiscDrives>();
  platform::DriveList::share().setBackend(drives);
  platform::OpticalDeviceMonitor::setFactory(
      [drives] { return std::make_unique<platform::FakeOpticalMonitor>(drives); });
  drives->addDrive(QStringLiteral("fake0"), QStringLiteral("Razodev"),
                   QStringLiteral("DVD Writer"));
  drives->addDrive(QStringLiteral("fake1"), QStringLiteral("Razodev"), QStringLiteral("DVD Drive"));
  const QString blank = QDir(clips).filePath(QStringLiteral("blank.img"));
  drives->insertBlankDisc(QStringLiteral("fake0"), blank);
  drives->setBurnRate(QStringLiteral("fake0"), 256 << 10);
  const QString discImage = QDir(clips).filePath(QStringLiteral("disc.iso"));
  QFile::copy(iso, discImage);
  drives->insertDisc(QStringLiteral("fake1"), discImage);
  {
    DVDCopyWndCtrl w;
    w.show();
    wait(300);
    shots.push_back({QStringLiteral("DVD copy window: just opened"), w.grab().toImage()});

    loadSource(w, dvd);
    wait(300);
    shots.push_back({QStringLiteral("DVD copy window: a DVD folder chosen"), w.grab().toImage()});

    // A burn under way.
    loadSource(w, iso);
    w.pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(0);
    w.btnStartCopy()->click();
    waitUntil([&] { return w.progressIndicator()->doubleValue() > 20; });
    wait(300);
    shots.push_back(
        {QStringLiteral("DVD copy window: burning an image to a disc"), w.grab().toImage()});
    w.stopForQuit();  // the window closes once the burn has stopped
    wait(200);
    w.show();

    // The same drive: the disc copied, a blank one asked for.
    loadSource(w, discImage);
    w.pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(1);
    shots.push_back(
        {QStringLiteral("DVD copy window: same drive, a blank disc asked for"), shootBox(w, 2)});

    // A failed burn.
    drives->ejectDisc(QStringLiteral("fake0"));
    QFile::remove(blank);
    drives->insertBlankDisc(QStringLiteral("fake0"), blank);
    drives->setBurnRate(QStringLiteral("fake0"), 64 << 20);
    drives->setBurnFailure(QStringLiteral("fake0"), 40, QStringLiteral("Write error on the disc."));
    loadSource(w, dvd);
    w.pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(0);
    shots.push_back({QStringLiteral("DVD copy window: a burn failed"), shootBox(w, 1)});

    // The folder copied to an image.
    w.pbtnCopyTo()->cmmenu()->performActionForItemAtIndex(w.pbtnCopyTo()->numberOfItems() - 2);
    shots.push_back({QStringLiteral("DVD copy window: copied to an ISO image"), shootBox(w, 1)});
    w.hide();
  }
  platform::OpticalDeviceMonitor::setFactory({});
  platform::DriveList::share().setBackend(nullptr);
  return shots;
}

// ---- the export window ------------------------------------------------------------

// The conversion list as the export window sees it: three files of a few
// minutes each.
class SheetExportList : public ExportDelegate {
 public:
  int exportFilesCount() override { return 3; }
  double getMaxLengthOfConvertFiles() override { return 120; }
  double getMaxSizeOfConvertFiles() override { return 20; }
  double getAllSizeOfConvertFiles() override { return 60; }
  bool isExportItemALLFinished() override { return false; }
};

// A stored account the sharing script accepts without asking the service.
void storeSheetAccount(const char* key, const char* name) {
  UploadAccountStore::shared().setAccount(
      QString::fromLatin1(key),
      {{QStringLiteral("name"), QString::fromUtf8(name)},
       {QStringLiteral("access_token"),
        QStringLiteral(R"({"access_token":"t","refresh_token":"","expires_at":0})")},
       {QStringLiteral("Api_category_key"),
        QStringList{"Film & Animation", "Music", "Travel & Events", "Gaming"}}});
}

// The window with the alert it runs laid over it, the alert then answered.
QImage shootAlert(QWidget* under, const std::function<void()>& action) {
  QImage shot;
  bool done = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* alert = qobject_cast<ThemedAlert*>(QApplication::activeModalWidget());
    if (!alert || !alert->isVisible()) return;
    poll.stop();
    wait(200);
    shot = under ? under->grab().toImage() : QImage();
    const QImage box = alert->grab().toImage();
    if (shot.isNull()) {
      shot = box;
    } else {
      QPainter p(&shot);
      const qreal dpr = std::max<qreal>(1.0, shot.devicePixelRatio());
      const QSizeF area = QSizeF(shot.size()) / dpr;
      const QSizeF size = QSizeF(box.size()) / std::max<qreal>(1.0, box.devicePixelRatio());
      p.fillRect(QRectF(QPointF(0, 0), area), QColor(0, 0, 0, 60));
      p.drawImage(QRectF(QPointF((area.width() - size.width()) / 2, 10), size), box);
    }
    alert->buttons().first()->click();
    done = true;
  });
  poll.start(200);
  action();
  waitUntil([&] { return done; });
  return shot;
}

// ---- the background helper's windows ------------------------------------------------

std::vector<Shot> helperStates() {
  std::vector<Shot> shots;
  {
    // As the helper's first start leaves them: tips and the programme on.
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.setBool(true, QStringLiteral("OVHPShowTips"));
    defaults.setBool(true, QStringLiteral("OVHPParticipatePlan"));
    SettingController settings;
    QDialog* w = settings.window();
    w->show();
    wait(300);
    shots.push_back({QStringLiteral("Helper settings window"), w->grab().toImage()});
    w->hide();
  }
  {
    // The local page, as the helper shows it when the service cannot be reached.
    const QString page =
        QCoreApplication::applicationDirPath() + QStringLiteral("/zivezoz/resources/mac.html");
    OVHPWebMainWindow window;
    bool stopped = false;
    QObject::connect(&window, &OVHPWebMainWindow::loadingStopped, [&] { stopped = true; });
    window.loadURL(QUrl::fromLocalFile(page));
    window.showMainWindow(true);
    waitUntil([&] { return stopped; });
    wait(800);
    shots.push_back({QStringLiteral("Helper main window: no connection (local page)"),
                     window.grab().toImage()});
    window.startedLoading();
    wait(300);
    shots.push_back({QStringLiteral("Helper main window: loading"), window.grab().toImage()});
  }
  {
    // An advertisement as it slides in: its page (from a file here) above
    // the bar with the check box.
    static QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("ad.html"));
    QFile file(page);
    if (file.open(QIODevice::WriteOnly))
      file.write(
          "<html><body style='margin:0;font-family:sans-serif;background:linear-gradient("
          "#2d6cdf,#1b3f86);color:white;text-align:center'><h2 style='margin:40px 0 8px'>"
          "Razodev Ultimate</h2><p>Convert, download and burn in one suite.</p>"
          "<p><a style='color:#ffd54f' href='https://example.com/'>Learn more</a></p>"
          "</body></html>");
    file.close();
    QDomDocument doc;
    doc.setContent(QStringLiteral("<info title=\"Special offer\" id=\"sheet\" opentype=\"2\" "
                                  "usertype=\"1\" duration=\"600\" before=\"0\" pid=\"1\">"
                                  "<link href=\"%1\" width=\"300\" height=\"200\"/></info>")
                       .arg(QUrl::fromLocalFile(page).toString().toHtmlEscaped()));
    OVHPAdsInfo ad;
    ad.loadFromXMLNode(doc.documentElement());
    struct ShowOnLoad : OVHPAdsWindowCtrDelegate {
      void ovhpAdsWindowCtrADSDidLoadFinished(OVHPAdsWindow* ctr) override {
        if (ctr->isLoadSuccess()) ctr->showAds();
      }
    } delegate;
    OVHPAdsWindowCtr window(ad, &delegate);
    waitUntil([&] { return window.isSlideFinished(); });
    wait(800);
    shots.push_back({QStringLiteral("Helper ad window"), window.grab().toImage()});
    window.setDelegate(nullptr);
  }
  {
    // Three tips at once, stacked upwards from the bottom-right corner in
    // their slots; shot together at their places on the screen.
    static QTemporaryDir folder;
    struct Page {
      const char* name;
      const char* colours;
      const char* title;
      const char* text;
    };
    const Page pages[] = {
        {"tip-1", "#fdf6e3,#f3e6bf", "Did you know?",
         "Drop a whole folder on the Convert page to add every clip in it."},
        {"tip-2", "#e8f4ff,#cfe6fb", "Razodev 5.2 is here",
         "Faster DVD copies and a new trim window. Update now for free."},
        {"tip-3", "#eefbea,#d6f0cd", "Tip of the day",
         "Hold Shift while you trim to move by single frames."},
    };
    std::vector<std::unique_ptr<TipsController>> tips;
    for (const Page& page : pages) {
      const QString path = folder.filePath(QString::fromLatin1(page.name) + ".html");
      QFile file(path);
      if (file.open(QIODevice::WriteOnly))
        file.write(
            QStringLiteral("<html><body style='margin:0;padding:14px 16px;font-family:sans-serif;"
                           "font-size:13px;color:#333;background:linear-gradient(%1)'>"
                           "<h3 style='margin:2px 28px 8px 0;font-size:15px'>%2</h3><p>%3</p>"
                           "<p><a href='ovp://open?webBrowser=1'>Read more</a> &nbsp; "
                           "<a href='ovp://close?ignore=1'>Don't show again</a></p></body></html>")
                .arg(QLatin1String(page.colours), QLatin1String(page.title),
                     QLatin1String(page.text))
                .toUtf8());
      file.close();
      QDomDocument doc;
      doc.setContent(QStringLiteral("<tip><id>%1</id><url>%2</url><subject>%3</subject>"
                                    "<product_id>1</product_id></tip>")
                         .arg(QLatin1String(page.name),
                              QUrl::fromLocalFile(path).toString().toHtmlEscaped(),
                              QLatin1String(page.title)));
      tips.push_back(std::make_unique<TipsController>());
      tips.back()->setTip(OVHPTip::TipFromXMLNode(doc.documentElement()));
    }
    waitUntil([&] {
      for (const auto& tip : tips)
        if (!tip->pageLoaded() || tip->window()->alpha() < 1.0) return false;
      return true;
    });
    wait(800);
    QRect area;
    for (const auto& tip : tips) area |= tip->window()->geometry();
    const qreal dpr = qApp->devicePixelRatio();
    QImage stack(area.size() * dpr, QImage::Format_ARGB32_Premultiplied);
    stack.setDevicePixelRatio(dpr);
    stack.fill(Qt::transparent);
    {
      QPainter p(&stack);
      for (const auto& tip : tips)
        p.drawPixmap(tip->window()->pos() - area.topLeft(), tip->window()->grab());
    }
    shots.push_back({QStringLiteral("Helper tip windows (stacked)"), stack});
    tips.clear();
  }
  {
    // A reminder at the bottom right, once its page has loaded and faded in.
    static QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("remind.html"));
    QFile file(page);
    if (file.open(QIODevice::WriteOnly))
      file.write(
          "<html><body style='margin:0;font-family:sans-serif;color:#333;background:#fff'>"
          "<div style='background:linear-gradient(#f08a24,#d9660b);color:white;padding:18px 20px'>"
          "<h2 style='margin:0'>Your trial ends in 3 days</h2></div>"
          "<div style='padding:14px 20px;font-size:13px'><p>Keep converting without limits: "
          "get the full version of Razodev and all its updates.</p>"
          "<p><a style='color:#d9660b' href='https://example.com/buy'>Buy now</a> &nbsp; "
          "<a style='color:#777' href='https://example.com/more'>Learn more</a></p></div>"
          "</body></html>");
    file.close();
    OVHPRemind remind;
    remind.setURL(QUrl::fromLocalFile(page).toString());
    remind.setCaption(QStringLiteral("Razodev"));
    remind.setWidth(360);
    remind.setHeight(220);
    RemindController window(nullptr, remind);
    window.showRemind();
    waitUntil([&] { return window.pageLoaded() && window.windowOpacity() >= 0.99; });
    wait(800);
    shots.push_back({QStringLiteral("Helper reminder window"), window.grab().toImage()});
  }
  return shots;
}

std::vector<Shot> exportStates(const QString& clips) {
  std::vector<Shot> shots;
  QWidget main;
  main.resize(900, 640);
  struct Provider : MainWindowProvider {
    QWidget* w = nullptr;
    QWidget* mainWindow() const override { return w; }
  } provider;
  provider.w = &main;
  setMainWindowProvider(&provider);
  auto opener = std::make_shared<platform::Workspace::RecordingOpener>();
  platform::Workspace::setOpener(opener);
  main.show();
  SheetExportList list;
  {
    ExportWndController w;
    w.loadWindow();
    w.setExportDelegate(&list);
    w.window()->show();
    w.showYoutubePage(nullptr);
    wait(800);
    shots.push_back({QStringLiteral("Export window: YouTube, signed out (sign-in sheet open)"),
                     w.window()->grab().toImage()});
    QWidget* sheet = ShareViewController::sharedShareViewController()->authWindow();
    if (sheet && sheet->isVisible()) {
      shots.push_back({QStringLiteral("Sign-in sheet"), sheet->grab().toImage()});
      ShareViewController::sharedShareViewController()->closeShareViewWindow();
    }
    wait(300);
    shots.push_back(
        {QStringLiteral("Export window: YouTube, signed out"), w.window()->grab().toImage()});
  }
  storeSheetAccount("YoutubeAuthorInfoKey", "Fenna Lindqvist");
  storeSheetAccount("FacebookAuthorInfoKey", "Fenna Lindqvist");
  storeSheetAccount("VimeoAuthorInfoKey", "Fenna Lindqvist");
  {
    ExportWndController w;
    w.loadWindow();
    w.setExportDelegate(&list);
    w.window()->show();
    w.showYoutubePage(nullptr);
    wait(600);
    w.youtubePage()->titleField()->setText(QStringLiteral("Holiday at the lake"));
    w.youtubePage()->tagsField()->setText(QStringLiteral("lake, summer"));
    shots.push_back(
        {QStringLiteral("Export window: YouTube, signed in"), w.window()->grab().toImage()});
    w.youtubePage()->refreshCategoryButton()->click();
    wait(300);
    shots.push_back({QStringLiteral("Export window: YouTube, categories refreshed"),
                     w.window()->grab().toImage()});
    w.showFacebookPage(nullptr);
    wait(600);
    w.facebookPage()->titleField()->setText(QStringLiteral("Holiday at the lake"));
    shots.push_back(
        {QStringLiteral("Export window: Facebook, signed in"), w.window()->grab().toImage()});
    w.showVimeoPage(nullptr);
    wait(600);
    shots.push_back(
        {QStringLiteral("Export window: Vimeo, signed in"), w.window()->grab().toImage()});

    // A run of three files: converting, uploading, the failure at its end.
    w.showFacebookPage(nullptr);
    wait(300);
    w.ok(nullptr);
    ExportProgressWndController* progress = w.progressWndController();
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(QStringLiteral("UploadingFileConvertProgressNotification"),
                                QVariant(), {{QStringLiteral("ConverterProcess"), 40}});
    wait(300);
    shots.push_back({QStringLiteral("Progress window: converting the first of three files"),
                     progress->window()->grab().toImage()});
    const QString clip = QDir(clips).filePath(QStringLiteral("Holiday at the lake.mp4"));
    center.postNotificationName(
        QStringLiteral("UploadingFileConvertDidStopNotification"), QVariant(),
        {{QStringLiteral("ConverterFilePath"), clip}, {QStringLiteral("IsConverterFailed"), 0}});
    w.authUploadObjectUploadProcessChanged(w.facebookUploader(), 40);
    wait(300);
    shots.push_back({QStringLiteral("Progress window: uploading the first of three files"),
                     progress->window()->grab().toImage()});
    shots.push_back({QStringLiteral("Export failed: the upload"), shootAlert(nullptr, [&] {
                       w.authUploadObjectUploadFailed(w.facebookUploader(), QStringLiteral("x"));
                     })});
  }
  {
    // One file to the end: the congratulation.
    struct OneFile : SheetExportList {
      int exportFilesCount() override { return 1; }
      bool isExportItemALLFinished() override { return true; }
    } one;
    ExportWndController w;
    w.loadWindow();
    w.setExportDelegate(&one);
    w.window()->show();
    w.showYoutubePage(nullptr);
    wait(400);
    w.ok(nullptr);
    platform::NotificationCenter::defaultCenter().postNotificationName(
        QStringLiteral("UploadingFileConvertDidStopNotification"), QVariant(),
        {{QStringLiteral("ConverterFilePath"),
          QDir(clips).filePath(QStringLiteral("interview.mp4"))},
         {QStringLiteral("IsConverterFailed"), 0}});
    shots.push_back(
        {QStringLiteral("Export finished: the link to the video"), shootAlert(nullptr, [&] {
           w.authUploadObjectUploadSuccess(
               w.youtubeUploader(), QStringLiteral("https://www.youtube.com/watch?v=abc123"), 1);
         })});
  }
  {
    ExportWndController w;
    w.loadWindow();
    w.setExportDelegate(&list);
    w.window()->show();
    w.showYoutubePage(nullptr);
    wait(400);
    w.ok(nullptr);
    shots.push_back({QStringLiteral("Export failed: the conversion"), shootAlert(nullptr, [&] {
                       platform::NotificationCenter::defaultCenter().postNotificationName(
                           QStringLiteral("UploadingFileConvertDidStopNotification"), QVariant(),
                           {{QStringLiteral("ConverterFilePath"),
                             QDir(clips).filePath(QStringLiteral("interview.mp4"))},
                            {QStringLiteral("IsConverterFailed"), 1}});
                     })});
  }
  platform::Workspace::setOpener(nullptr);
  setMainWindowProvider(nullptr);
  return shots;
}

// The columns side by side, each shot under its caption at its own size.
QImage renderSheet(const std::vector<std::vector<Shot>>& columns) {
  const QFont font = QApplication::font();
  const QFontMetrics fm(font);
  const int gap = 16, caption = fm.height() + 6;
  const auto logical = [](const QImage& image) {
    return QSizeF(image.size()) / std::max<qreal>(1.0, image.devicePixelRatio());
  };
  int width = gap, height = 0;
  for (const std::vector<Shot>& shots : columns) {
    qreal w = 0, h = gap;
    for (const Shot& s : shots) {
      w = std::max(w, logical(s.image).width());
      h += caption + logical(s.image).height() + gap;
    }
    width += int(std::ceil(w)) + gap;
    height = std::max(height, int(std::ceil(h)));
  }
  const qreal dpr = qApp->devicePixelRatio();
  QImage sheet(QSize(width, height) * dpr, QImage::Format_ARGB32_Premultiplied);
  sheet.setDevicePixelRatio(dpr);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setFont(font);
  int x = gap;
  for (const std::vector<Shot>& shots : columns) {
    qreal y = gap, w = 0;
    for (const Shot& s : shots) {
      const QSizeF size = logical(s.image);
      p.setPen(QColor(52, 49, 58));
      p.drawText(QPointF(x, y + fm.ascent()), s.caption);
      p.drawImage(QRectF(QPointF(x, y + caption), size), s.image);
      p.setPen(QColor(200, 200, 206));
      p.drawRect(QRectF(QPointF(x, y + caption), size).adjusted(-0.5, -0.5, 0.5, 0.5));
      y += caption + size.height() + gap;
      w = std::max(w, size.width());
    }
    x += int(std::ceil(w)) + gap;
  }
  return sheet;
}

}  // namespace

int main(int argc, char** argv) {
  QString output = QStringLiteral("page-sheet.png");
  bool editWindowOnly = false;
  bool toolboxOnly = false;
  bool downloadOnly = false;
  bool dvdCopyOnly = false;
  bool exportOnly = false;
  bool helperOnly = false;
  for (int i = 1; i < argc; ++i) {
    const QByteArray a(argv[i]);
    if (a == "--scale" && i + 1 < argc)
      qputenv("QT_SCALE_FACTOR", argv[++i]);
    else if (a == "--edit-window")
      editWindowOnly = true;
    else if (a == "--toolbox")
      toolboxOnly = true;
    else if (a == "--download")
      downloadOnly = true;
    else if (a == "--dvd-copy")
      dvdCopyOnly = true;
    else if (a == "--export")
      exportOnly = true;
    else if (a == "--helper")
      helperOnly = true;
    else
      output = QString::fromLocal8Bit(a);
  }
  // The pages store settings, archives and thumbnails: all of it goes to a
  // folder of the sheet's own.
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "page-sheet: no temporary folder\n");
    return 1;
  }
  const QByteArray h = QFile::encodeName(home.path());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Offscreen, on a desktop screen of 1920 x 1200 points at the scale
    // asked: windows get the room they have on a desktop (the offscreen
    // platform's own screen is 800 x 600 pixels).
    bool ok = false;
    double scale = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || scale <= 0) scale = 1;
    const QString config = home.path() + QStringLiteral("/screen.json");
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
      file.write(QStringLiteral("{\"screens\": [{\"name\": \"sheet\", \"x\": 0, \"y\": 0, "
                                "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                     .arg(qRound(1920 * scale))
                     .arg(qRound(1200 * scale))
                     .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  }
  qputenv("HOME", h);
  qputenv("XDG_CONFIG_HOME", h + "/config");
  qputenv("XDG_DATA_HOME", h + "/data");
  qputenv("XDG_STATE_HOME", h + "/state");
  qputenv("XDG_CACHE_HOME", h + "/cache");
  qputenv("XDG_VIDEOS_DIR", h + "/Videos");
  // The export and helper windows show web pages.
  platform::WebEngineSetup::prepareBeforeApplication();
  QApplication app(argc, argv);
  UIManager::ensureRegistered();
  ScrollerStyle::install();  // as the application draws its scroll bars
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

  std::vector<Shot> convert, edit, trim, download, dvdCopy, exportWindow, helper;
  if (helperOnly) {
    helper = helperStates();
    exportOnly = downloadOnly = editWindowOnly = toolboxOnly = dvdCopyOnly = true;  // nothing else
  } else if (exportOnly) {
    exportWindow = exportStates(clips);
    downloadOnly = editWindowOnly = toolboxOnly = dvdCopyOnly = true;  // nothing else
  } else if (dvdCopyOnly) {
    dvdCopy = dvdCopyStates(clips);
    downloadOnly = editWindowOnly = toolboxOnly = true;  // nothing else
  } else if (downloadOnly) {
    download = downloadStates(clips);
    editWindowOnly = toolboxOnly = true;  // nothing else
  }
  if (!editWindowOnly && !toolboxOnly) {
    {
      ConvertViewCtrl page;
      convert = pageStates(&page, QStringLiteral("Convert page"), files);
    }
    {
      EditViewCtrl page;
      edit = pageStates(&page, QStringLiteral("Edit page"), files);
    }
    trim = trimStates(makeClip(clips, QStringLiteral("one frame.mp4"), 0.02, 500, 50),
                      makeClip(clips, QStringLiteral("Trim source.mp4"), 8.0, 550),
                      makeClip(clips, QStringLiteral("Sound only.m4a"), 8.0, 330, 0));
  }
  QString subtitle = QDir(clips).filePath(QStringLiteral("cues.srt"));
  {
    QFile f(subtitle);
    if (f.open(QIODevice::WriteOnly))
      f.write("1\n00:00:00,000 --> 00:00:08,000\nA subtitle over the picture\n");
    else
      subtitle.clear();
  }
  std::vector<Shot> editWindow, toolbox, editor;
  if (!toolboxOnly && !editWindowOnly && !dvdCopyOnly) download = downloadStates(clips);
  if (!toolboxOnly && !downloadOnly)
    editWindow = editStates(makeClip(clips, QStringLiteral("Trim source.mp4"), 8.0, 550), subtitle);
  if (!editWindowOnly && !downloadOnly && !exportOnly) {
    toolbox = toolboxStates();
    editor = editorStates(clips, makeClip(clips, QStringLiteral("Trim source.mp4"), 8.0, 550));
    dvdCopy = dvdCopyStates(clips);
  }
  std::vector<std::vector<Shot>> columns;
  for (const std::vector<Shot>* column : {&convert, &edit, &trim, &download, &editWindow, &toolbox,
                                          &editor, &dvdCopy, &exportWindow, &helper})
    if (!column->empty()) columns.push_back(*column);
  const QImage sheet = renderSheet(columns);
  if (!sheet.save(output)) {
    std::fprintf(stderr, "page-sheet: cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("page-sheet: wrote %s (%d x %d)\n", qPrintable(output), sheet.width(),
              sheet.height());
  return 0;
}
