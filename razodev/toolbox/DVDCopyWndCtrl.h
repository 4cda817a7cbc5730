#pragma once
// The DVD copy window: copies a video DVD between a disc in a drive, a DVD
// folder, a ".dvdmedia" folder and an ISO image, or burns a folder or an
// image to a blank disc. The user imports one source, picks a target in the
// "Copy to:" menu, names the result and presses "Copy"; the window checks
// names, paths, free space and the blank disc, picks the operation of
// MediaDVDController that fits the source and target kinds, shows progress
// with the copy animation and reports the end: a question with "Open
// Output" after a file copy, the reason and what to do after a failure,
// nothing after the user's own cancel.
//
// Cancel: the button reads "Cancelling…" until the job has stopped; a
// running burn is stopped only after the user confirmed (a stopped burn can
// leave the disc unusable). Closing the window during a copy asks first,
// stops the job and closes once it has ended; a copy that ends while that
// question is open takes the question away. Quitting stops the job without
// asking or waiting. Nothing that waits for a drive or a disc runs on the
// main thread: the blank-disc check before a burn runs on a thread of its
// own ("Cancel" and closing work meanwhile), the copy on the controller's.
//
// Same-drive disc copy: once the image of the disc is made, the controller
// asks on its queue's thread whether to burn; the window asks the user on
// the main thread for a blank disc in that drive ("Burn" / "Cancel") while
// the queue's thread waits. Closing the window answers a pending question
// with no.
//
// Main thread only, except dvdControlAllReadyToBurn().

#include <QDialog>
#include <QPointer>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "DiscRecorder.h"
#include "IM_MediaItem.h"
#include "MediaDVDControlDelegate.h"
#include "MediaLoaderCtrDelegate.h"
#include "ToolBoxLaunchers.h"

class BackgroundView;
class CopyAnimationView;
class MGHoverButton;
class MGMessageBox;
class MGProgressIndicator;
class MGPullDownButton;
class MediaDVDController;
class MediaLoaderCtr;
class QLabel;
class QLineEdit;

class DVDCopyWndCtrl : public QDialog,
                       public DVDCopyLauncher,
                       public MediaDVDControlDelegate,
                       public MediaLoaderCtrDelegate {
  Q_OBJECT

 public:
  // Source kinds (as MediaDVDCommon::digMediaTypeWithSourcePath answers).
  enum SourceKind { kSourceDisc = 0, kSourceFolder = 1, kSourceISO = 3, kSourceNone = 4 };
  // Target kinds: the tags of the "Copy to:" entries.
  enum TargetKind { kTargetDisc = 0, kTargetFolder = 1, kTargetBundle = 2, kTargetISO = 3 };
  // What the window is doing.
  enum class State { Idle, Copying, Cancelling, AskingForDisc };

  static constexpr int kWindowWidth = 800;
  static constexpr int kWindowHeight = 560;
  static constexpr int kTitleBarHeight = 22;
  // Names longer than this are cut.
  static constexpr int kMaxNameLength = 230;

  explicit DVDCopyWndCtrl(QWidget* parent = nullptr);
  ~DVDCopyWndCtrl() override;

  // ---- DVDCopyLauncher ----
  // Centres the window on the parent window (the screen without one) and
  // runs it modally until it is closed.
  void runModal(QWidget* mainWindow) override;
  bool isCopying() const override { return state_ != State::Idle; }
  // Stops a running copy without asking and returns at once; the window
  // closes and the job ends by itself when the read under way comes back
  // (it then removes what it wrote).
  void stopForQuit() override;

  // ---- actions ----
  // Source button: the import sheet's chooser (type 8).
  void importFile();
  // Paths from a media browser or a drop (type 9), when acceptable.
  void loadMediaFromMediaBrowser(const QStringList& paths);
  // Chooser of the target folder.
  void selectDestPath();
  // "Copy" starts, "Cancel" cancels.
  void startCopy();
  // A "Copy to:" entry was chosen.
  void changedCopyTpe(int tag, int driveIndex);
  // Shows the target-folder controls for file targets; true for those.
  bool showLocalSavePath();

  // ---- checks ----
  // False (and a sheet) when the name holds ":", "\" or "/"; a long name is cut.
  bool checkTextString();
  static QString rightFileNameLength(const QString& name);
  static bool isValidFilePath(const QString& path);
  bool isAllowSaveToLocal();
  // The chosen burner holds a blank disc with room for the source; *tip
  // says why not.
  bool isValidDiscToBurn(QString* tip) const;
  static bool discCheck(int driveIndex, double totalMB, QString* tip);
  // The checks before a copy. *checkDisc: the blank disc of a burn is still
  // to be checked (off the main thread; see startCopy()).
  bool readyToCopy(bool* checkDisc = nullptr);
  // The blank disc is being checked before a burn starts.
  bool isCheckingDisc() const { return checkingDisc_; }
  // Size of a source in MB: an image's file size; for a folder (whatever its
  // name), a bundle or a disc, its DVD files (MediaDVDCommon::getDiscSize).
  static double getDvdSize(const QString& path);
  // The path the job writes: folder/name (+ ".dvdmedia" or ".iso").
  QString targetPath() const;

  // ---- MediaLoaderCtrDelegate ----
  void importFileDidEnd(MediaLoaderCtr* ctr, const std::optional<IM_MediaItemList>& result,
                        const std::optional<QVariantList>& cancelFiles) override;

  // ---- MediaDVDControlDelegate ----
  void dvdControlDidStart(MediaDVDController* ctrl) override;
  void dvdControlDvdInOut(MediaDVDController* ctrl, bool inserted,
                          const QString& stateInfo) override;
  void dvdControlDidRecieveProgress(MediaDVDController* ctrl, double progress) override;
  void dvdControlDidFinish(MediaDVDController* ctrl, const BurnhollowError* error) override;
  std::optional<bool> dvdControlAllReadyToBurn(MediaDVDController* ctrl) override;
  void dvdControlDidStop(MediaDVDController* ctrl) override;
  void dvdControlAllFinish(MediaDVDController* ctrl) override;

  // ---- state and controls, for the toolbox page and tests ----
  State state() const { return state_; }
  int copySourceType() const { return copySourceType_; }
  int copyDestType() const { return copyDestType_; }
  int sourceDeviceIdx() const { return sourceDeviceIdx_; }
  int cdIndex() const { return cdIndex_; }
  double totalMediaVolume() const { return fTotalMediaVolume_; }
  // The error text of the last failed job ("" none).
  QString lastErrorText() const { return lastErrorText_; }
  MediaDVDController* dvdcopyer() const { return dvdcopyer_.get(); }
  MediaLoaderCtr* mediaLoaderCtr() const { return mediaLoaderCtr_; }
  MGHoverButton* btnStartCopy() const { return btnStartCopy_; }
  MGHoverButton* btnSource() const { return btnSource_; }
  MGHoverButton* btnDest() const { return btnDest_; }
  MGHoverButton* btnSelectDestPath() const { return btnSelectDestPath_; }
  QLineEdit* lblCopySaveName() const { return lblCopySaveName_; }
  QLineEdit* lblSourcePath() const { return lblSourcePath_; }
  QLineEdit* txtDestPath() const { return txtDestPath_; }
  QLabel* lblDestPath() const { return lblDestPath_; }
  QLabel* lblCopyState() const { return lblCopyState_; }
  QLabel* copyPrentLab() const { return copyPrentLab_; }
  MGProgressIndicator* progressIndicator() const { return mgProgressIndicator_; }
  CopyAnimationView* copyAimView() const { return copyAimView_; }
  MGPullDownButton* pbtnCopyTo() const { return pbtnCopyTo_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  struct DiscCheckReply;
  struct BurnQuestion {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<bool> answer;
  };

  void buildWindow();
  void windowDidLoad();
  void fillCopyToMenu();
  void setControlsEnabled(bool enabled);
  void showSheet(const QString& message);
  void beginCopying();
  void runOperation();
  void cancelCopy(bool ask);
  bool confirmStopBurn();
  bool isBurning() const;
  void doSomethingAfterAllDown(bool success);
  void showResult(bool success);
  void askForBlankDisc(const std::shared_ptr<BurnQuestion>& question);
  void askForBlankDiscAgain(const std::shared_ptr<BurnQuestion>& question, const QString& message);
  // Asks the chosen drive whether it holds a fitting blank disc on a thread
  // of its own; `then` runs on the main thread unless the check was ended
  // (endDiscCheck(), a close) meanwhile. The thread holds the drive and its
  // recorder itself and only asks: the answer is judged here, so that a
  // quit during a slow answer (which destroys the drive list, the recorder
  // and the texts) leaves the thread nothing of them to touch.
  void checkDiscLater(std::function<void(bool valid, const QString& tip)> then);
  void discCheckAnswered(int generation, const std::optional<platform::DiscMediaFacts>& facts);
  void endDiscCheck();
  // Stops the job without waiting for it, answers a pending question and
  // detaches the window from the controller.
  void letJobGo();
  void answerQuestion(const std::shared_ptr<BurnQuestion>& question, bool burn);
  // Answers a pending same-drive question with no.
  void dropPendingQuestion();
  void setState(State state);
  void placeTargetPicture(bool copying);

  std::unique_ptr<MediaDVDController> dvdcopyer_;
  MediaLoaderCtr* mediaLoaderCtr_ = nullptr;
  IM_MediaItemList creatorVideosArr_;
  int copySourceType_ = kSourceNone;
  int copyDestType_ = kTargetFolder;
  int sourceDeviceIdx_ = -1;
  int cdIndex_ = 0;
  bool bNeedDiscPresent_ = false;
  double fTotalMediaVolume_ = 0;
  State state_ = State::Idle;
  bool userCancelled_ = false;
  bool closeWhenStopped_ = false;
  QString lastErrorText_;
  // What the running job writes, and the name shown.
  QString jobTarget_;
  QString jobName_;
  int jobDestType_ = kTargetFolder;
  int jobSourceType_ = kSourceNone;

  std::mutex questionMutex_;
  std::shared_ptr<BurnQuestion> pendingQuestion_;
  // The window is closing (the close confirmed, a quit, the window going):
  // a same-drive question is answered no, and the end reports nothing.
  bool closing_ = false;  // under questionMutex_
  // The open "Stop it and close the window?" question, and the blank-disc one.
  QPointer<MGMessageBox> closeQuestion_;
  bool blankDiscBoxOpen_ = false;
  // The blank-disc check before a burn: running, and its generation (a
  // newer one drops an older answer).
  bool checkingDisc_ = false;
  int discCheck_ = 0;
  // What runs with the answer of the newest check, and the source size it
  // is judged against.
  std::function<void(bool, const QString&)> discCheckThen_;
  double discCheckTotal_ = 0;
  // The way back from the checks' threads; closed when the window goes.
  std::shared_ptr<DiscCheckReply> discCheckReply_;

  BackgroundView* titleBarView_ = nullptr;
  QLabel* titleBarText_ = nullptr;
  MGHoverButton* btnStartCopy_ = nullptr;
  MGHoverButton* btnSource_ = nullptr;
  MGHoverButton* btnDest_ = nullptr;
  MGHoverButton* btnSelectDestPath_ = nullptr;
  QLabel* srcImageView_ = nullptr;
  QLabel* destImageView_ = nullptr;
  QLabel* lblChossefile_ = nullptr;
  QLabel* lblCopyTo_ = nullptr;
  QLabel* lblName_ = nullptr;
  QLabel* lblDestPath_ = nullptr;
  QLabel* lblCopyState_ = nullptr;
  QLineEdit* lblCopySaveName_ = nullptr;
  QLineEdit* lblSourcePath_ = nullptr;
  QLineEdit* txtDestPath_ = nullptr;
  MGPullDownButton* pbtnCopyTo_ = nullptr;
  MGProgressIndicator* mgProgressIndicator_ = nullptr;
  QLabel* copyPrentLab_ = nullptr;
  CopyAnimationView* copyAimView_ = nullptr;
};
