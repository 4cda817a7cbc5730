#pragma once
// The DVD authoring engine: turns media items (the titles of the disc) and
// optional menu pages into the MPEG-2 files of a DVD-Video disc in a work
// folder, then into a VIDEO_TS folder.
//
// A run: setDvdTempPath(), setMenuPages(), setupFolderWithMediaItems(),
// prepareDVDVideos(). The conversion queue encodes, one task at a time, the
// small preview movie of each menu frame ("menu<p>_<k>.mov"), then each
// title ("slide<i>.mpg"); when the last preview of a page has ended, the
// page's background picture ("imgBack<p>.bmp") is drawn and its menu movie
// ("menu<p>.mov") is composed by the Loomreel renderer on a thread of the
// engine, then queued for MPEG-2 ("menu<p>.mpg"). Without menu pages a
// black menu is made ("blank.bmp", "blank.mov", "blank.mpg"). When every
// task has ended, the delegate hears mediaDVDPrepareVideoDidFinished() and
// the caller asks for createDVDTSFold(), which builds the folder through the
// Ferrowind library (loaded at run time) and reports through the
// notification "TSFolderMakeProgressNotification" on the main thread.
//
// Failures are reported, never left waiting: before the folder step through
// mediaDVDEncodeVideoDidFailed() with lastError() naming the title or step;
// in the folder step as a notification with "Result" 7 and "Error".
//
// Create, drive and destroy the engine on the main thread (the conversion
// queue reports there). The destructor stops everything the engine started
// and waits for its threads and its renderer.

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineRecords.h"
#include "IM_ConvertTaskManager.h"
#include "IM_MediaItem.h"
#include "LoomreelDelegate.h"
#include "MediaDVDCreaterDelegate.h"
#include "MenuPage.h"
#include "TrimSection.h"

class FerrowindLibrary;
class IDFBuilderHelp;
class IDFMenuPage;
class Loomreel;
class QObject;

// The notification of the folder step and its user-info keys.
inline constexpr char kTSFolderMakeProgressNotification[] = "TSFolderMakeProgressNotification";
inline constexpr char kTSFolderSpumuxKey[] = "Spumux";
inline constexpr char kTSFolderProgressKey[] = "progress";
inline constexpr char kTSFolderResultKey[] = "Result";
inline constexpr char kTSFolderErrorKey[] = "Error";  // with Result 7
// Results of the folder step.
inline constexpr int kTSFolderResultDone = 6;
inline constexpr int kTSFolderResultFailed = 7;
// The user default: true starts the disc in its menu.
inline constexpr char kBurnDvdMenuKey[] = "BurnDvdMenu";

class MediaDVDCreater : public IM_ConvertTaskManagerDelegate, public LoomreelDelegate {
 public:
  // Menu types.
  static constexpr int kMenuTypePages = 0;
  static constexpr int kMenuTypeBlank = 2;
  // Lengths in seconds: a preview movie, a menu movie.
  static constexpr double kPreviewLength = 15.0;
  static constexpr double kMenuLength = 15.0;
  static constexpr float kMenuFrameRate = 24.0f;

  MediaDVDCreater();  // init
  ~MediaDVDCreater() override;
  MediaDVDCreater(const MediaDVDCreater&) = delete;
  MediaDVDCreater& operator=(const MediaDVDCreater&) = delete;

  // nullptr detaches.
  void setDeleate(MediaDVDCreaterDelegate* delegate);
  MediaDVDCreaterDelegate* delegate() const;
  void setDvdTempPath(const QString& path);
  QString dvdTempPath() const;
  void setMenuPages(const MenuPageList& pages);
  MenuPageList menuPages() const;
  // options: "ratioType" (0 16:9, 1 4:3), "tvType" (0 NTSC, 1 PAL),
  // "qualityType" (0, 1, 2 or a bit rate); missing values read as 0.
  void setupFolderWithMediaItems(const IM_MediaItemList& items, const QVariantMap& options);
  void prepareDVDVideos();
  void createDVDTSFold(const QString& folder);

  void stopEncoding();
  void pauseEncoding();
  void resumeEncoding();
  void stopDVDAuthoring();

  // Work units (seconds of video) of the whole run.
  double totalLength() const;
  // Overall percent from the current conversion's and menu composition's
  // percents.
  int caculatePercentWithConvertPercentQTExportPercent(int convertPercent, int menuPercent) const;
  // What failed, naming the title's file or the step and what to do; empty
  // while nothing failed in this run.
  QString lastError() const;

  // ---- menus ----
  // Queues one preview movie per menu frame (page order, frame order).
  void prepareMenuFrameVideoToConvertTasks();
  // Composes and queues the menu movies of page `pageNumber` and of the
  // following pages whose previews are ready. Runs on the calling thread;
  // the engine calls it on a thread of its own.
  void createMenuMovToMenuMov(int pageNumber);
  // Composes and queues the black menu; the calling thread, as above.
  void createEmptyMenu();
  // Draws page p's "imgBack<p>.bmp" into the work folder; false (and
  // lastError() says why) when it cannot.
  bool drawBackImgWithPageNum(int page);
  static QRectF rectExchangeWithSrcRect(const QRectF& rect, const QSizeF& srcSize,
                                        const QSizeF& dstSize);

  // ---- records and rules ----
  static tagEncodeParamEx defaultEncodeParam();  // as init fills it
  static void setupEncodeParam(tagEncodeParamEx* param, const QVariantMap& options);
  static tagEncodeParamEx menuFrameEncodeParam();  // preview movies
  // The trim sections of a title's preview movie: the title's own, cut so
  // that they add up to at most 15 seconds; 0..15 s without sections.
  static QList<TrimSectionPtr> previewTrimSections(const QList<TrimSectionPtr>& titleSections);

  tagEncodeParamEx encodeParam() const;
  int menuType() const { return eumMenuType_; }
  IM_ConvertTaskManagerPtr convertTaskManager() const { return mgrConvert_; }
  // The number of tasks a complete run has: N + 1 without pages, P + 2N
  // with them.
  int expectedTaskCount() const;

  // Where the builder library is looked for (tests point it elsewhere);
  // by default beside the executable, then in ../lib/razodev.
  void setFerrowindCandidates(const QStringList& candidates);

  // ---- conversion queue (IM_ConvertTaskManagerDelegate) ----
  void mediaConvertMgrStartAllTasks(IM_ConvertTaskManager* manager) override;
  void mediaConvertMgrStartTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrProgressTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrEndTask(IM_ConvertTaskManager* manager, IM_ConvertTask* task) override;
  void mediaConvertMgrEndAllTasks(IM_ConvertTaskManager* manager) override;

  // ---- menu renderer (LoomreelDelegate) ----
  void didCompositeMovieDuraiton(int64_t composed, int64_t duration) override;
  void exportProgress(double percent) override;
  void videoCreatorDidFinish(Loomreel* renderer) override;

  // Sends the overall percent to the delegate (on the main thread).
  void updateCreateMenuProgress();

 private:
  struct MenuElements {
    std::vector<std::pair<QString, QRectF>> videos;
    std::vector<std::pair<QString, QRectF>> images;
  };

  QString workFile(const QString& name) const;
  QString titleName(int index) const;
  int canvasHeight() const;
  void pauseAllConvertTasks();
  void resumeAllConvertTasks();
  void startMenuThread(int pageNumber);
  void startEmptyMenuThread();
  void startThread(void (MediaDVDCreater::*run)());
  void menuWorker();
  void emptyMenuWorker();
  bool composeMenuPage(int page);
  bool renderMenuMovie(const QString& background, const QString& music,
                       const MenuElements& elements, const QString& output, const QString& step);
  bool queueMenuMovie(const QString& movie, const QString& output, const QString& step);
  void cancelRenderer();
  void failRun(const QString& error);
  void postToMain(std::function<void()> fn);
  int frameCountBefore(int page) const;
  int totalFrameCount() const;
  static void builderProgressCallback(void* context);
  static void postFolderResult(int spumux, int author, int result, const QString& error);
  void failFolder(const QString& error);

  std::atomic<MediaDVDCreaterDelegate*> delegate_{nullptr};
  QVariantMap dicCreatorOptions_;
  IM_MediaItemList arrCreatorVideos_;
  MenuPageList menuPages_;
  QString dvdTempPath_;
  std::atomic<int> curMenuComposeIdx_{0};
  std::atomic<int> idxCurEncoding_{0};
  int eumRatio_ = 0;
  int eumMenuType_ = kMenuTypeBlank;
  IM_ConvertTaskManagerPtr mgrConvert_;
  std::unique_ptr<tagEncodeParamEx> paramEncode_;
  std::atomic<bool> isCancelCreateMenu_{false};
  std::atomic<int> convertPercent_{0};
  std::atomic<int> createMenuPercent_{0};
  std::atomic<bool> convertTaskIsPause_{false};
  std::atomic<bool> createMenuTaskIsPause_{false};
  std::atomic<bool> runFailed_{false};

  // Guards the renderer, the menu workers' state and the error text.
  mutable std::mutex mutex_;
  std::condition_variable rendererDone_;
  std::shared_ptr<Loomreel> dvdmenucreator_;
  std::atomic<Loomreel*> activeRenderer_{nullptr};  // the one calling back, while it renders
  bool isCreateMpgFinish_ = true;
  bool renderSucceeded_ = false;
  QString renderError_;
  QList<bool> pageReady_;  // the last preview of the page has ended
  int nextPageToCompose_ = 0;
  bool composerRunning_ = false;
  bool shuttingDown_ = false;
  std::vector<std::thread> threads_;
  QString lastError_;

  // The builder: library and objects.
  QStringList ferrowindCandidates_;
  std::unique_ptr<FerrowindLibrary> ferrowind_;
  IDFBuilderHelp* builderHelp_ = nullptr;
  IDFMenuPage* dfMenuPage_ = nullptr;

  // Queued main-thread calls made for this engine go with it.
  QObject* mainContext_ = nullptr;
};
