/*
 * Makes a DVD-Video folder from a list of titles and optional menu pages, in two stages. In the
 * first, setupFolderWithMediaItems() resets the run and prepareDVDVideos() queues the conversions;
 * their end reports start menu threads, whose rendered movies come back to the same queue as
 * further tasks. Once the queue holds the expected number of tasks and all are finished, the
 * delegate is told. In the second, createDVDTSFold() hands the resulting files to the Ferrowind
 * builder, which reports through notifications. The stages are tied together by file names in the
 * work folder (slide0.mpg, menu0.mpg, blank.mpg) and by the position of a task in the queue. State
 * shared with the menu and renderer threads is guarded by mutex_.
 */
#include "MediaDVDCreater.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "DVDFunctions.h"
#include "DVDSourceFiles.h"
#include "FerrowindLibrary.h"
#include "IM_Logger.h"
#include "Loomreel.h"
#include "MainThread.h"
#include "MediaDVDCommon.h"
#include "NotificationCenter.h"
#include "OVMediaFileInfo.h"
#include "UserDefaults.h"
#include "Vododeveda.h"
#include "VuvavadorFunctions.h"

// How the engine works with its threads:
// - The conversion queue reports on the main thread; the engine's queue
//   decisions (task ended, all ended) are made there.
// - Menu movies are composed on threads of the engine, one page at a time:
//   a page is composed once its last preview movie has ended. The thread
//   waits (without a time limit, but never for a renderer that does not
//   exist) for the renderer's end, then hands the movie to the queue on the
//   main thread.
// - Everything sent to the delegate goes through the main thread, queued on
//   mainContext_, so nothing queued outlives the engine.
// - The destructor cancels the queue and the renderer and joins every
//   thread the engine started before anything is freed.

namespace {

// "1 title", "2 titles": the count with its word.
QString countOf(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

// The weights of the progress figure. Titles count with their trimmed length, so these units are
// on that scale and only the proportions between them matter.
constexpr double kPreviewUnits = MediaDVDCreater::kPreviewLength * 0.2;  // 3 units per preview
constexpr double kMenuConvertUnits = 15.0;                               // a menu task
constexpr double kMenuComposeUnits = 75.0;                               // composing a page
// Has to stay the sum of the two weights above: totalLength() counts a page with this figure,
// while the percent calculation adds composing and converting separately. Changing one of them
// alone makes the two sides drift apart.
constexpr double kMenuUnitsPerPage = 6 * 15.0;                           // both: 90
// 9.8 Mbit/s, the highest video rate DVD-Video allows. setupEncodeParam() holds both the average
// and the maximum rate to it.
constexpr int kMaxBitrate = 9800000;
constexpr int kPageWidth = 720;

uint32_t fourCC(const char* text) { return StringToFourCC(QString::fromLatin1(text)); }

// A missing key reads as 0, the same as a stored 0: options without "tvType" give the 480 line
// standard, and options without "ratioType" the style of ratio 0.
int optionInt(const QVariantMap& options, const char* key) {
  return options.value(QLatin1String(key)).toInt();
}

// Page coordinates (origin lower left) to a painter's (origin top left).
QRectF toCanvas(const QRectF& r, int height) {
  // With a height of 480, a rectangle at y 30 that is 100 high has its top at 480 - 30 - 100 = 350
  // on the canvas.
  return QRectF(r.x(), height - r.y() - r.height(), r.width(), r.height());
}

QString nativePath(const QString& path) { return QDir::toNativeSeparators(path); }

// "What failed: why. What to do." from the three parts (why may be empty or
// a sentence of its own).
QString failureText(const QString& what, QString why, const QString& advice) {
  // Closing full stops are taken off because the sentence gets its own: "disk full." becomes ":
  // disk full. " followed by the advice. An empty reason leaves out the colon too.
  why = why.trimmed();
  while (why.endsWith(QLatin1Char('.'))) why.chop(1);
  return what + (why.isEmpty() ? QString() : QStringLiteral(": ") + why) + QStringLiteral(". ") +
         advice;
}

}  // namespace

// ---- construction ---------------------------------------------------------------

MediaDVDCreater::MediaDVDCreater()
    : paramEncode_(std::make_unique<tagEncodeParamEx>(defaultEncodeParam())),
      ferrowindCandidates_(FerrowindLibrary::defaultCandidates()) {
  // One conversion at a time: idxCurEncoding_ and convertPercent_ describe a single running task,
  // and the progress figure is built on that.
  mgrConvert_ = Vododeveda::createConvertTaskManager(this);
  mgrConvert_->setMaxNumOfConvTasks(1);
  // Moved to the application's thread so that calls queued on it run there even if the engine was
  // made on another thread. Without an application object it stays on the thread that made it.
  mainContext_ = new QObject;
  if (QCoreApplication* app = QCoreApplication::instance())
    mainContext_->moveToThread(app->thread());
}

MediaDVDCreater::~MediaDVDCreater() {
  delegate_ = nullptr;
  {
    // Set under the lock so that a menu thread either sees the flags before it publishes its
    // renderer in renderMenuMovie(), or has published it already and cancelRenderer() finds it. No
    // new menu thread starts from here on.
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    isCancelCreateMenu_ = true;
  }
  // The delegate goes before the cancel, so that the task ends which the cancel brings do not come
  // back into an object that is being taken down.
  mgrConvert_->setDelegate(nullptr);
  mgrConvert_->syncCancel();
  cancelRenderer();
  // A menu thread waits for its renderer's end, which the cancel brings.
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    // Swapped out and joined without the lock: the menu threads take mutex_ on their way out, so
    // joining them while holding it would never return.
    threads.swap(threads_);
  }
  for (std::thread& t : threads)
    if (t.joinable()) t.join();
  std::shared_ptr<Loomreel> renderer;
  {
    std::lock_guard lock(mutex_);
    renderer.swap(dvdmenucreator_);
  }
  renderer.reset();  // cancels and waits for its thread
  // Drops the calls still queued on it, whose functions hold this engine's pointer. It has to come
  // after the joins, because a menu thread may queue a call up to its last moment.
  delete mainContext_;
  if (ferrowind_ && ferrowind_->isLoaded()) {
    if (builderHelp_) ferrowind_->releaseBuildHelp(builderHelp_);  // stops a running build
    if (dfMenuPage_) ferrowind_->releaseMenuPage(dfMenuPage_);
  }
  builderHelp_ = nullptr;
  dfMenuPage_ = nullptr;
  mgrConvert_->clear();
}

// ---- records ---------------------------------------------------------------------

tagEncodeParamEx MediaDVDCreater::defaultEncodeParam() {
  // The starting point of every engine: MPEG-2 at the 480 line standard with MP2 sound at 48 kHz.
  // setupEncodeParam() later replaces only size, frame rate, norm, bit rates and resize style; the
  // other values given here hold for all titles and menus. Fields not named stay zero.
  tagEncodeParamEx p{};
  p.dwFourCC = fourCC("mpg2");
  p.video.dwFourCC = fourCC("MP2V");
  p.video.nWidth = 720;
  p.video.nHeight = 480;
  // The exact NTSC rate, about 29.97 frames a second, written as a fraction so that no rounding
  // creeps in.
  p.video.dFrameRate = 30000.0 / 1001.0;
  p.video.dwNorm = 2;
  p.video.dwFormat = 8;
  p.video.dwAspect = 1;
  p.video.nBitrate = 5000000;
  p.video.bIsVBR = 0;
  p.video.nMaxBitrate = 6000000;
  p.video.nBitsDepth = 12;
  p.video.dwCompression = fourCC("YV12");
  p.video.nInterpolation = 2;
  p.video.nResizeStyle = 0;
  p.audio.dwFourCC = fourCC("MP2A");
  p.audio.nSampleRate = 48000;
  p.audio.nChannels = 2;
  p.audio.nBitsPerSample = 16;
  p.audio.nBitrate = 320000;
  p.bVideoDisable = 0;
  p.bAudioDisable = 0;
  return p;
}

// Changes only what the options decide. A "tvType" or "ratioType" other than 0 and 1 leaves its
// fields as they are, and since the engine keeps one record for its whole life, these are then the
// values of the run before.
void MediaDVDCreater::setupEncodeParam(tagEncodeParamEx* param, const QVariantMap& options) {
  const int tvType = optionInt(options, "tvType");
  // Height, frame rate and norm belong together: canvasHeight() goes by nHeight, but
  // createDVDTSFold() derives the standard and the button positions from dwNorm. If they
  // disagreed, buttons would be placed for another picture height than the one drawn.
  if (tvType == 1) {
    param->video.nWidth = 720;
    param->video.nHeight = 576;
    param->video.dFrameRate = 25.0;
    param->video.dwNorm = 1;
  } else if (tvType == 0) {
    param->video.nWidth = 720;
    param->video.nHeight = 480;
    param->video.dFrameRate = 30000.0 / 1001.0;
    param->video.dwNorm = 2;
  }
  // A quality outside 0..2 is a bit rate of its own.
  const qint64 quality = options.value(QStringLiteral("qualityType")).toLongLong();
  // The maximum is 1.2 times the rate, rounded, and both are then clamped. Quality 2 gives 8000000
  // and 9600000; a rate of its own of 9000000 gives 9000000 and, from 10800000, 9800000. A
  // negative quality ends up as 0, a missing one counts as quality 0.
  qint64 bitrate = quality;
  if (quality == 2)
    bitrate = 8000000;
  else if (quality == 1)
    bitrate = 6000000;
  else if (quality == 0)
    bitrate = 4000000;
  param->video.nBitrate = static_cast<int32_t>(std::clamp<qint64>(bitrate, 0, kMaxBitrate));
  const qint64 maximum = static_cast<qint64>(static_cast<double>(bitrate) * 1.2 + 0.5);
  param->video.nMaxBitrate = static_cast<int32_t>(std::clamp<qint64>(maximum, 0, kMaxBitrate));
  const int ratio = optionInt(options, "ratioType");
  if (ratio == 1)
    param->video.nResizeStyle = 3;
  else if (ratio == 0)
    param->video.nResizeStyle = 2;
}

// The settings of the small clips that composeMenuPage() puts into the frames of a page. They do
// not depend on the options of the run, because the clips are only material for the menu movie;
// that movie is converted with the settings of the disc afterwards.
tagEncodeParamEx MediaDVDCreater::menuFrameEncodeParam() {
  tagEncodeParamEx p{};
  p.dwFourCC = fourCC("MOV ");
  p.video.dwFourCC = fourCC("H264");
  p.video.nWidth = 140;
  p.video.nHeight = 80;
  p.video.dFrameRate = 24.0;
  p.video.nBitrate = 1500000;
  p.video.bIsVBR = 0;
  p.video.nMaxBitrate = 6000000;
  p.video.nBitsDepth = 12;
  p.video.dwCompression = fourCC("YV12");
  p.video.nInterpolation = 0;
  p.video.nResizeStyle = 1;
  p.audio.dwFourCC = fourCC("AAC ");
  p.audio.nSampleRate = 22050;
  p.audio.nChannels = 2;
  p.audio.nBitsPerSample = 16;
  p.audio.nBitrate = 320000;
  p.bVideoDisable = 0;
  p.bAudioDisable = 1;  // previews are silent
  return p;
}

// Takes the title's sections in order until they add up to the preview length, and cuts the last
// one to fit. With a length of 15, sections of 10 and 20 become 10 and 5; a title with a single
// section of 4 keeps it as it is.
QList<TrimSectionPtr> MediaDVDCreater::previewTrimSections(
    const QList<TrimSectionPtr>& titleSections) {
  QList<TrimSectionPtr> sections;
  if (titleSections.isEmpty()) {
    // A title without sections is previewed from its beginning.
    sections << TrimSection::trimSectionStart(0, kPreviewLength);
    return sections;
  }
  double total = 0;
  for (const TrimSectionPtr& s : titleSections) {
    if (!s) continue;
    // Works on copies, since shortening the title's own sections would shorten the title on the
    // disc.
    TrimSectionPtr copy = s->copy();
    sections << copy;
    const double before = total;
    total += copy->length();
    // A sum within 0.1 of the preview length counts as full, which avoids a last section too short
    // to show. A first section without length leaves the sum at 0 and also ends the loop; it is
    // given the whole preview length.
    if (total <= 0 || total > kPreviewLength - 0.1) {
      // What is left for this section. Earlier rounds ended with a sum of at most the preview
      // length less 0.1, so this is at least 0.1.
      const double last = kPreviewLength - before;
      if (last > 0 && last <= kPreviewLength) copy->setLength(last);
      IM_Logger::share().info("lastTrimLength is %f", copy->length());
      break;
    }
  }
  return sections;
}

tagEncodeParamEx MediaDVDCreater::encodeParam() const { return *paramEncode_; }

// ---- set-up ----------------------------------------------------------------------

void MediaDVDCreater::setDeleate(MediaDVDCreaterDelegate* delegate) { delegate_ = delegate; }

MediaDVDCreaterDelegate* MediaDVDCreater::delegate() const { return delegate_; }

void MediaDVDCreater::setDvdTempPath(const QString& path) { dvdTempPath_ = path; }

QString MediaDVDCreater::dvdTempPath() const { return dvdTempPath_; }

// To be set before setupFolderWithMediaItems(), which derives the menu type and the list of ready
// pages from it. createDVDTSFold() reads the pages again, so they have to stay the same until the
// folder is made.
void MediaDVDCreater::setMenuPages(const MenuPageList& pages) { menuPages_ = pages; }

MenuPageList MediaDVDCreater::menuPages() const { return menuPages_; }

// Has an effect only before the first createDVDTSFold(): the library object is made there once and
// then kept.
void MediaDVDCreater::setFerrowindCandidates(const QStringList& candidates) {
  ferrowindCandidates_ = candidates;
}

// Clears what an earlier run left, so one engine can make several discs. Must come before
// prepareDVDVideos(). It blocks the caller until the menu threads of the earlier run have ended.
void MediaDVDCreater::setupFolderWithMediaItems(const IM_MediaItemList& items,
                                                const QVariantMap& options) {
  // A menu thread of an earlier run is ended first.
  {
    std::lock_guard lock(mutex_);
    isCancelCreateMenu_ = true;
  }
  cancelRenderer();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads)
    if (t.joinable()) t.join();

  // No menu thread is left at this point. That is what allows the titles, options and encoding
  // settings to be replaced without the lock, since the menu threads read them without it.
  arrCreatorVideos_ = items;
  dicCreatorOptions_ = options;
  eumRatio_ = optionInt(options, "ratioType");
  eumMenuType_ = menuPages_.isEmpty() ? kMenuTypeBlank : kMenuTypePages;
  convertTaskIsPause_ = false;
  createMenuTaskIsPause_ = false;
  // Taken back only after the joins; while it is set, startMenuThread() ignores every page that
  // gets ready.
  isCancelCreateMenu_ = false;
  runFailed_ = false;
  setupEncodeParam(paramEncode_.get(), options);
  // The queue has to start empty, because the meaning of a task is read from its index, counted
  // from 0 for this run.
  mgrConvert_->clear();
  convertPercent_ = 0;
  createMenuPercent_ = 0;
  idxCurEncoding_ = 0;
  curMenuComposeIdx_ = 0;
  std::lock_guard lock(mutex_);
  lastError_.clear();
  // One flag for each page, set when the page's previews are done. nextPageToCompose_ walks
  // through them in page order.
  pageReady_ = QList<bool>(menuPages_.size(), false);
  nextPageToCompose_ = 0;
  composerRunning_ = false;
}

// With a blank menu, the titles and one menu task; with pages, a preview and a title task for each
// title and one task for each page. Five titles on two pages make 2 + 2 * 5 = 12, with a blank
// menu 6.
int MediaDVDCreater::expectedTaskCount() const {
  const int n = static_cast<int>(arrCreatorVideos_.size());
  if (eumMenuType_ == kMenuTypeBlank) return n + 1;
  return static_cast<int>(menuPages_.size()) + 2 * n;
}

// ---- queueing --------------------------------------------------------------------

QString MediaDVDCreater::workFile(const QString& name) const {
  return dvdTempPath_ + QLatin1Char('/') + name;
}

// Serves the failure texts, so an index or item that does not exist gives a counted name ("title
// 3" for index 2) instead of a failure of its own.
QString MediaDVDCreater::titleName(int index) const {
  if (index < 0 || index >= arrCreatorVideos_.size() || !arrCreatorVideos_[index])
    return QStringLiteral("title %1").arg(index + 1);
  const IM_MediaItemPtr& item = arrCreatorVideos_[index];
  const QString name = QFileInfo(item->mediaPath()).fileName();
  return name.isEmpty() ? item->displayName() : name;
}

int MediaDVDCreater::canvasHeight() const { return paramEncode_->video.nHeight == 576 ? 576 : 480; }

// Also the index of the first title on the page: with pages of 4 and 3 frames it gives 0 for page
// 0 and 4 for page 1. A page number equal to the page count gives the sum of all frames.
int MediaDVDCreater::frameCountBefore(int page) const {
  int n = 0;
  for (int p = 0; p < page && p < menuPages_.size(); ++p)
    n += static_cast<int>(menuPages_[p]->frames().size());
  return n;
}

int MediaDVDCreater::totalFrameCount() const {
  return frameCountBefore(static_cast<int>(menuPages_.size()));
}

// Checks the run, then queues it in an order the end reports and the progress figure depend on:
// previews, then titles, then the menu tasks appended later. With three titles and menu pages,
// indexes 0 to 2 are previews, 3 to 5 titles, and the menus start at 6. Nothing is converted
// before all titles are queued.
void MediaDVDCreater::prepareDVDVideos() {
  const int n = static_cast<int>(arrCreatorVideos_.size());
  if (n == 0) {
    failRun(QStringLiteral("There is no title to put on the DVD. Add at least one video."));
    return;
  }
  if (dvdTempPath_.isEmpty() || !QFileInfo(dvdTempPath_).isDir()) {
    failRun(QStringLiteral("The work folder \"%1\" of the DVD is missing. Start the DVD again.")
                .arg(nativePath(dvdTempPath_)));
    return;
  }
  // Frame k of the menu shows title k: the counts must agree.
  if (eumMenuType_ == kMenuTypePages && totalFrameCount() != n) {
    failRun(QStringLiteral("The menu pages show %1 for %2. Give each title exactly one frame "
                           "on the menu pages and start again.")
                .arg(countOf(totalFrameCount(), "title frame", "title frames"),
                     countOf(n, "title", "titles")));
    return;
  }
  // A title of a DVD is read through the DVD's files (its path is
  // "<DVD>:<title>"): a DVD whose files may not be read (a link out of its
  // folder, a pipe under a DVD file's name) ends the run before anything
  // is encoded. The title's reader checks them again as it opens them.
  for (int i = 0; i < n; ++i) {
    const IM_MediaItemPtr& item = arrCreatorVideos_[i];
    // An empty item is passed over here and reported by the loop that queues the titles.
    if (!item || !item->isDVDTitle()) continue;
    QString dvd;
    int title = 0;
    // A path that does not split into a DVD and a title number is taken as the DVD itself.
    if (!SplitDVDTitlePath(item->mediaPath(), &dvd, &title)) dvd = item->mediaPath();
    QString why;
    DVDSourceFiles::Failure failure = DVDSourceFiles::Failure::None;
    // Only these two kinds of failure end the run here. Another one is left to the conversion,
    // whose failed task is reported in mediaConvertMgrEndTask().
    if (!DVDSourceFiles::open(dvd, &why, &failure) &&
        (failure == DVDSourceFiles::Failure::Refused ||
         failure == DVDSourceFiles::Failure::Unreadable)) {
      failRun(QStringLiteral("The title \"%1\" is not put on the DVD. %2")
                  .arg(item->displayName(), why));
      return;
    }
  }
  // Previews go first so that the menu threads can compose pages while the queue is still busy
  // with the titles.
  if (eumMenuType_ != kMenuTypeBlank) prepareMenuFrameVideoToConvertTasks();
  paramEncode_->bAudioDisable = 0;
  for (int i = 0; i < n; ++i) {
    const IM_MediaItemPtr& item = arrCreatorVideos_[i];
    if (!item) {
      failRun(
          QStringLiteral("Title %1 of the DVD is empty. Remove it and start again.").arg(i + 1));
      return;
    }
    item->setEncodeParam(paramEncode_.get());
    // The number in the file name is the title's index; createDVDTSFold() builds the same name to
    // find the title again.
    const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(
        item, workFile(QStringLiteral("slide%1.mpg").arg(i)), nullptr);
    mgrConvert_->addTask(task);
  }
  idxCurEncoding_ = 0;
  mgrConvert_->start();
}

// k counts the frames across all pages and so is the title's index, while p is the page. With 4
// frames on page 0, the first clip of page 1 is menu1_4.mov; composeMenuPage() rebuilds these
// names from frameCountBefore().
void MediaDVDCreater::prepareMenuFrameVideoToConvertTasks() {
  const tagEncodeParamEx frameParam = menuFrameEncodeParam();
  int k = 0;
  for (int p = 0; p < menuPages_.size(); ++p) {
    const int frames = static_cast<int>(menuPages_[p]->frames().size());
    for (int f = 0; f < frames; ++f, ++k) {
      // Leaves quietly at an empty title: the title loop in prepareDVDVideos() meets it next and
      // fails the run before the queue is started.
      if (k >= arrCreatorVideos_.size() || !arrCreatorVideos_[k]) return;
      const IM_MediaItemPtr& title = arrCreatorVideos_[k];
      const QString output = workFile(QStringLiteral("menu%1_%2.mov").arg(p).arg(k));
      // The preview gets an item of its own, because its sections and encoding settings differ
      // from those of the title, which is queued as well.
      IM_MediaItemPtr item =
          IM_MediaItem::initWithMediaInfo(title->mediaInfo(), title->mediaType());
      item->setMediaPath(title->mediaPath());
      item->setIsDVDTitle(title->isDVDTitle());
      item->setIsDVDChapter(title->isDVDChapter());
      item->setBegin(title->begin());
      for (const TrimSectionPtr& s : previewTrimSections(title->trimSections()))
        item->addTrimSection(s);
      const tagRECT* crop = &item->mediaInfo()->rcCrop;
      IM_Logger::share().info("2.top:%ld left:%ld right:%ld bottom:%ld", long(crop->top),
                              long(crop->left), long(crop->right), long(crop->bottom));
      const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr);
      task->mediaItem()->setEncodeParam(&frameParam);
      mgrConvert_->addTask(task);
    }
  }
}

// ---- conversion queue reports (main thread) --------------------------------------

void MediaDVDCreater::mediaConvertMgrStartAllTasks(IM_ConvertTaskManager* manager) {
  (void)manager;
}

void MediaDVDCreater::mediaConvertMgrStartTask(IM_ConvertTaskManager* manager,
                                               IM_ConvertTask* task) {
  idxCurEncoding_ = manager->indexOfTask(task->shared_from_this());
  // Goes back to 0 together with the new index. The 100 of the task before, counted for the new
  // one, would make the progress jump ahead and then fall back.
  convertPercent_ = 0;
  // A task the queue starts while the user has paused is held at once.
  if (convertTaskIsPause_) pauseAllConvertTasks();
}

void MediaDVDCreater::mediaConvertMgrProgressTask(IM_ConvertTaskManager* manager,
                                                  IM_ConvertTask* task) {
  (void)manager;
  convertPercent_ = task->progressPercent();
  if (MediaDVDCreaterDelegate* d = delegate_)
    d->mediaDVDPrepareVideosProgress(
        caculatePercentWithConvertPercentQTExportPercent(convertPercent_, createMenuPercent_));
}

// Decides what follows the end of a task. The last preview of a page, or the last title when there
// are no pages, starts a menu thread; a failure ends the run; the other ends need nothing, as the
// queue goes on by itself.
void MediaDVDCreater::mediaConvertMgrEndTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) {
  const int i = manager->indexOfTask(task->shared_from_this());
  qInfo("convert finished!-----------------index:%d", i);
  const int n = static_cast<int>(arrCreatorVideos_.size());
  const int previews = eumMenuType_ == kMenuTypePages ? n : 0;

  // A failure first: the branches below would otherwise take a failed last
  // preview of a page or a failed last title for a finished one and leave
  // the run waiting for a menu that never comes.
  if (task->state() == kConvertTaskFailed) {
    QString what;
    QString advice =
        QStringLiteral("Check that the file plays, or remove it from the disc, and start again.");
    // The index tells the kind of task. With three titles on menu pages, index 4 is the title with
    // index 4 - 3 = 1, and index 6 is menu page 6 - 3 - 3 + 1 = 1. With a blank menu there are no
    // previews and the menu follows the titles directly.
    if (i < previews) {
      what = QStringLiteral("The menu preview of the title \"%1\" could not be made")
                 .arg(titleName(i));
    } else if (i < previews + n) {
      what = QStringLiteral("The title \"%1\" could not be converted for the DVD")
                 .arg(titleName(i - previews));
    } else {
      what = eumMenuType_ == kMenuTypeBlank
                 ? QStringLiteral("The empty DVD menu could not be converted")
                 : QStringLiteral("The DVD menu of menu page %1 could not be converted")
                       .arg(i - previews - n + 1);
      advice = QStringLiteral("Make room on the disk of the temporary folder and start again.");
    }
    failRun(failureText(what, task->lastErrorString(), advice));
    IM_Logger::share().debug("Convert Fail, cancel dvdmenuCreator");
    return;
  }
  if (task->state() != kConvertTaskFinished) return;  // canceled: nothing follows

  if (eumMenuType_ == kMenuTypePages) {
    // The running sum finds the page whose last preview this was. With pages of 4 and 3 frames,
    // index 3 starts page 0 and index 6 starts page 1; index 2 leaves the loop at page 0, index 4
    // at page 1.
    int sum = 0;
    for (int p = 0; p < menuPages_.size(); ++p) {
      sum += static_cast<int>(menuPages_[p]->frames().size());
      if (i == sum - 1) {
        IM_Logger::share().info("DVDCreator make dvd menu mov %d/%d", p + 1,
                                static_cast<int>(menuPages_.size()));
        startMenuThread(p);
        return;
      }
      if (i < sum - 1) break;
    }
  } else if (i == n - 1) {
    // A blank menu has no previews to wait for, so the end of the last title is its signal.
    startEmptyMenuThread();
  }
}

// May be called several times in a run. With five titles on two pages, a queue that runs dry at 11
// tasks returns here, and the end of the twelfth brings the report to the delegate.
void MediaDVDCreater::mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) {
  // The menu tasks are appended while the queue runs: the queue can run dry
  // before the last of them exists.
  if (manager->count() != expectedTaskCount()) return;
  if (runFailed_ || isCancelCreateMenu_) return;
  for (const IM_ConvertTaskPtr& t : manager->tasks())
    if (t->state() != kConvertTaskFinished) return;  // a failure was reported already
  qInfo("all Finished____________________________________________++++++++++++++++++");
  // Emptied before the report, so that a further end report no longer matches the expected count
  // and success is told once.
  manager->clear();
  if (MediaDVDCreaterDelegate* d = delegate_) d->mediaDVDPrepareVideoDidFinished();
}

// ---- progress --------------------------------------------------------------------

double MediaDVDCreater::totalLength() const {
  const int n = static_cast<int>(arrCreatorVideos_.size());
  double total = n * kPreviewUnits;
  for (const IM_MediaItemPtr& item : arrCreatorVideos_)
    if (item) total += item->trimLength();
  if (eumMenuType_ == kMenuTypeBlank)
    total += kMenuUnitsPerPage;
  else
    total += kMenuUnitsPerPage * menuPages_.size();
  return total;
}

// Adds up the finished work in units and divides by totalLength(). Two titles of length 60 and 40
// on one page make 2 * 3 + 100 + 90 = 196. With the page composed and the second title half
// converted, 6 + 60 + 20 + 75 = 161 units are done, which gives 82.
int MediaDVDCreater::caculatePercentWithConvertPercentQTExportPercent(int convertPercent,
                                                                      int menuPercent) const {
  const int n = static_cast<int>(arrCreatorVideos_.size());
  const int f = menuPages_.isEmpty() ? 0 : n;
  const int i = idxCurEncoding_;
  auto trim = [this](int index) {
    const IM_MediaItemPtr& item = arrCreatorVideos_[index];
    // An empty title counts 0, as it does in totalLength().
    return item ? item->trimLength() : 0.0;
  };
  double done = std::min(i, f) * kPreviewUnits;
  if (i < f) {
    done += convertPercent * kPreviewUnits / 100.0;
  } else if (i >= f + n) {
    for (int t = 0; t < n; ++t) done += trim(t);
    done += (i - f - n) * kMenuConvertUnits + convertPercent * kMenuConvertUnits / 100.0;
  } else {
    for (int t = 0; t < i - f; ++t) done += trim(t);
    done += trim(i - f) * convertPercent / 100.0;
  }
  // Composing runs beside the queue, so its share is added whichever task is being converted.
  done += curMenuComposeIdx_ * kMenuComposeUnits + menuPercent * kMenuComposeUnits / 100.0;
  const double total = totalLength();
  return total > 0 ? static_cast<int>(done * 100.0 / total) : 0;
}

// Uses the last known percent of the conversion, so progress of the renderer does not push back
// what the queue has reached.
void MediaDVDCreater::updateCreateMenuProgress() {
  if (MediaDVDCreaterDelegate* d = delegate_)
    d->mediaDVDPrepareVideosProgress(
        caculatePercentWithConvertPercentQTExportPercent(convertPercent_, createMenuPercent_));
}

QString MediaDVDCreater::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// ---- pause, resume, stop ---------------------------------------------------------

void MediaDVDCreater::pauseAllConvertTasks() {
  // The running task, also one that is still preparing or has not reported
  // progress yet: it would otherwise go on while the user waits.
  for (const IM_ConvertTaskPtr& t : mgrConvert_->tasks())
    if (t->state() == kConvertTaskConverting || t->state() == kConvertTaskPreparing) t->pause();
}

void MediaDVDCreater::resumeAllConvertTasks() {
  for (const IM_ConvertTaskPtr& t : mgrConvert_->tasks())
    if (t->isPaused()) t->resume();
}

// The flags are set before anything is paused. They catch what starts afterwards: a new task is
// held in mediaConvertMgrStartTask(), a new renderer at its first frame in
// didCompositeMovieDuraiton().
void MediaDVDCreater::pauseEncoding() {
  convertTaskIsPause_ = true;
  createMenuTaskIsPause_ = true;
  pauseAllConvertTasks();
  std::shared_ptr<Loomreel> renderer;
  {
    std::lock_guard lock(mutex_);
    // The copied reference keeps the renderer alive if it ends meanwhile. The call is made after
    // the lock is released, since the renderer's end report needs mutex_.
    renderer = dvdmenucreator_;
  }
  if (renderer) renderer->pause();
}

void MediaDVDCreater::resumeEncoding() {
  // Cleared before the renderer goes on; otherwise its next composed frame would pause it again.
  convertTaskIsPause_ = false;
  createMenuTaskIsPause_ = false;
  resumeAllConvertTasks();
  std::shared_ptr<Loomreel> renderer;
  {
    std::lock_guard lock(mutex_);
    renderer = dvdmenucreator_;
  }
  if (renderer) renderer->resume();
}

// The cancel flag comes first, so that no menu thread starts while the queue is being stopped. It
// stays set until setupFolderWithMediaItems() prepares another run. The menu threads are not
// joined here but there, or in the destructor.
void MediaDVDCreater::stopEncoding() {
  {
    std::lock_guard lock(mutex_);
    isCancelCreateMenu_ = true;
  }
  mgrConvert_->syncCancel();
  convertTaskIsPause_ = false;
  cancelRenderer();
  createMenuTaskIsPause_ = false;
}

void MediaDVDCreater::cancelRenderer() {
  std::shared_ptr<Loomreel> renderer;
  {
    std::lock_guard lock(mutex_);
    renderer = dvdmenucreator_;
  }
  // Outside the lock: the renderer's end report takes it.
  if (renderer) renderer->cancel();
}

// ---- failures --------------------------------------------------------------------

void MediaDVDCreater::postToMain(std::function<void()> fn) {
  // Queued even when called on the main thread, so the function runs later and not inside the
  // caller.
  QMetaObject::invokeMethod(mainContext_, std::move(fn), Qt::QueuedConnection);
}

// May be called from the main thread and from menu threads. It takes mutex_, so the caller must
// not hold it.
void MediaDVDCreater::failRun(const QString& error) {
  IM_Logger::share().error(error);
  {
    std::lock_guard lock(mutex_);
    if (lastError_.isEmpty()) lastError_ = error;
    isCancelCreateMenu_ = true;
  }
  cancelRenderer();
  // The delegate hears of a run's failure once; what failed first is the
  // error it reads.
  if (runFailed_.exchange(true)) return;
  // On the main thread the delegate is called from inside this function and may act on the engine
  // at once. Callers therefore do no more work on the run after it.
  if (platform::MainThread::isMainThread()) {
    if (MediaDVDCreaterDelegate* d = delegate_) d->mediaDVDEncodeVideoDidFailed();
  } else {
    postToMain([this] {
      if (MediaDVDCreaterDelegate* d = delegate_) d->mediaDVDEncodeVideoDidFailed();
    });
  }
}

// ---- menu threads ----------------------------------------------------------------

void MediaDVDCreater::startThread(void (MediaDVDCreater::*run)()) {
  // Caller holds mutex_.
  threads_.emplace_back([this, run] { (this->*run)(); });
}

// Marks the page as ready and starts a worker if none is running. The mark is made under the same
// lock under which menuWorker() decides to leave, so a page that gets ready at that moment is
// taken either by the old worker or by a new one.
void MediaDVDCreater::startMenuThread(int pageNumber) {
  std::lock_guard lock(mutex_);
  if (shuttingDown_ || isCancelCreateMenu_) return;
  if (pageNumber < 0 || pageNumber >= pageReady_.size()) return;
  pageReady_[pageNumber] = true;
  // One composition at a time: a running thread goes on with this page when
  // it gets there.
  if (composerRunning_) return;
  composerRunning_ = true;
  startThread(&MediaDVDCreater::menuWorker);
}

void MediaDVDCreater::startEmptyMenuThread() {
  std::lock_guard lock(mutex_);
  if (shuttingDown_ || isCancelCreateMenu_ || composerRunning_) return;
  composerRunning_ = true;
  startThread(&MediaDVDCreater::emptyMenuWorker);
}

// Composes the ready pages in page order and ends at the first one that is not ready;
// startMenuThread() starts a new worker when that page's turn has come.
void MediaDVDCreater::menuWorker() {
  std::unique_lock lock(mutex_);
  while (!shuttingDown_ && !isCancelCreateMenu_) {
    const int p = nextPageToCompose_;
    if (p >= pageReady_.size() || !pageReady_[p]) break;  // the page's previews are not all done
    // Composing takes mutex_ itself further down and waits for the renderer, whose end report
    // needs it too.
    lock.unlock();
    const bool ok = composeMenuPage(p);
    lock.lock();
    if (!ok) break;
    nextPageToCompose_ = p + 1;
    if (nextPageToCompose_ >= pageReady_.size())
      curMenuComposeIdx_ = static_cast<int>(pageReady_.size()) - 1;
  }
  composerRunning_ = false;
}

// Runs on a menu thread: draws the still picture of the page, collects the moving parts, renders
// the movie and hands it to the queue. When it answers false, the failure has been reported
// already or the run was stopped, so the caller just ends.
bool MediaDVDCreater::composeMenuPage(int page) {
  const QString step = QStringLiteral("menu page %1").arg(page + 1);
  curMenuComposeIdx_ = page;
  createMenuPercent_ = 0;
  if (!drawBackImgWithPageNum(page)) return false;
  const MenuPagePtr& menuPage = menuPages_[page];
  MenuElements elements;
  int k = frameCountBefore(page);
  for (const QVariantMap& frame : menuPage->frames()) {
    const QString movie = workFile(QStringLiteral("menu%1_%2.mov").arg(page).arg(k));
    if (!QFileInfo(movie).isFile()) {
      failRun(QStringLiteral("The menu preview of the title \"%1\" for %2 is missing. Start the "
                             "DVD again.")
                  .arg(titleName(k), step));
      return false;
    }
    // The video rectangle is stored in page coordinates.
    elements.videos.emplace_back(movie, frame.value(kMenuFrameVideoRectKey).toRectF());
    const QString framePicture = frame.value(kMenuFrameImageFileKey).toString();
    if (!framePicture.isEmpty()) {
      // Tried here so that the message can name the picture and the page. A frame without a
      // picture is allowed and shows just its clip.
      if (QImageReader(framePicture).canRead())
        elements.images.emplace_back(framePicture, frame.value(kMenuFrameRectKey).toRectF());
      else {
        failRun(QStringLiteral("The frame picture \"%1\" of %2 cannot be read. Choose another "
                               "menu template or picture.")
                    .arg(nativePath(framePicture), step));
        return false;
      }
    }
    ++k;
  }
  const QString movie = dvdTempPath_ + QStringLiteral("/menu%1.mov").arg(page);
  IM_Logger::share().info("DVDCreator Menu Compose start menu%d.mov", page);
  if (!renderMenuMovie(workFile(QStringLiteral("imgBack%1.bmp").arg(page)),
                       menuPage->bkgMusicPath(), elements, movie, step))
    return false;
  // True means that the conversion has been handed over, not that it is done; its end arrives in
  // mediaConvertMgrEndTask().
  return queueMenuMovie(movie, workFile(QStringLiteral("menu%1.mpg").arg(page)), step);
}

// Takes the same way as a page, with a black picture, no music and no elements. composerRunning_
// is cleared at the end on each path, after a failure as well.
void MediaDVDCreater::emptyMenuWorker() {
  const QString step = QStringLiteral("the empty DVD menu");
  curMenuComposeIdx_ = 0;
  createMenuPercent_ = 0;
  bool ok = true;
  const QString picture = workFile(QStringLiteral("blank.bmp"));
  QImage black(paramEncode_->video.nWidth, paramEncode_->video.nHeight, QImage::Format_RGB32);
  black.fill(Qt::black);
  if (black.isNull() || !black.save(picture, "BMP")) {
    failRun(QStringLiteral("The picture of %1 could not be written to \"%2\". Make room on the "
                           "disk of the temporary folder and start again.")
                .arg(step, nativePath(picture)));
    ok = false;
  }
  const QString movie = dvdTempPath_ + QStringLiteral("/blank.mov");
  if (ok) ok = renderMenuMovie(picture, QString(), {}, movie, step);
  if (ok) queueMenuMovie(movie, workFile(QStringLiteral("blank.mpg")), step);
  std::lock_guard lock(mutex_);
  composerRunning_ = false;
}

// Runs one renderer to its end and blocks the calling menu thread meanwhile. While it runs,
// dvdmenucreator_ is the reference through which the main thread can pause or cancel it.
bool MediaDVDCreater::renderMenuMovie(const QString& background, const QString& music,
                                      const MenuElements& elements, const QString& output,
                                      const QString& step) {
  std::shared_ptr<Loomreel> renderer = Loomreel::initWithBackGroundImage(background, kMenuLength);
  if (!renderer) {
    failRun(QStringLiteral("The menu movie of %1 cannot be made: its picture \"%2\" cannot be "
                           "read. Make room on the disk of the temporary folder and start again.")
                .arg(step, nativePath(background)));
    return false;
  }
  renderer->setBackgroundAudio(music, QVariantMap());
  // The music goes in with the same ffmpeg the conversions of the titles use.
  renderer->setFFmpegProgram(Vododeveda::ffmpegProgram());
  for (const auto& [path, rect] : elements.videos)
    renderer->addVideoElement(path, rectExchangeWithSrcRect(rect, QSizeF(), QSizeF()), 1.0f, 0.0);
  for (const auto& [path, rect] : elements.images) renderer->addImageElement(path, rect, 1.0f, 0.0);
  renderer->setFramerate(kMenuFrameRate);
  renderer->setOutputPath(output);
  renderer->setDelegate(this);
  {
    std::lock_guard lock(mutex_);
    // Checked under the same lock that publishes the renderer: a stop is either seen here, or
    // comes later and finds the renderer to cancel.
    if (shuttingDown_ || isCancelCreateMenu_) return false;
    dvdmenucreator_ = renderer;
    activeRenderer_ = renderer.get();
    // The results of the page before are cleared ahead of the start. With the flag still set, the
    // wait below would return at once and take the old result for the new one.
    isCreateMpgFinish_ = false;
    renderSucceeded_ = false;
    renderError_.clear();
  }
  try {
    renderer->start();
  } catch (const std::exception& e) {
    {
      std::lock_guard lock(mutex_);
      // After a failed start this thread does not wait, so the references that the end report
      // would drop are dropped here.
      dvdmenucreator_.reset();
      activeRenderer_ = nullptr;
      isCreateMpgFinish_ = true;
    }
    failRun(QStringLiteral("The menu movie of %1 cannot be made (%2). Start the DVD again.")
                .arg(step, QString::fromUtf8(e.what())));
    return false;
  }
  // start() clears the renderer's flags: a stop that came meanwhile is
  // passed on again (a pause is, at the first composed frame).
  if (isCancelCreateMenu_ || shuttingDown_) renderer->cancel();
  renderer.reset();  // the engine's reference goes at the renderer's end
  std::unique_lock lock(mutex_);
  // The condition also covers an end that came before the wait began, and wake-ups without a
  // cause.
  rendererDone_.wait(lock, [this] { return isCreateMpgFinish_; });
  // A stop is not a failure: it answers false without an error text.
  if (isCancelCreateMenu_ || shuttingDown_) return false;
  // Copied while the lock is held, which is then released because failRun() takes it.
  const bool succeeded = renderSucceeded_;
  const QString why = renderError_;
  lock.unlock();
  if (!succeeded) {
    failRun(failureText(QStringLiteral("The menu movie of %1 could not be made").arg(step), why,
                        QStringLiteral("Make room on the disk of the temporary folder and start "
                                       "again.")));
    return false;
  }
  return true;
}

// Opens the finished movie again to make a media item from it, and queues its conversion with the
// settings of the titles. Runs on the menu thread up to the posted part.
bool MediaDVDCreater::queueMenuMovie(const QString& movie, const QString& output,
                                     const QString& step) {
  IM_MediaItemPtr item;
  const OVMediaFileInfoPtr reader = OVMediaFileInfo::initWithMediaFilePath(movie);
  if (reader && reader->isValid()) {
    for (int c = 0; c < reader->childFileCount(); ++c) {
      const OVMediaFileInfoPtr child = reader->mediafileInfoAtchildFileIndex(c);
      if (!child || child->programInfos().count() == 0) continue;
      // The loop goes on after a hit, so the last child file with a program provides the item.
      item =
          IM_MediaItem::initMediaItemWithProgramInfo(child->programInfos().itemAtIndex(0), child);
    }
  }
  if (!item || !item->hasVideo()) {
    failRun(QStringLiteral("The menu movie of %1 (\"%2\") cannot be read. Make room on the disk "
                           "of the temporary folder and start again.")
                .arg(step, nativePath(movie)));
    return false;
  }
  item->setEncodeParam(paramEncode_.get());
  // The menu picture is the frame as it is: page rectangles are pixels of
  // the output picture, and the buttons' highlights must meet them. It is
  // shown at the disc's aspect.
  item->encodeParam()->video.nResizeStyle = 1;
  // createDVDTSFold() chooses the aspect of the disc from the same eumRatio_; the two choices have
  // to be changed together.
  item->setImageResizeModel(eumRatio_ == 0 ? 2 : 3);
  // The queue is driven on the main thread.
  postToMain([this, item, output] {
    // Asked again, because the run may have been stopped between posting and running this.
    if (isCancelCreateMenu_ || shuttingDown_) return;
    const IM_ConvertTaskPtr task = Vododeveda::createConvertTask(item, output, nullptr);
    // Pages are composed in order and appended one after the other, so the menu tasks stand in
    // page order behind the titles. The page number in a failure text is computed from that.
    mgrConvert_->addTask(task);
    bool active = false;
    // The queue may have run dry while the menu was being composed and then needs a new start. If
    // a task is still active, the queue gets to the appended one by itself.
    for (const IM_ConvertTaskPtr& t : mgrConvert_->tasks()) active = active || t->isActive();
    if (!active) mgrConvert_->start();
  });
  return true;
}

QRectF MediaDVDCreater::rectExchangeWithSrcRect(const QRectF& rect, const QSizeF& srcSize,
                                                const QSizeF& dstSize) {
  (void)srcSize;
  (void)dstSize;
  // The rectangle passes through unchanged and the sizes have no influence, which is why
  // renderMenuMovie() can hand over empty ones.
  return rect;
}

// ---- renderer reports (renderer's thread) -----------------------------------------

void MediaDVDCreater::didCompositeMovieDuraiton(int64_t composed, int64_t duration) {
  // Applies a pause that came when there was no renderer to pause yet. The report comes from the
  // running renderer itself, so the plain pointer is valid during this call.
  if (createMenuTaskIsPause_)
    if (Loomreel* r = activeRenderer_) r->pause();
  // 120 of 360 gives 33; a duration of 0 gives 0 instead of a division by zero.
  createMenuPercent_ = duration > 0 ? static_cast<int>(composed * 100 / duration) : 0;
  if (!isCancelCreateMenu_) postToMain([this] { updateCreateMenuProgress(); });
}

void MediaDVDCreater::exportProgress(double percent) {
  (void)percent;
  // The delegate learns that the menu file is being written, but not how far it is.
  postToMain([this] {
    if (MediaDVDCreaterDelegate* d = delegate_) d->mediaDVDGenerateDVDMenuFile();
  });
}

void MediaDVDCreater::videoCreatorDidFinish(Loomreel* renderer) {
  // Result and text are read first, since dropping the reference below may destroy the renderer.
  const bool succeeded = renderer && renderer->succeeded();
  const QString why = renderer ? renderer->errorText() : QString();
  std::shared_ptr<Loomreel> released;
  {
    std::lock_guard lock(mutex_);
    // Only when it is still this renderer; the destructor may have taken the reference out
    // already.
    if (dvdmenucreator_.get() == renderer) released.swap(dvdmenucreator_);
    activeRenderer_ = nullptr;
  }
  // Released here, on its own thread, unless someone still holds it for a
  // moment (a pause or cancel in flight): then that one frees it.
  released.reset();
  // The end is signalled last. The woken menu thread may publish the next page's renderer right
  // away, and clearing the references after that would lose it.
  std::lock_guard lock(mutex_);
  renderSucceeded_ = succeeded;
  renderError_ = why;
  isCreateMpgFinish_ = true;
  rendererDone_.notify_all();
}

// ---- background picture ----------------------------------------------------------

bool MediaDVDCreater::drawBackImgWithPageNum(int page) {
  const QString step = QStringLiteral("menu page %1").arg(page + 1);
  if (page < 0 || page >= menuPages_.size() || !menuPages_[page]) {
    failRun(QStringLiteral("There is no %1. Start the DVD again.").arg(step));
    return false;
  }
  const MenuPage& menuPage = *menuPages_[page];
  // The canvas has the size of the output picture, so a rectangle of the page is in pixels of the
  // disc and the drawn buttons lie where createDVDTSFold() places the selectable areas.
  const int height = canvasHeight();
  // A QImage rather than a QPixmap, because this runs on a menu thread and pixmaps belong to the
  // GUI thread.
  QImage canvas(kPageWidth, height, QImage::Format_RGB32);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);

  // Answers true with a null image when no picture is set, so callers have to test the image
  // before drawing. False means that the run has been failed. The orientation stored in a photo is
  // applied.
  auto readPicture = [&](const QString& path, const QString& what, QImage* image) {
    if (path.isEmpty()) return true;  // nothing to draw
    QImageReader reader(path);
    reader.setAutoTransform(true);
    *image = reader.read();
    if (!image->isNull()) return true;
    painter.end();
    failRun(QStringLiteral("The %1 \"%2\" of %3 cannot be read. Choose another picture.")
                .arg(what, nativePath(path), step));
    return false;
  };

  QImage background;
  if (!readPicture(menuPage.bkgImagePath(), QStringLiteral("background picture"), &background))
    return false;
  if (!background.isNull()) {
    // The picture is stretched over the whole page without keeping its proportions, and replaces
    // the black. The mode is set back afterwards so that transparent parts of the buttons let the
    // background through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, kPageWidth, height), background);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }

  std::vector<std::pair<QVariantMap, QString>> buttons;
  // The play button belongs to each page; the other two are there only when the page has them.
  buttons.emplace_back(menuPage.btnPlay(), QStringLiteral("play button picture"));
  if (auto pre = menuPage.btnPre())
    buttons.emplace_back(*pre, QStringLiteral("previous button picture"));
  if (auto next = menuPage.btnNext())
    buttons.emplace_back(*next, QStringLiteral("next button picture"));
  for (const auto& [button, what] : buttons) {
    QImage picture;
    if (!readPicture(button.value(kMenuButtonImageKey).toString(), what, &picture)) return false;
    if (picture.isNull() || !button.contains(kMenuButtonRectKey)) continue;
    painter.drawImage(toCanvas(button.value(kMenuButtonRectKey).toRectF(), height), picture);
  }

  for (const QVariantMap& title : menuPage.titles()) {
    const QString text = title.value(kMenuTitleKey).toString();
    if (text.isEmpty()) continue;
    const QVariantMap attributes = title.value(kMenuTitleAttributeKey).toMap();
    const QVariant fontValue = attributes.value(kMenuTextFontKey);
    const QFont font =
        fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : QGuiApplication::font();
    const QVariant colorValue = attributes.value(kMenuTextColorKey);
    const QColor color = colorValue.canConvert<QColor>() && colorValue.value<QColor>().isValid()
                             ? colorValue.value<QColor>()
                             : QColor(Qt::white);
    // The text at its natural size...
    const QFontMetricsF metrics(font);
    const QSizeF natural(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
    if (natural.isEmpty()) continue;
    // The text gets an image of its own so that it can be cropped around its centre before it is
    // placed on the page.
    QImage textImage(natural.toSize(), QImage::Format_ARGB32_Premultiplied);
    textImage.fill(Qt::transparent);
    QPainter textPainter(&textImage);
    textPainter.setFont(font);
    textPainter.setPen(color);
    textPainter.drawText(QRectF(QPointF(0, 0), natural), Qt::AlignCenter, text);
    textPainter.end();
    // ...of which the part that fits the title's rectangle, around its
    // centre, is drawn centred in the rectangle.
    const QRectF r = toCanvas(title.value(kMenuTitleRectKey).toRectF(), height);
    // Text that is too large is cropped, not scaled. Text of 300 by 20 in a rectangle of 200 by 30
    // is drawn as 200 by 20: the middle part, starting 50 from the left, with 5 free above and
    // below.
    const QSizeF drawn(std::min(natural.width(), r.width()),
                       std::min(natural.height(), r.height()));
    if (drawn.isEmpty()) continue;
    const QRectF source(
        QPointF((natural.width() - drawn.width()) / 2, (natural.height() - drawn.height()) / 2),
        drawn);
    const QRectF target(
        QPointF(r.center().x() - drawn.width() / 2, r.center().y() - drawn.height() / 2), drawn);
    painter.drawImage(target, textImage, source);
  }
  // Drawing has to be closed before the canvas is saved.
  painter.end();

  const QString path = workFile(QStringLiteral("imgBack%1.bmp").arg(page));
  if (!canvas.save(path, "BMP")) {
    failRun(QStringLiteral("The menu picture of %1 could not be written to \"%2\". Make room on "
                           "the disk of the temporary folder and start again.")
                .arg(step, nativePath(path)));
    return false;
  }
  return true;
}

// ---- the DVD-Video folder --------------------------------------------------------

void MediaDVDCreater::postFolderResult(int spumux, int author, int result, const QString& error) {
  // Uses nothing of the engine, because its callers have none at hand: the builder's callback
  // knows only the builder, and the call posted by failFolder() may run after the engine is gone.
  IM_Logger::share().info("spumux:%d,author:%d,result:%d", spumux, author, result);
  platform::Notification n;
  n.name = QLatin1String(kTSFolderMakeProgressNotification);
  n.userInfo.insert(QLatin1String(kTSFolderSpumuxKey), spumux);
  n.userInfo.insert(QLatin1String(kTSFolderProgressKey), author);
  n.userInfo.insert(QLatin1String(kTSFolderResultKey), result);
  if (result == kTSFolderResultFailed) n.userInfo.insert(QLatin1String(kTSFolderErrorKey), error);
  platform::NotificationCenter::defaultCenter().postNotificationOnMainThread(n, false);
}

// The context is the builder, as registered in createDVDTSFold(), not the engine; the cast depends
// on that. The call carries no figures, they are fetched from the builder.
void MediaDVDCreater::builderProgressCallback(void* context) {
  auto* builder = static_cast<IDFBuilderHelp*>(context);
  int spumux = 0, author = 0, result = 0;
  builder->GetProgress(&spumux, &author, &result);
  QString error;
  if (result == kTSFolderResultFailed) {
    const char* text = builder->GetLastError();
    error = text ? QString::fromUtf8(text) : QString();
    // Makes sure that a failed result carries a text, even when the builder gives none.
    if (error.isEmpty()) error = QStringLiteral("The DVD-Video folder could not be made.");
  }
  postFolderResult(spumux, author, result, error);
}

// For failures of the folder stage. Unlike failRun() it replaces an earlier error, cancels nothing
// and does not call the delegate: the listener hears of it through the notification.
void MediaDVDCreater::failFolder(const QString& error) {
  IM_Logger::share().error(error);
  {
    std::lock_guard lock(mutex_);
    lastError_ = error;
  }
  // Posted later, never inside the caller's own call.
  platform::MainThread::post([error] { postFolderResult(0, 0, kTSFolderResultFailed, error); });
}

// Needs the converted files of a finished run in the work folder, and the same titles and pages.
// It describes the disc to the builder step by step and starts the build last; the first refused
// step reports the failure and ends it.
void MediaDVDCreater::createDVDTSFold(const QString& folder) {
  const QString step = QStringLiteral("The DVD-Video folder cannot be made");
  if (!ferrowind_) ferrowind_ = std::make_unique<FerrowindLibrary>(ferrowindCandidates_);
  if (!ferrowind_->isLoaded()) {
    IM_Logger::share().error("Ferrowind.so not load");
    failFolder(
        QStringLiteral("%1: the DVD builder Ferrowind.so could not be loaded (%2). Reinstall "
                       "razodev.")
            .arg(step, ferrowind_->errorString()));
    return;
  }
  if (builderHelp_) ferrowind_->releaseBuildHelp(builderHelp_);
  builderHelp_ = ferrowind_->createBuildHelp();
  if (!builderHelp_) {
    failFolder(
        QStringLiteral("%1: the DVD builder could not be started. Reinstall razodev.").arg(step));
    return;
  }
  IDFBuilderHelp* builder = builderHelp_;
  // Wraps the builder's calls: 0 is success, another code is reported with the builder's own text
  // and answers true, which means that the caller has to return.
  auto refused = [&](int rc) {
    if (rc == 0) return false;
    const char* text = builder->GetLastError();
    const QString why = text && *text ? QString::fromUtf8(text) : QStringLiteral("refused");
    failFolder(failureText(step, why,
                           QStringLiteral("Check that the destination folder can be written "
                                          "and has room, and start again.")));
    return true;
  };

  const bool ntsc = paramEncode_->video.dwNorm == 2;
  // Must agree with canvasHeight(), or the selectable areas would not lie on the drawn buttons.
  const int height = ntsc ? 480 : 576;
  if (refused(builder->SetVideoStandard(ntsc ? 1 : 2))) return;

  // Without menu pages the disc still gets one page, the blank menu.
  const int pages = menuPages_.isEmpty() ? 1 : static_cast<int>(menuPages_.size());
  int k = 0;
  for (int p = 0; p < pages; ++p) {
    // The object of the page before is released here, after it was added. The loop thus relies on
    // the builder not needing it any more once AddMenuPage() has returned.
    if (dfMenuPage_) ferrowind_->releaseMenuPage(dfMenuPage_);
    dfMenuPage_ = ferrowind_->createMenuPage();
    if (!dfMenuPage_) {
      failFolder(QStringLiteral("%1: the DVD builder could not make menu page %2. Reinstall "
                                "razodev.")
                     .arg(step)
                     .arg(p + 1));
      return;
    }
    IDFMenuPage* page = dfMenuPage_;
    auto refusedPage = [&](int rc) { return refused(rc); };
    if (menuPages_.isEmpty()) {
      if (refusedPage(page->SetMenuVideo(
              QFile::encodeName(workFile(QStringLiteral("blank.mpg"))).constData())))
        return;
      // Nothing is drawn for the titles on a blank menu, but adding buttons is how the builder
      // gets the title files. So they all share one small rectangle.
      const tagRECT r = MediaDVDCommon::nsRectToRECT(QRectF(0, 0, 30, 30), height);
      for (int i = 0; i < arrCreatorVideos_.size(); ++i) {
        const QByteArray title = QFile::encodeName(workFile(QStringLiteral("slide%1.mpg").arg(i)));
        if (refusedPage(page->AddTitleButton(title.constData(), r.left, r.top, r.right, r.bottom)))
          return;
      }
      if (refused(builder->AddMenuPage(page))) return;
      continue;
    }
    const MenuPagePtr& menuPage = menuPages_[p];
    if (refusedPage(page->SetMenuVideo(
            QFile::encodeName(workFile(QStringLiteral("menu%1.mpg").arg(p))).constData())))
      return;
    if (refusedPage(page->SetPageOption(1))) return;
    for (const QVariantMap& frame : menuPage->frames()) {
      const tagRECT r =
          MediaDVDCommon::nsRectToRECT(frame.value(kMenuFrameRectKey).toRectF(), height);
      // k runs on across the pages, in step with the frames: after a first page with 4 frames, the
      // second page begins with slide4.mpg. A count that restarted on each page would link the
      // frames to wrong titles.
      const QByteArray title = QFile::encodeName(workFile(QStringLiteral("slide%1.mpg").arg(k++)));
      if (refusedPage(page->AddTitleButton(title.constData(), r.left, r.top, r.right, r.bottom)))
        return;
    }
    // Answers true when the button was accepted, the reverse of refused(). The kinds are 1 for
    // play, 2 for previous and 3 for next.
    auto addButton = [&](int kind, const QVariantMap& button) {
      const tagRECT r =
          MediaDVDCommon::nsRectToRECT(button.value(kMenuButtonRectKey).toRectF(), height);
      return !refusedPage(page->AddNavigationButton(kind, r.left, r.top, r.right, r.bottom));
    };
    if (!addButton(1, menuPage->btnPlay())) return;
    if (auto pre = menuPage->btnPre())
      if (!addButton(2, *pre)) return;
    if (auto next = menuPage->btnNext())
      if (!addButton(3, *next)) return;
    if (refused(builder->AddMenuPage(page))) return;
  }

  // Registered before the build starts, so that the first reports are not missed.
  if (refused(builder->SetProgressCallback(&MediaDVDCreater::builderProgressCallback, builder)))
    return;
  if (refused(builder->SetAspectRatio(eumRatio_ == 0 ? 3 : 2))) return;
  if (!menuPages_.isEmpty()) {
    if (refused(builder->SetMenuPagesOption(1))) return;
    const bool startInMenu =
        platform::UserDefaults::standard().boolForKey(QLatin1String(kBurnDvdMenuKey));
    // The stored setting goes in reversed: switched on it gives 0, switched off 1.
    if (refused(builder->SetBurnMenuOption(startInMenu ? 0 : 1))) return;
  } else {
    if (refused(builder->SetBlankMenuOption(1))) return;
  }
  if (refused(builder->StartBuild(QFile::encodeName(folder).constData(), 0))) return;
}

void MediaDVDCreater::stopDVDAuthoring() {
  // Does nothing before a builder exists. The stopped builder is kept and released by the next
  // createDVDTSFold() or the destructor.
  if (builderHelp_) builderHelp_->StopBuild();
}
