#pragma once
// The import sheet: the one entry through which pages turn what the user
// chose (an open panel, dropped paths, a drive's path, media-browser
// entries) into media items. An integer import type decides the chooser and
// what qualifies:
//
//   0  Convert list, given paths        6  one given path
//   1  Convert list, "add files"        7  one file (panel)
//   2  a DVD folder (panel)             8  DVD copy, chosen source (panel)
//   3  an ISO image (panel, then 2)     9  DVD copy, given source
//   4  an IFO file (panel, then 1)     10  burn list, "add files" (panel)
//   5  a disc package (panel)          11  burn list, given paths
//
// The controller then drives OVMediaLoader while its progress sheet hangs,
// window-modal, on the caller's window; damaged VOB files are repaired into
// temporary copies first; at the end failures are reported in one message
// and the delegate gets the items. Every refusal ends with
// importFileDidEnd(nullopt, nullopt) and a message on the window that says
// why and what to do (the whole import is refused: nothing of it is added).
// Nothing given is dropped in silence: a file the user named whose type is
// not known by its name goes to the loader, which reads it if it can; what
// an import passes over (a DVD inside an added folder, a folder without
// media files, what the burn list does not take) is named, with why and how
// to load it, in the end message beside the loader's failures.
// Types 0, 6, 9 and 11 need no user action while the load-DVD question
// ("ShowLoadDVDPreferencesWindow") is off.
//
// Main thread only (the loader's questions excepted, see OVMediaLoader.h).
// Every wait (a busy loader, the disc tool, a repair) runs the event loop
// and has a time limit.

#include <QDialog>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QStringList>
#include <QVariantList>
#include <atomic>
#include <functional>
#include <memory>

#include "LoadDVDPreferencesWndCtrl.h"
#include "MediaAdderInfo.h"
#include "MediaLoaderCtrDelegate.h"
#include "OVMediaLoader.h"

class BackgroundView;
class MGHoverButton;
class MGProgressIndicator;
class QLabel;
class QProgressBar;
class QWidget;

class MediaLoaderCtr : public QObject, public OVMediaLoaderDelegate {
  Q_OBJECT

 public:
  explicit MediaLoaderCtr(QObject* parent = nullptr);
  ~MediaLoaderCtr() override;

  // ---- entry points -------------------------------------------------------
  // Types 1, 2, 3, 4, 5, 7, 8 and 10 show the open panel (the paths are
  // ignored); 0, 6, 9 and 11 load the paths; other types do nothing.
  void runSheetForWindow(QWidget* window, int type, const QStringList& filesPath);
  // The same for media-browser entries: they load by their urlString() and
  // are shown by their displayName().
  void runSheetForWindowWithEntries(QWidget* window, int type,
                                    const QList<MediaAdderInfoPtr>& entries);
  // Keeps the player (not used further), then as above.
  void runSheetForWindowWithPlayer(QWidget* window, int type, const QStringList& filesPath,
                                   QObject* player);

  MediaLoaderCtrDelegate* delegate() const { return delegate_; }
  void setDelegate(MediaLoaderCtrDelegate* delegate) { delegate_ = delegate; }

  // Whether a drag of these paths may be dropped for the import type.
  static bool isShouldAcceptDragWithType(int type, const QStringList& filesPath);
  // The path's lower-case extension is one of the list's entries.
  static bool isMediaFile(const QString& path, const QStringList& filter);
  // The extension lists of the "MediaType" resource: video, and video then audio.
  static const QStringList& videoTypeArray();
  static const QStringList& mediaTypeArray();
  // What the Convert list's imports (types 0 and 1) load by a file's name:
  // the media types, then the DVD sources taken as files (ISO images, IFO
  // files, disc packages). The "Add Files" panel shows these.
  static const QStringList& loadableTypeArray();
  // A folder holding at least 3 entries and VIDEO_TS.IFO, or whose VIDEO_TS
  // folder does.
  static bool isDVDFolder(const QString& path);

  // The sheet's cancel button: stops a repair, else the load.
  void cancelButtonClick();
  // The dispatch by import type (paths that are not folders count as files).
  void loadFilesWithType(int type, const QStringList& sourceFiles);

  // ---- DVD and ISO --------------------------------------------------------
  void loadDVD(const QString& path);
  void startLoadDVD(const QString& path);
  void loadDVDAndWarning(const QString& path);
  // DVD copy (types 8, 9): one item for an ISO image, without probing.
  void loadISO(const QString& path);
  // End of the load-DVD question: the load goes on whatever the answer.
  void sheetDidEnd(int returnCode, const QString& path);
  // End of the first-DVD notice.
  void alertDidEnd(int returnCode, const QString& path);
  // Stores the chosen amount of a DVD (0 main movie, 1 all) and saves.
  static void changeLoadDVDType(int tag);
  // Runs the disc tool on a path (bounded, the event loop turning); its
  // output, or "" when it could not run.
  QString runSablemark(const QString& path);
  // The disc tool beside the executables; tests point it elsewhere ("" puts
  // the default back).
  static QString sablemarkPath();
  static void setSablemarkPath(const QString& path);

  // ---- title filter, repair, result ---------------------------------------
  // What a load keeps of the items the loader proposes.
  static IM_MediaItemList filterItems(const IM_MediaItemList& items, bool isDVD, int importType,
                                      qint64 exportContent);
  // The longest item (the earlier on equal length); nullptr for none.
  static IM_MediaItemPtr longestItem(const IM_MediaItemList& items);
  // The failure message for the entries of "FailLoadFilesKey" and its box
  // size. Each name is followed by its reason in plain words when the entry
  // gives one ("empty.mp4 — the file is empty").
  static QString failedFilesMessage(const QVariantList& failed,
                                    const std::function<QString(const QString&)>& displayName,
                                    QSize* boxSize);
  // The loader's sentence of why a file failed, said short and in plain
  // words for the list of the failure message ("The file cannot be read:
  // permission denied" -> "permission denied"); "" for no reason.
  static QString failureReasonInWords(const QString& reason);

  // Repairs the VOB and VRO files of the list into their copies (modal
  // sheet on the parent window, cancel button); returns when done.
  void showVOBRepairAlert(QStringList& paths);
  void repairVOBFiles(QStringList& paths);
  // The user's private folder of repaired copies, made (mode 0700) when
  // missing; "" when it cannot be made private (then nothing is repaired).
  static QString getTmpVOBRepairPath();
  // The copy's path: the source's full path below that folder; "" when the
  // folder is not available.
  static QString getRepairVOBPath(const QString& sourcePath);
  // A copy stands for its source only when it carries the mark a completed
  // repair of that very source (same size and change time) left beside it.
  static QString repairMarkPath(const QString& copyPath);
  static bool isCompletedRepairCopy(const QString& sourcePath, const QString& copyPath);
  // The longest a single file's repair may go without progress before it is
  // given up, and how long a stopped repair may take to end.
  static void setRepairStallLimitMs(int ms);

  static bool isAllowRiskCodeImport();
  static bool isInstallVLC();
  static bool isRiskCode(const IM_MediaItem& item);
  // Whether the system's codec libraries decode the item's chosen video and
  // audio streams: the codec package the outside player would bring is
  // here the FFmpeg the system has. False for an item without streams.
  static bool systemDecodes(const IM_MediaItem& item);

  // Analytics of one loaded item for a delegate (see the .cpp for names).
  static QVariantList DataCollect(const IM_MediaItem& item, const MediaLoaderCtrDelegate* module);
  static QVariantList getRate(const IM_MediaItem& item, const MediaLoaderCtrDelegate* module);
  // What the analytics of a loaded item read of it, taken on the main
  // thread so that the events can be built and sent on another.
  struct LoadedItemFacts {
    QString path;
    double length = 0;
    int width = 0, height = 0;
    bool hasVideo = false;
    qint64 size = -1;  // -1: the file's size on disk, read when the events are built
    bool hasVideoStream = false;
    uint32_t videoFourCC = 0;
    double frameRate = 0;
    bool hasAudioStream = false;
    uint32_t audioFourCC = 0;
    qint64 audioBitRate = 0;
    int channels = 0, sampleRate = 0;
  };
  static LoadedItemFacts factsOf(const IM_MediaItem& item);
  // The module code of a delegate (plain, "burn_" or "burn_..._other" names).
  static int analyticsModule(const MediaLoaderCtrDelegate* delegate);
  static QVariantList DataCollect(const LoadedItemFacts& facts, int module);
  static QVariantList getRate(const LoadedItemFacts& facts, int module);
  // Counts the item's audio encoder (usage counter "InputAudioEncoder").
  static void countAudioEncoder(const LoadedItemFacts& facts);
  // Runs analytics work on the import's serial analytics thread, in order.
  static void postAnalytics(std::function<void()> work);
  // Waits until the analytics handed over so far have been sent.
  static bool waitForLoadAnalytics(int timeoutMs);

  // How long a new load waits for a busy loader before it gives up.
  static void setLoaderBusyWaitLimitMs(int ms);

  // ---- state, for the pages and tests --------------------------------------
  int importType() const { return importType_; }
  QStringList loadFileArray() const { return loadFileArray_; }
  QWidget* parentWindow() const { return parentWnd_; }
  bool isVobRepairing() const { return vobRepairing_; }
  bool isVobRepairCanceled() const;
  QDialog* window();
  BackgroundView* bgView();
  MGProgressIndicator* mgProgressIndicator();
  MGHoverButton* closeBtn();
  QLabel* lblImportTitle();
  QLabel* lblMediaTitle();
  QLabel* lblStartTitle();
  QFileDialog* openPanel() const { return panel_; }
  LoadDVDPreferencesWndCtrl* loadDVDPreferencesWndCtrl() const {
    return loadDVDPreferencesWndCtrl_;
  }
  // The display name of a path: its media-browser entry's name, else the path.
  QString displayNameForPath(const QString& path) const;

  // ---- loader delegate ----------------------------------------------------
  void mediaLoaderDidStartLoad(const platform::Notification& n) override;
  void mediaLoaderDidStartAnalysisDVD(const platform::Notification& n) override;
  void mediaLoaderDidStartLoadFile(const platform::Notification& n) override;
  void mediaLoaderDidEndLoad(const platform::Notification& n) override;
  bool mediaLoaderShouldAnalysisWhenLoadDVD(OVMediaLoader* loader) override;
  QString mediaLoaderLoadPathForFile(OVMediaLoader* loader, const QVariant& file,
                                     const QVariantMap& loadingInfo) override;
  QString mediaLoaderMediaNameForFile(OVMediaLoader* loader, const QVariant& file,
                                      const QVariantMap& loadingInfo) override;
  IM_MediaItemList mediaLoaderItemsShouldLoadFromItems(OVMediaLoader* loader,
                                                       const IM_MediaItemList& items,
                                                       const QVariantMap& loadingInfo) override;
  bool mediaLoaderIsLoadingFailedForFile(OVMediaLoader* loader, const QVariant& file,
                                         const IM_MediaItemList& items) override;

  struct RepairRun;  // the state one repair run shares with its worker

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ensureWindow();
  void beginSheet();
  void endSheet();
  void showOpenPanel(int type);
  void openPanelDidEnd(int type, bool accepted, const QStringList& files);
  void endImport(const std::optional<IM_MediaItemList>& result,
                 const std::optional<QVariantList>& cancelFiles);
  // Why an import was refused, in the words of its message.
  enum class Refusal {
    LoaderBusy,
    OnePathOnly,
    NotAMediaFile,
    NotADVD,
    MissingImage,
    NoVolumeInImage,
    ImageForPackage,
    PackageAmongOthers,
    ImageAmongOthers,
    DVDAmongOthers,
    ImageInBurnList,
    DVDInBurnList,
  };
  // Ends the import without a result; `message`, when given, tells the user
  // on the window why and what to do.
  void refuse(const char* why, const QString& message = QString());
  QString refusalMessage(Refusal refusal, const QString& path) const;
  void setSourceFiles(const QStringList& paths);
  // Makes sure of the loader and waits (bounded) while it is busy; false
  // when it stayed busy (the import is then refused) or this went away.
  bool ensureLoaderIdle();
  void startFileLoad(const QStringList& paths);
  void showDVDFolderMessageLater();
  void endDVDCopyLoad(const QVariantMap& info, bool cancelled, const QVariantList& cancelList);
  void runSablemarkForIfoFolders(const QStringList& paths);
  void doRepairVOBFileOnMainProgress(int percent);
  void snapshotLoadSettings();

  QPointer<QDialog> window_;
  BackgroundView* bgView_ = nullptr;
  QProgressBar* progressIndicator_ = nullptr;
  MGProgressIndicator* mgProgressIndicator_ = nullptr;
  MGHoverButton* closeBtn_ = nullptr;
  QLabel* lblImportTitle_ = nullptr;
  QLabel* lblMediaTitle_ = nullptr;
  QLabel* lblStartTitle_ = nullptr;

  MediaLoaderCtrDelegate* delegate_ = nullptr;
  OVMediaLoader* mediaLoader_ = nullptr;
  QPointer<QWidget> parentWnd_;
  int importType_ = -1;
  QStringList loadFileArray_;
  QList<MediaAdderInfoPtr> adderEntries_;
  QPointer<QObject> player_;
  QPointer<QFileDialog> panel_;

  // What this import passed over, each with why (a folder that gave no
  // media file, a DVD inside an added folder, a file the burn list does not
  // take): reported with the loader's failures, so that nothing the user
  // gave is dropped in silence.
  QVariantList notLoaded_;
  // Files named by the user whose type razodev does not know by their name:
  // the loader reads them if it can; one it cannot read is said to be no
  // video or audio file razodev reads.
  QSet<QString> unlistedFiles_;

  bool vobRepairing_ = false;
  std::shared_ptr<RepairRun> repairRun_;
  QPointer<LoadDVDPreferencesWndCtrl> loadDVDPreferencesWndCtrl_;

  // Read by the loader's questions on its own thread.
  std::atomic<int> loadingImportType_{-1};
  std::atomic<qint64> loadingExportContent_{1};
};
