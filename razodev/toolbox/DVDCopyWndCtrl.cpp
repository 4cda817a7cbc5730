#include "DVDCopyWndCtrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <thread>

#include "AlertSoundPlayer.h"
#include "BackgroundView.h"
#include "Bundle.h"
#include "CMMenu.h"
#include "CMMenuItem.h"
#include "CommonFunUI.h"
#include "CopyAnimationView.h"
#include "DVDSourcePathKind.h"
#include "DVDWorkFiles.h"
#include "IM_Logger.h"
#include "MGHoverButton.h"
#include "MGMessageBox.h"
#include "MGProgressIndicator.h"
#include "MGPullDownButton.h"
#include "MainThread.h"
#include "MediaDVDCommon.h"
#include "MediaDVDController.h"
#include "MediaLoaderCtr.h"
#include "UIManager.h"
#include "UserDefaults.h"
#include "UserDefaultsKeys.h"

namespace {

QString localized(const char* key) { return platform::LocalizedString(QString::fromUtf8(key)); }

const QString kCopySelectedPathKey = QStringLiteral("CopyVideoExporterSelectedPath");
const QColor kBackColor(70, 66, 67);
const QColor kLabelColor(214, 210, 211);
const QColor kStateColor(160, 200, 255);

// The source picture, the lights and the target picture take this much of
// the animation's stage (750 points wide); the rest is split to both sides.
constexpr int kAnimationShift = (CopyAnimationView::kStageWidth -
                                 (100 + CopyAnimationView::kGap + CopyAnimationView::kLightsWidth +
                                  CopyAnimationView::kGap + 120)) /
                                2;

QLabel* makeLabel(const QString& text, QWidget* parent, const QRect& frame,
                  Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(frame);
  label->setAlignment(align);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, kLabelColor);
  label->setPalette(p);
  return label;
}

QLineEdit* makeField(QWidget* parent, const QRect& frame, bool readOnly) {
  auto* field = new QLineEdit(parent);
  field->setGeometry(frame);
  field->setReadOnly(readOnly);
  return field;
}

void skinChooser(MGHoverButton* button) {
  button->setDrawMode(0);
  button->setImageName(QStringLiteral("MainSlice"));
  button->setNormalSliceName(QStringLiteral("Slice-picture-184_"));
  button->setHoverSliceName(QStringLiteral("Slice-picture-184_"));
  button->setDownSliceName(QStringLiteral("Slice-picture-186_"));
}

QPixmap illustration(const QString& name) {
  const QImage image = UIManager::sliceNamedInIllustration(name);
  return image.isNull() ? QPixmap() : QPixmap::fromImage(image);
}

bool isFileTarget(int kind) { return kind >= DVDCopyWndCtrl::kTargetFolder; }

// One question to a drive about its medium. The drive and the recorder that
// answers for it are taken when the question is made and held here: the
// drive list and the recorder themselves are the application's, and a quit
// destroys them even while an answer is still awaited.
struct DiscQuery {
  std::optional<platform::OpticalDrive> drive;  // none: no such drive
  std::shared_ptr<platform::DiscRecorderBackend> recorder;

  static DiscQuery of(int driveIndex) {
    DiscQuery query;
    const QList<platform::OpticalDrive> drives = platform::DriveList::share().opticalDrives();
    if (driveIndex >= 0 && driveIndex < drives.size()) query.drive = drives.at(driveIndex);
    query.recorder = platform::DiscRecorder::share().backend();
    return query;
  }
  // The drive's answer; none when there is no such drive.
  std::optional<platform::DiscMediaFacts> ask() const {
    if (!drive || !recorder) return std::nullopt;
    return recorder->mediaFacts(*drive);
  }
};

// True for a blank disc with room for totalMB; *tip says why not.
bool judgeDisc(const std::optional<platform::DiscMediaFacts>& facts, double totalMB, QString* tip) {
  QString message;
  if (!facts || !facts->mediaPresent())
    message = localized("There is no disc in the drive, please insert a blank disc.");
  else if (!facts->isBlank())
    message = localized("The target disc is not blank, please insert a new one.");
  else if (double(facts->freeBlocks) * 2048.0 / 1048576.0 < totalMB)
    message = localized("File size exceeds DVD capacity,try again with another blank disc.");
  if (tip) *tip = message;
  return message.isEmpty();
}

}  // namespace

// The way back from a drive check's thread to the window. The window closes
// it when it goes; the thread posts only while it is open, under its lock,
// so the window it posts to is there (and Qt drops what a window that goes
// later has not yet run).
struct DVDCopyWndCtrl::DiscCheckReply {
  std::mutex mutex;
  DVDCopyWndCtrl* window = nullptr;
};

// ============================================================== construction

DVDCopyWndCtrl::DVDCopyWndCtrl(QWidget* parent)
    : QDialog(parent), discCheckReply_(std::make_shared<DiscCheckReply>()) {
  discCheckReply_->window = this;
  setObjectName(QStringLiteral("DVDCopyWnd"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setAcceptDrops(true);
  buildWindow();
  windowDidLoad();
}

DVDCopyWndCtrl::~DVDCopyWndCtrl() {
  {
    // A drive check still waiting for its answer drops it.
    std::lock_guard<std::mutex> lock(discCheckReply_->mutex);
    discCheckReply_->window = nullptr;
  }
  // A job still running (after a quit) is stopped and let go: it ends on
  // its own thread when the read under way comes back, and reports to
  // nobody, since the window is detached from the controller first.
  letJobGo();
  if (mediaLoaderCtr_) mediaLoaderCtr_->setDelegate(nullptr);
  if (pbtnCopyTo_) pbtnCopyTo_->setCmmenu(nullptr);
}

void DVDCopyWndCtrl::buildWindow() {
  setWindowTitle(localized("DVD Copy"));
  setFixedSize(kWindowWidth, kWindowHeight);

  titleBarView_ = new BackgroundView(this);
  titleBarView_->setGeometry(0, 0, kWindowWidth, kTitleBarHeight);
  titleBarText_ = new QLabel(titleBarView_);
  titleBarText_->setGeometry(0, 0, kWindowWidth, kTitleBarHeight);
  titleBarText_->setAlignment(Qt::AlignCenter);

  // The two pictures with their buttons.
  srcImageView_ = new QLabel(this);
  srcImageView_->setGeometry(150, 50, 120, 90);
  destImageView_ = new QLabel(this);
  destImageView_->setGeometry(530, 50, 120, 90);
  for (QLabel* picture : {srcImageView_, destImageView_}) picture->setAlignment(Qt::AlignCenter);
  btnSource_ = new MGHoverButton(this);
  btnSource_->setObjectName(QStringLiteral("btnSource"));
  btnSource_->setGeometry(198, 150, 24, 24);
  btnDest_ = new MGHoverButton(this);
  btnDest_->setObjectName(QStringLiteral("btnDest"));
  btnDest_->setGeometry(578, 150, 24, 24);

  // The rows.
  const int labelX = 30, labelW = 140, fieldX = 180, fieldW = 560;
  lblChossefile_ = makeLabel(localized("Choose file:"), this, QRect(labelX, 205, labelW, 24));
  lblSourcePath_ = makeField(this, QRect(fieldX, 205, fieldW, 24), true);
  lblSourcePath_->setObjectName(QStringLiteral("lblSourcePath"));
  lblCopyTo_ = makeLabel(localized("Copy to:"), this, QRect(labelX, 245, labelW, 24));
  pbtnCopyTo_ = new MGPullDownButton(this);
  pbtnCopyTo_->setObjectName(QStringLiteral("pbtnCopyTo"));
  pbtnCopyTo_->setGeometry(fieldX, 245, 260, 24);
  lblName_ = makeLabel(localized("Name:"), this, QRect(labelX, 285, labelW, 24));
  lblCopySaveName_ = makeField(this, QRect(fieldX, 285, fieldW, 24), false);
  lblCopySaveName_->setObjectName(QStringLiteral("lblCopySaveName"));
  lblDestPath_ = makeLabel(localized("Destination:"), this, QRect(labelX, 325, labelW, 24));
  txtDestPath_ = makeField(this, QRect(fieldX, 325, fieldW - 34, 24), true);
  txtDestPath_->setObjectName(QStringLiteral("txtDestPath"));
  btnSelectDestPath_ = new MGHoverButton(this);
  btnSelectDestPath_->setObjectName(QStringLiteral("btnSelectDestPath"));
  btnSelectDestPath_->setGeometry(fieldX + fieldW - 24, 325, 24, 24);

  // What runs: the animation over the upper part, then state, progress and the button.
  // The animation's stage is centred in its view, but its pictures and lights
  // (with the target picture after them) fill only the stage's left part:
  // the view reaches past the window's right edge so that they stand in the
  // middle of the window.
  copyAimView_ = new CopyAnimationView(QRect(0, kTitleBarHeight, kWindowWidth + 2 * kAnimationShift,
                                             kWindowHeight - kTitleBarHeight),
                                       this);
  lblCopyState_ =
      makeLabel(QString(), this, QRect(40, 405, 720, 24), Qt::AlignLeft | Qt::AlignVCenter);
  lblCopyState_->setObjectName(QStringLiteral("lblCopyState"));
  lblCopyState_->setWordWrap(false);
  mgProgressIndicator_ = new MGProgressIndicator(this);
  mgProgressIndicator_->setGeometry(40, 446, 640, 12);
  copyPrentLab_ =
      makeLabel(QString(), this, QRect(690, 440, 70, 24), Qt::AlignLeft | Qt::AlignVCenter);
  btnStartCopy_ = new MGHoverButton(this);
  btnStartCopy_->setObjectName(QStringLiteral("btnStartCopy"));
  btnStartCopy_->setGeometry(kWindowWidth - 40 - 130, kWindowHeight - 62, 130, 32);

  connect(btnSource_, &QAbstractButton::clicked, this, [this] { importFile(); });
  connect(btnDest_, &QAbstractButton::clicked, this, [this] {
    if (showLocalSavePath()) selectDestPath();
  });
  connect(btnSelectDestPath_, &QAbstractButton::clicked, this, [this] { selectDestPath(); });
  connect(btnStartCopy_, &QAbstractButton::clicked, this, [this] { startCopy(); });
}

void DVDCopyWndCtrl::windowDidLoad() {
  // 1. Title bar and background.
  titleBarView_->setBackgroundColor(kBackColor);
  titleBarText_->setText(localized("DVD Copy"));
  QPalette tp = titleBarText_->palette();
  tp.setColor(QPalette::WindowText, Qt::white);
  titleBarText_->setPalette(tp);
  QPalette p = palette();
  p.setColor(QPalette::Window, kBackColor);
  setPalette(p);
  setAutoFillBackground(true);
  QPalette sp = lblCopyState_->palette();
  sp.setColor(QPalette::WindowText, kStateColor);
  lblCopyState_->setPalette(sp);
  // 2. Source and target buttons and pictures.
  skinChooser(btnSource_);
  skinChooser(btnDest_);
  skinChooser(btnSelectDestPath_);
  srcImageView_->setPixmap(illustration(QStringLiteral("illustration-168_")));
  destImageView_->setPixmap(illustration(QStringLiteral("illustration-168_")));
  btnSource_->setToolTip(localized("Choose the DVD to copy"));
  btnDest_->setToolTip(localized("Choose the destination folder"));
  btnSelectDestPath_->setToolTip(localized("Choose the destination folder"));
  // 3. Progress bar.
  mgProgressIndicator_->setMinValue(0);
  mgProgressIndicator_->setMaxValue(100);
  // 4. The "Copy to:" menu.
  fillCopyToMenu();
  // 5. Button, animation and progress hidden.
  btnStartCopy_->setButtonDisplayType(5);
  btnStartCopy_->setTitle(localized("Copy"));
  btnStartCopy_->setEnabled(false);
  copyAimView_->hide();
  copyPrentLab_->hide();
  mgProgressIndicator_->hide();
  // 6. The target folder.
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  QString folder = defaults.stringForKey(kCopySelectedPathKey);
  if (folder.isEmpty()) {
    folder = defaults.stringForKey(KUDKeyBurnVideoExporterCustomizePath);
    defaults.setString(folder, kCopySelectedPathKey);
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) QDir().mkpath(folder);
  }
  txtDestPath_->setText(folder);
  showLocalSavePath();
  // 7. The copy engine.
  dvdcopyer_ = std::make_unique<MediaDVDController>();
  setState(State::Idle);
}

void DVDCopyWndCtrl::fillCopyToMenu() {
  auto menu = std::make_shared<CMMenu>(QString());
  const QStringList drives = MediaDVDCommon::drDeviceNames();
  for (int i = 0; i < drives.size(); ++i) {
    auto item = CMMenuItem::menuItemWithTitle(
        drives[i], QStringLiteral("changedCopyTpe:"),
        [this, i](CMMenuItem*) { changedCopyTpe(kTargetDisc, i); }, QString());
    item->setTag(kTargetDisc);
    item->setRepresentedObject(i);
    menu->addItem(item);
  }
  const std::pair<const char*, int> files[] = {
      {"DVD Folder", kTargetFolder}, {"ISO File", kTargetISO}, {"DVDMedia", kTargetBundle}};
  for (const auto& [title, tag] : files) {
    const int kind = tag;
    auto item = CMMenuItem::menuItemWithTitle(
        localized(title), QStringLiteral("changedCopyTpe:"),
        [this, kind](CMMenuItem*) { changedCopyTpe(kind, 0); }, QString());
    item->setTag(tag);
    menu->addItem(item);
  }
  pbtnCopyTo_->setCmmenu(menu);
  pbtnCopyTo_->selectItemAtIndex(pbtnCopyTo_->numberOfItems() - 3);
  copyDestType_ = kTargetFolder;
  cdIndex_ = 0;
}

// ============================================================== opening

void DVDCopyWndCtrl::runModal(QWidget* mainWindow) {
  QRect parent = mainWindow ? mainWindow->frameGeometry() : QRect();
  if (parent.isEmpty()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      parent = screen->availableGeometry();
  }
  if (!parent.isEmpty()) move(parent.center() - QPoint(width() / 2, height() / 2));
  setWindowModality(Qt::ApplicationModal);
  raise();
  exec();
}

void DVDCopyWndCtrl::stopForQuit() {
  endDiscCheck();
  if (state_ == State::Idle) return;
  IM_Logger::share().info("DVDCopyWndCtrl: the application quits, the copy stops");
  // The job is stopped but not waited for (a read of a damaged disc can
  // take minutes); what it wrote is removed when it ends, or at the next
  // start when the process is gone first. Its controller goes with it: a
  // copy started in this window later has a controller of its own, whose
  // job waits on the copy queue until the stopped one has ended.
  letJobGo();
  dvdcopyer_ = std::make_unique<MediaDVDController>();
  closeWhenStopped_ = true;
  doSomethingAfterAllDown(false);
}

void DVDCopyWndCtrl::letJobGo() {
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    closing_ = true;
  }
  dropPendingQuestion();
  if (!dvdcopyer_) return;
  if (state_ != State::Idle) {
    userCancelled_ = true;
    dvdcopyer_->stopCopy();
  }
  // Waits for a same-drive question still being asked on the queue's
  // thread, which the close has just answered.
  dvdcopyer_->setDeleate(nullptr);
}

// ============================================================== closing

void DVDCopyWndCtrl::closeEvent(QCloseEvent* event) {
  if (state_ == State::Idle) {
    endDiscCheck();  // a check still running is dropped
    {
      std::lock_guard<std::mutex> lock(questionMutex_);
      closing_ = true;
    }
    QDialog::closeEvent(event);
    return;
  }
  event->ignore();
  if (blankDiscBoxOpen_ || closeWhenStopped_ || closeQuestion_) return;
  const QString message =
      isBurning() ? localized(
                        "A disc is being burned. Stopping now can leave the disc unusable. "
                        "Stop the copy and close the window?")
                  : localized("A DVD copy is running. Stop it and close the window?");
  // Kept, so that the end of the copy can take the question away.
  MGMessageBox* box = new MGMessageBox;
  closeQuestion_ = box;
  box->setFrameOriginWithParentRect(frameGeometry());
  box->setTitle(localized("DVD Copy"));
  box->setMessage(message);
  box->setDefaultButton(localized("Stop"));
  box->setOtherButton(localized("Continue"));
  box->setNote(QStringLiteral(""));
  box->setImage(UIManager::sliceNamedInMain(QStringLiteral("MessageBox_Qustion")));
  const int answer = box->runModal();
  if (closeQuestion_) closeQuestion_->deleteLater();
  closeQuestion_ = nullptr;
  if (answer != 1) return;  // kept, or taken away by the copy's end
  if (state_ == State::Idle) {  // "Stop" as the copy ended: nothing left to stop
    QDialog::reject();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    closing_ = true;
  }
  closeWhenStopped_ = true;
  cancelCopy(false);
}

void DVDCopyWndCtrl::reject() {
  // Escape comes here: while the one button is "Cancel" (a copy runs, or the
  // blank disc is being checked) it does what that button does, and the
  // window stays; a stop already on its way is waited for.
  if (checkingDisc_) {
    endDiscCheck();
    return;
  }
  if (state_ == State::Copying || state_ == State::AskingForDisc) {
    cancelCopy(true);
    return;
  }
  if (state_ != State::Idle) return;
  QDialog::reject();
}

// ============================================================== import

void DVDCopyWndCtrl::importFile() {
  if (state_ != State::Idle) return;
  if (!mediaLoaderCtr_) {
    mediaLoaderCtr_ = new MediaLoaderCtr(this);
    mediaLoaderCtr_->setDelegate(this);
  }
  mediaLoaderCtr_->runSheetForWindow(this, 8, QStringList());
}

void DVDCopyWndCtrl::loadMediaFromMediaBrowser(const QStringList& paths) {
  if (state_ != State::Idle) return;
  if (!MediaLoaderCtr::isShouldAcceptDragWithType(9, paths)) return;
  if (!mediaLoaderCtr_) {
    mediaLoaderCtr_ = new MediaLoaderCtr(this);
    mediaLoaderCtr_->setDelegate(this);
  }
  mediaLoaderCtr_->runSheetForWindow(this, 9, paths);
}

void DVDCopyWndCtrl::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (state_ == State::Idle && !urls.isEmpty() && urls.first().isLocalFile() &&
      MediaLoaderCtr::isShouldAcceptDragWithType(9, {urls.first().toLocalFile()}))
    event->acceptProposedAction();
}

void DVDCopyWndCtrl::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  loadMediaFromMediaBrowser({QDir::cleanPath(urls.first().toLocalFile())});
}

void DVDCopyWndCtrl::importFileDidEnd(MediaLoaderCtr*,
                                      const std::optional<IM_MediaItemList>& result,
                                      const std::optional<QVariantList>&) {
  if (!result || result->empty() || !result->front()) return;
  creatorVideosArr_ = *result;
  const QString path = creatorVideosArr_.front()->mediaPath();
  fTotalMediaVolume_ = getDvdSize(path);
  sourceDeviceIdx_ = -1;
  copySourceType_ = MediaDVDCommon::digMediaTypeWithSourcePath(path, &sourceDeviceIdx_);
  lblSourcePath_->setText(path);
  btnStartCopy_->setEnabled(true);
  const QFileInfo info(path);
  const QString ext = info.suffix().toLower();
  const QString name = (ext == QLatin1String("iso") || ext == QLatin1String("dvdmedia"))
                           ? info.completeBaseName()
                           : info.fileName();
  lblCopySaveName_->setText(name);
  IM_Logger::share().info(QStringLiteral("DVD copy source %1: kind %2, drive %3, %4 MB")
                              .arg(path)
                              .arg(copySourceType_)
                              .arg(sourceDeviceIdx_)
                              .arg(fTotalMediaVolume_, 0, 'f', 2));
}

double DVDCopyWndCtrl::getDvdSize(const QString& path) {
  // By the kind the copy takes it for: a DVD folder named "Movie.iso" is
  // copied as a folder, and its folder entry's few bytes would let the room
  // checks pass a DVD that cannot fit.
  if (DVDSourcePathKindOf(path) != DVDSourcePathKind::Image)
    return MediaDVDCommon::getDiscSize(path);
  return double(QFileInfo(path).size()) / 1024.0 / 1024.0;
}

// ============================================================== target

void DVDCopyWndCtrl::changedCopyTpe(int tag, int driveIndex) {
  copyDestType_ = tag;
  cdIndex_ = tag == kTargetDisc ? driveIndex : 0;
  showLocalSavePath();
}

bool DVDCopyWndCtrl::showLocalSavePath() {
  const int count = pbtnCopyTo_->numberOfItems();
  const int index = pbtnCopyTo_->indexOfSelectedItem();
  const bool file = index >= count - 3 && index < count;
  lblDestPath_->setVisible(file);
  txtDestPath_->setVisible(file);
  btnSelectDestPath_->setVisible(file);
  return file;
}

void DVDCopyWndCtrl::selectDestPath() {
  if (state_ != State::Idle) return;
  const QString start = platform::UserDefaults::standard().stringForKey(kCopySelectedPathKey);
  QFileDialog panel(this, localized("Choose the destination folder"), start);
  panel.setObjectName(QStringLiteral("DVDCopyDestinationPanel"));
  panel.setOption(QFileDialog::DontUseNativeDialog, true);
  panel.setFileMode(QFileDialog::Directory);
  panel.setOption(QFileDialog::ShowDirsOnly, true);
  panel.setWindowModality(Qt::WindowModal);
  if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) return;
  const QString folder = QDir::cleanPath(panel.selectedFiles().first());
  txtDestPath_->setText(folder);
  platform::UserDefaults::standard().setString(folder, kCopySelectedPathKey);
}

QString DVDCopyWndCtrl::targetPath() const {
  QString path = QDir(txtDestPath_->text()).filePath(lblCopySaveName_->text());
  if (copyDestType_ == kTargetBundle) path += QStringLiteral(".dvdmedia");
  if (copyDestType_ == kTargetISO) path += QStringLiteral(".iso");
  return path;
}

// ============================================================== checks

void DVDCopyWndCtrl::showSheet(const QString& message) {
  MGMessageBox::beginSheetMessage(message, localized("OK"), QString(), QImage(), QSize(), this);
}

QString DVDCopyWndCtrl::rightFileNameLength(const QString& name) {
  return name.size() <= kMaxNameLength ? name : name.left(kMaxNameLength);
}

bool DVDCopyWndCtrl::checkTextString() {
  const QString name = lblCopySaveName_->text();
  if (name.contains(QLatin1Char(':')) || name.contains(QLatin1Char('\\')) ||
      name.contains(QLatin1Char('/'))) {
    showSheet(localized("Invalid filename!"));
    lblCopySaveName_->clear();
    return false;
  }
  if (name.size() > kMaxNameLength) lblCopySaveName_->setText(rightFileNameLength(name));
  return true;
}

bool DVDCopyWndCtrl::isValidFilePath(const QString& path) {
  return path.size() <= 1023 && QFileInfo(path).fileName().size() < 128;
}

bool DVDCopyWndCtrl::isAllowSaveToLocal() {
  const double size = fTotalMediaVolume_;
  const double free = MediaDVDCommon::getLocalSize(QDir::homePath());
  const int kind = MediaDVDCommon::digMediaTypeWithSourcePath(lblSourcePath_->text(), nullptr);
  const bool discOrIso = copyDestType_ == kTargetDisc || copyDestType_ == kTargetISO;
  double factor = 0;
  if (kind == kSourceDisc)
    factor = discOrIso ? 2 : 0;
  else if (kind == kSourceFolder)
    factor = discOrIso ? 1 : 0;
  else if (kind == kSourceISO)
    factor = copyDestType_ == kTargetISO ? 1 : 0;
  if (factor * size > free) {
    showSheet(localized("No enough space available for temporary files, please free up %0.2f MB "
                        "disc space.")
                  .replace(QStringLiteral("%0.2f"), QString::number(factor * size - free, 'f', 2)));
    return false;
  }
  if (copyDestType_ == kTargetDisc) return true;
  const QString target = txtDestPath_->text();
  const QString parent = QFileInfo(targetPath()).absolutePath();
  double local = MediaDVDCommon::getLocalSize(parent);
  if (!(target.size() > 9 && target.startsWith(QLatin1String("/Volumes/"), Qt::CaseInsensitive)))
    local -= factor * size;
  if (!QFileInfo(parent).isWritable()) {
    showSheet(
        localized("No write privilege for the target directory, please specify a new directory."));
    return false;
  }
  if (size > local) {
    showSheet(localized("No enough space available on the hard disc, please free up %0.2f MB disc "
                        "space.")
                  .replace(QStringLiteral("%0.2f"), QString::number(size - local, 'f', 2)));
    return false;
  }
  return true;
}

bool DVDCopyWndCtrl::isValidDiscToBurn(QString* tip) const {
  // The drive the user chose, not the first one.
  return discCheck(cdIndex_, fTotalMediaVolume_, tip);
}

bool DVDCopyWndCtrl::discCheck(int driveIndex, double totalMB, QString* tip) {
  return judgeDisc(DiscQuery::of(driveIndex).ask(), totalMB, tip);
}

bool DVDCopyWndCtrl::readyToCopy(bool* checkDisc) {
  if (checkDisc) *checkDisc = false;
  if (!checkTextString()) return false;
  if (lblCopySaveName_->text().trimmed().isEmpty()) {
    showSheet(
        localized("You have not named your disc yet. Please enter a valid name for your disc."));
    lblCopySaveName_->setFocus();
    return false;
  }
  if (copySourceType_ == kSourceNone || lblSourcePath_->text().isEmpty()) {
    showSheet(localized("Please choose a DVD folder, an ISO file or a disc to copy first."));
    return false;
  }
  const QString target = targetPath();
  if (copyDestType_ == kTargetDisc) {
    if (!isAllowSaveToLocal()) return false;
    if (copySourceType_ != kSourceDisc) {
      bNeedDiscPresent_ = true;
      showLocalSavePath();
    } else if (cdIndex_ == sourceDeviceIdx_) {
      return true;  // the same drive: a blank disc is asked for once the image is made
    }
    // The drive is asked off the main thread; the copy starts with the
    // answer (see startCopy).
    if (checkDisc) *checkDisc = true;
    return true;
  }
  const QString source = QDir::cleanPath(lblSourcePath_->text());
  if (target.compare(source, Qt::CaseInsensitive) == 0) {
    showSheet(localized("Destination file is the same as the source file!"));
    return false;
  }
  // A target inside the source folder (or the source inside the target's
  // name) would copy the DVD into itself.
  if (DVDSourcePathKindIsFolder(DVDSourcePathKindOf(source)) &&
      (target + QLatin1Char('/')).startsWith(source + QLatin1Char('/'))) {
    showSheet(
        localized("The destination is inside the source folder, please choose another "
                  "destination folder."));
    return false;
  }
  const QFileInfo targetInfo(target);
  if (!isValidFilePath(QDir(targetInfo.absolutePath()).filePath(targetInfo.completeBaseName()))) {
    showSheet(localized("Invalid filename or directory!"));
    return false;
  }
  // The disk counts a name in bytes, not letters: a name of 90 Chinese
  // letters is 270 bytes, more than most disks take. Found now, not when
  // the finished copy is to take its name.
  QString tooLong;
  if (!DVDWorkFiles::checkTargetName(target,
                                     copyDestType_ == kTargetISO ? DVDWorkFiles::TargetKind::File
                                                                 : DVDWorkFiles::TargetKind::Folder,
                                     &tooLong)) {
    showSheet(tooLong);
    return false;
  }
  if (targetInfo.exists() || targetInfo.isSymLink()) {
    showSheet(localized("An item with the same name already exists, please use a different name."));
    return false;
  }
  if (!QFileInfo(targetInfo.absolutePath()).isDir()) {
    showSheet(localized("The target directory does not exist, please specify a new directory."));
    return false;
  }
  return isAllowSaveToLocal();
}

// ============================================================== copy

void DVDCopyWndCtrl::startCopy() {
  // One button starts and stops: whatever it has just become ("Cancel" under
  // a Copy, "Copy" again after a quick stop), the second click of a double
  // click must not press it. Counted from when this press is done with.
  const auto holdOff = qScopeGuard([this] { btnStartCopy_->holdOffMouseClicks(); });
  if (state_ == State::Copying) {
    cancelCopy(true);
    return;
  }
  if (state_ != State::Idle) return;
  if (checkingDisc_) {  // "Cancel" while the blank disc is checked
    endDiscCheck();
    return;
  }
  bool checkDisc = false;
  if (!readyToCopy(&checkDisc)) return;
  if (!checkDisc) {
    beginCopying();
    runOperation();
    return;
  }
  checkingDisc_ = true;
  setControlsEnabled(false);
  btnStartCopy_->setTitle(localized("Cancel"));
  checkDiscLater([this](bool valid, const QString& tip) {
    endDiscCheck();
    if (!valid) {
      showSheet(tip);
      return;
    }
    beginCopying();
    runOperation();
  });
}

void DVDCopyWndCtrl::endDiscCheck() {
  ++discCheck_;
  discCheckThen_ = nullptr;
  if (!checkingDisc_) return;
  checkingDisc_ = false;
  setState(state_);
}

void DVDCopyWndCtrl::checkDiscLater(std::function<void(bool, const QString&)> then) {
  const int generation = ++discCheck_;
  discCheckThen_ = std::move(then);
  discCheckTotal_ = fTotalMediaVolume_;
  // The drive's answer can take up to the tool's time limit: it is waited
  // for on a thread of its own, which may outlive the window and the
  // application's own objects (a quit does not wait for it). It asks once,
  // with the drive and recorder it holds, and hands the bare answer back;
  // a window that was closed or cancelled meanwhile (a newer generation)
  // ignores it.
  std::thread([reply = discCheckReply_, generation, query = DiscQuery::of(cdIndex_)] {
    const std::optional<platform::DiscMediaFacts> facts = query.ask();
    std::lock_guard<std::mutex> lock(reply->mutex);
    DVDCopyWndCtrl* window = reply->window;
    if (!window) return;
    QMetaObject::invokeMethod(
        window, [window, generation, facts] { window->discCheckAnswered(generation, facts); },
        Qt::QueuedConnection);
  }).detach();
}

void DVDCopyWndCtrl::discCheckAnswered(int generation,
                                       const std::optional<platform::DiscMediaFacts>& facts) {
  if (generation != discCheck_ || !discCheckThen_) return;
  QString tip;
  const bool valid = judgeDisc(facts, discCheckTotal_, &tip);
  // Taken first: `then` may start the next check.
  const std::function<void(bool, const QString&)> then = std::move(discCheckThen_);
  discCheckThen_ = nullptr;
  then(valid, tip);
}

void DVDCopyWndCtrl::beginCopying() {
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    closing_ = false;  // a window opened again
  }
  userCancelled_ = false;
  closeWhenStopped_ = false;
  lastErrorText_.clear();
  jobDestType_ = copyDestType_;
  jobSourceType_ = copySourceType_;
  jobName_ = lblCopySaveName_->text();
  jobTarget_ = copyDestType_ == kTargetDisc ? QString() : targetPath();
  setState(State::Copying);
  copyPrentLab_->setText(QStringLiteral(" "));
  mgProgressIndicator_->setDoubleValue(0);
  copyAimView_->show();
  copyAimView_->raise();
  placeTargetPicture(true);
  for (QWidget* w : std::initializer_list<QWidget*>{lblCopyState_, mgProgressIndicator_,
                                                    copyPrentLab_, btnStartCopy_, titleBarView_})
    w->raise();
  copyPrentLab_->show();
  mgProgressIndicator_->show();
  copyAimView_->showCopyAnimation();
}

void DVDCopyWndCtrl::runOperation() {
  MediaDVDController& c = *dvdcopyer_;
  c.prepareDVDCopyParam(QVariant(), fTotalMediaVolume_, 0);
  c.setDeleate(this);
  const QString name = jobName_;
  const QString source = lblSourcePath_->text();
  const QString folder = txtDestPath_->text();
  if (isFileTarget(copyDestType_) && !QFileInfo(folder).isDir()) QDir().mkpath(folder);
  const QString target = jobTarget_;
  switch (copySourceType_) {
    case kSourceFolder:
    case kSourceISO:
      if (copyDestType_ == kTargetFolder || copyDestType_ == kTargetBundle) {
        c.copyFolderToFolder(source, target);
      } else if (copyDestType_ == kTargetISO) {
        if (copySourceType_ == kSourceISO)
          c.copyISOToISO(source, target);
        else
          c.copyFolderToISO(source, target);
      } else {
        IM_Logger::share().info("index = %d", pbtnCopyTo_->indexOfSelectedItem());
        if (copySourceType_ == kSourceISO)
          c.copyISOToDisc(source, cdIndex_, name);
        else
          c.copyFolderToDisc(source, cdIndex_, name);
      }
      break;
    case kSourceDisc:
      if (copyDestType_ == kTargetISO)
        c.copyDiscToISO(sourceDeviceIdx_, target);
      else if (copyDestType_ != kTargetDisc)
        c.copyDiscToFolder(sourceDeviceIdx_, target);
      else if (cdIndex_ == sourceDeviceIdx_)
        c.copyTheSameDisc(sourceDeviceIdx_, name);
      else
        c.copyDiscToDisc(sourceDeviceIdx_, cdIndex_, name);
      break;
    default:
      IM_Logger::share().error("DVDCopyWndCtrl: no source to copy");
      doSomethingAfterAllDown(false);
      break;
  }
}

bool DVDCopyWndCtrl::isBurning() const {
  if (!dvdcopyer_) return false;
  const int status = dvdcopyer_->curDVDStatus();
  return status == 4 || status == 7 || status == 8;
}

bool DVDCopyWndCtrl::confirmStopBurn() {
  const int answer = MGMessageBox::question(
      localized("A disc is being burned. Stopping the burn now can leave the disc unusable. Stop "
                "anyway?"),
      localized("DVD Copy"), localized("Stop"), localized("Continue"), QImage(), frameGeometry());
  return answer == 1;
}

void DVDCopyWndCtrl::cancelCopy(bool ask) {
  if (state_ != State::Copying && state_ != State::AskingForDisc) return;
  if (ask && isBurning() && !confirmStopBurn()) return;
  if (state_ == State::Idle || state_ == State::Cancelling) return;  // ended while asking
  userCancelled_ = true;
  setState(State::Cancelling);
  dropPendingQuestion();
  dvdcopyer_->stopCopy();
}

// ============================================================== controller reports

void DVDCopyWndCtrl::dvdControlDidStart(MediaDVDController*) {
  IM_Logger::share().info("dvdControlDidStart");
}

void DVDCopyWndCtrl::dvdControlDvdInOut(MediaDVDController*, bool inserted,
                                        const QString& stateInfo) {
  IM_Logger::share().info(
      QStringLiteral("dvdControl:(MediaDVDController*)ctrl dvdInOut: %1 %2")
          .arg(inserted ? QStringLiteral("YES") : QStringLiteral("NO"), stateInfo));
}

void DVDCopyWndCtrl::dvdControlDidRecieveProgress(MediaDVDController*, double progress) {
  // ISO steps report from the ISO maker's thread.
  if (!platform::MainThread::isMainThread()) {
    QPointer<DVDCopyWndCtrl> self(this);
    platform::MainThread::post([self, progress] {
      if (self) self->dvdControlDidRecieveProgress(self->dvdcopyer_.get(), progress);
    });
    return;
  }
  if (state_ == State::Idle) return;
  mgProgressIndicator_->setDoubleValue(progress);
  copyPrentLab_->setText(QStringLiteral("%1%").arg(int(progress)));
}

void DVDCopyWndCtrl::dvdControlDidFinish(MediaDVDController*, const BurnhollowError* error) {
  if (!error) {
    IM_Logger::share().info("dvdControl:(MediaDVDController*)ctrl didFinish:");
    return;
  }
  QString text = error->userInfo.value(MediaDVDErrorDescriptionKey).toString();
  if (text.isEmpty()) {
    for (const char* key : {"ErrorInfo", "info", "errorInfo"}) {
      text = error->userInfo.value(QString::fromLatin1(key)).toString();
      if (!text.isEmpty()) break;
    }
  }
  IM_Logger::share().info(QStringLiteral("result : %1 (%2)").arg(text).arg(error->code));
  if (!platform::MainThread::isMainThread()) {
    QPointer<DVDCopyWndCtrl> self(this);
    platform::MainThread::post([self, text] {
      if (self && self->lastErrorText_.isEmpty()) self->lastErrorText_ = text;
    });
    return;
  }
  if (lastErrorText_.isEmpty()) lastErrorText_ = text;
}

std::optional<bool> DVDCopyWndCtrl::dvdControlAllReadyToBurn(MediaDVDController*) {
  // The copy queue's thread: the user is asked on the main thread while
  // this thread waits for the answer. Nothing of the window is touched
  // after the question is handed over; a window that closes answers no.
  auto question = std::make_shared<BurnQuestion>();
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    if (closing_) return false;
    pendingQuestion_ = question;
    QMetaObject::invokeMethod(
        this, [this, question] { askForBlankDisc(question); }, Qt::QueuedConnection);
  }
  std::unique_lock<std::mutex> lock(question->mutex);
  question->answered.wait(lock, [&] { return question->answer.has_value(); });
  return *question->answer;
}

void DVDCopyWndCtrl::askForBlankDisc(const std::shared_ptr<BurnQuestion>& question) {
  {
    std::lock_guard<std::mutex> lock(question->mutex);
    if (question->answer) return;  // answered no already (cancel, close)
  }
  setState(State::AskingForDisc);
  askForBlankDiscAgain(question,
                       localized("The disc has been copied. Take it out of the drive, insert a "
                                 "blank disc and press Burn."));
}

void DVDCopyWndCtrl::askForBlankDiscAgain(const std::shared_ptr<BurnQuestion>& question,
                                          const QString& message) {
  blankDiscBoxOpen_ = true;
  const int answer =
      MGMessageBox::question(message, localized("Insert a Blank Disc"), localized("Burn"),
                             localized("Cancel"), QImage(), frameGeometry());
  blankDiscBoxOpen_ = false;
  {
    std::lock_guard<std::mutex> lock(question->mutex);
    if (question->answer) return;  // answered meanwhile
  }
  if (answer != 1) {
    userCancelled_ = true;
    setState(State::Cancelling);
    answerQuestion(question, false);
    return;
  }
  checkDiscLater([this, question](bool valid, const QString& tip) {
    {
      std::lock_guard<std::mutex> lock(question->mutex);
      if (question->answer) return;  // cancelled or closed while the drive was asked
    }
    if (!valid) {
      askForBlankDiscAgain(
          question, tip + QLatin1Char('\n') + localized("Insert a blank disc and press Burn."));
      return;
    }
    setState(State::Copying);
    answerQuestion(question, true);
  });
}

void DVDCopyWndCtrl::answerQuestion(const std::shared_ptr<BurnQuestion>& question, bool burn) {
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    if (pendingQuestion_ == question) pendingQuestion_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(question->mutex);
    if (!question->answer) question->answer = burn;
  }
  question->answered.notify_all();
}

void DVDCopyWndCtrl::dropPendingQuestion() {
  std::shared_ptr<BurnQuestion> question;
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    question = pendingQuestion_;
  }
  if (question) answerQuestion(question, false);
}

void DVDCopyWndCtrl::dvdControlDidStop(MediaDVDController*) {
  IM_Logger::share().info("dvdControlDidStop");
  doSomethingAfterAllDown(false);
}

void DVDCopyWndCtrl::dvdControlAllFinish(MediaDVDController*) {
  IM_Logger::share().info("dvdControlAllFinish");
  doSomethingAfterAllDown(true);
}

// ============================================================== end

void DVDCopyWndCtrl::setControlsEnabled(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{lblCopySaveName_, lblSourcePath_, txtDestPath_,
                                       btnSelectDestPath_, btnSource_, btnDest_, pbtnCopyTo_})
    w->setEnabled(enabled);
}

void DVDCopyWndCtrl::setState(State state) {
  state_ = state;
  switch (state) {
    case State::Idle:
      setControlsEnabled(true);
      btnStartCopy_->setTitle(localized("Copy"));
      btnStartCopy_->setEnabled(!lblSourcePath_->text().isEmpty());
      lblCopyState_->clear();
      break;
    case State::Copying:
      setControlsEnabled(false);
      btnStartCopy_->setTitle(localized("Cancel"));
      btnStartCopy_->setEnabled(true);
      lblCopyState_->setText(jobDestType_ == kTargetDisc ? localized("Copying to the disc…")
                                                         : localized("Copying…"));
      break;
    case State::Cancelling:
      btnStartCopy_->setTitle(localized("Cancelling…"));
      btnStartCopy_->setEnabled(false);
      lblCopyState_->setText(localized("Cancelling…"));
      break;
    case State::AskingForDisc:
      btnStartCopy_->setEnabled(false);
      lblCopyState_->setText(localized("Waiting for a blank disc…"));
      break;
  }
}

void DVDCopyWndCtrl::placeTargetPicture(bool copying) {
  if (!copying) {
    destImageView_->setGeometry(530, 50, 120, 90);
    return;
  }
  // At the end of the row of lights, on the animation's stage.
  const QRect stage =
      CopyAnimationView::stageRect(copyAimView_->size()).translated(copyAimView_->pos());
  const int sourceWidth = 100;
  const int x = stage.x() + sourceWidth + CopyAnimationView::kGap +
                CopyAnimationView::kLightsWidth + CopyAnimationView::kGap;
  destImageView_->setGeometry(x, stage.y() + (stage.height() - 90) / 2, 120, 90);
  destImageView_->raise();
}

void DVDCopyWndCtrl::doSomethingAfterAllDown(bool success) {
  if (state_ == State::Idle) return;
  dropPendingQuestion();
  // "Stop it and close the window?" has no object any more.
  if (closeQuestion_) closeQuestion_->orderOutAndStopModal();
  const bool cancelled = userCancelled_;
  setState(State::Idle);
  copyAimView_->hide();
  copyPrentLab_->hide();
  mgProgressIndicator_->hide();
  placeTargetPicture(false);
  if (closeWhenStopped_) {
    closeWhenStopped_ = false;
    QTimer::singleShot(0, this, [this] { QDialog::reject(); });
    return;
  }
  if (cancelled && !success) return;  // the user's own cancel: nothing to report
  {
    std::lock_guard<std::mutex> lock(questionMutex_);
    if (closing_) return;  // a window that is closing reports nothing more
  }
  QPointer<DVDCopyWndCtrl> self(this);
  QTimer::singleShot(0, this, [self, success] {
    if (self) self->showResult(success);
  });
}

void DVDCopyWndCtrl::showResult(bool success) {
  if (success) {
    if (platform::UserDefaults::standard().boolForKey(KUDKeyGeneralAlertSound))
      AlertSoundPlayer::playResource(QStringLiteral("Finished"), QStringLiteral("wav"));
    if (!isFileTarget(jobDestType_)) {
      MGMessageBox::message(localized("The disc has been successfully burned."),
                            localized("Congratulations!"), QString(), localized("OK"),
                            UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-942_")),
                            frameGeometry());
      return;
    }
    // Said of a disc only where a disc was copied; then what was made, and where.
    const QString copied = jobSourceType_ == kSourceDisc
                               ? localized("The disc has been successfully copied.")
                               : localized("The DVD has been successfully copied.");
    const QString saved =
        (jobDestType_ == kTargetISO      ? localized("The ISO image is saved as \"%1\".")
         : jobDestType_ == kTargetBundle ? localized("The DVD media bundle is saved as \"%1\".")
                                         : localized("The DVD folder is saved as \"%1\"."))
            .arg(jobTarget_);
    const int answer = MGMessageBox::question(
        copied + QLatin1Char('\n') + saved, localized("Congratulations!"), localized("OK"),
        localized("Open Output"), UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-942_")),
        frameGeometry());
    if (answer == 2 && QFileInfo::exists(jobTarget_)) CommonFunUI::showFileInFinder(jobTarget_);
    return;
  }
  QString reason = lastErrorText_;
  if (reason.isEmpty()) reason = localized("The copy stopped before it was complete.");
  const QString advice =
      isFileTarget(jobDestType_)
          ? localized(
                "Nothing was saved under the name \"%1\". Check the source and the "
                "destination, then press Copy to try again.")
                .arg(QFileInfo(jobTarget_).fileName())
          : localized(
                "A disc whose burn failed may be unusable. Insert a new blank disc and "
                "press Copy to try again.");
  MGMessageBox::warning(reason, localized("DVD Copy Failed"), advice, localized("OK"), QImage(),
                        frameGeometry());
}
