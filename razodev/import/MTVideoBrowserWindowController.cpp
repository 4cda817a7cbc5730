#include "MTVideoBrowserWindowController.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>
#include <algorithm>

#include "ApplicationMainWindow.h"
#include "Bundle.h"
#include "CameraDeviceManager.h"
#include "CustomPopUpButton.h"
#include "IM_Logger.h"
#include "ImageBackgroundView.h"
#include "ImageNamed.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "MTMediaBrowserViewController.h"
#include "MTPlayerView.h"
#include "MTPlayerViewController.h"
#include "MTVIdeoBrowserWindowContentView.h"
#include "NotificationCenterAdditions.h"
#include "OTDataColleciton.h"

namespace {

IM_Logger& logger() { return IM_Logger::share(); }

QString localized(const QString& text) { return platform::Bundle::main().localizedString(text); }

// The sheet's window: the close box and Escape go through the controller.
class BrowserDialog : public QDialog {
 public:
  BrowserDialog(MTVideoBrowserWindowController* ctrl, QWidget* parent)
      : QDialog(parent), ctrl_(ctrl) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    if (ctrl_) ctrl_->windowShouldClose();
    event->accept();
  }
  void reject() override {
    if (ctrl_) ctrl_->cancle(nullptr);
  }

 public:
  QPointer<MTVideoBrowserWindowController> ctrl_;
};

}  // namespace

MTVideoBrowserWindowController::MTVideoBrowserWindowController(QObject* parent) : QObject(parent) {
  awakeFromNib();
}

MTVideoBrowserWindowController::~MTVideoBrowserWindowController() {
  CameraDeviceManager::sharedCameraDeviceManager().deleteDelegate(this);
  if (playerViewController_) playerViewController_->setDelegate(nullptr);
  if (mediaBrowserViewController_) mediaBrowserViewController_->setDelegate(nullptr);
  if (auto* dialog = static_cast<BrowserDialog*>(window_.data())) {
    dialog->ctrl_ = nullptr;
    // The grid and player views live in the window; their controllers go first.
    playerViewController_.reset();
    mediaBrowserViewController_.reset();
    delete dialog;
  }
}

void MTVideoBrowserWindowController::awakeFromNib() {
  logger().info("awakeFromNib create mediaBrowserViewController");
  auto* dialog = new BrowserDialog(this, nullptr);
  window_ = dialog;
  dialog->setWindowTitle(localized(QStringLiteral("Load Camcorder Files")));
  dialog->setAttribute(Qt::WA_TranslucentBackground);
  dialog->setFixedSize(kWidth, kHeight);
  contentStack_ = new QStackedLayout(dialog);
  contentStack_->setContentsMargins(0, 0, 0, 0);

  videoBrowserView_ = new MTVIdeoBrowserWindowContentView();
  contentStack_->addWidget(videoBrowserView_);

  cameraListPopUpButton_ = new CustomPopUpButton(videoBrowserView_);
  cameraListPopUpButton_->setUseSystemDraw(true);
  cameraListPopUpButton_->setGeometry(20, 14, 320, 26);
  QObject::connect(cameraListPopUpButton_, qOverload<int>(&QComboBox::activated), this,
                   &MTVideoBrowserWindowController::cameraItemChanged);

  videoView_ = new QWidget(videoBrowserView_);
  videoView_->setGeometry(12, 50, kWidth - 24, kHeight - 50 - kFooterHeight - 8);
  mediaBrowserViewController_ = std::make_unique<MTMediaBrowserViewController>(videoView_);
  mediaBrowserViewController_->setDelegate(this);
  mediaBrowserViewController_->view()->setGeometry(0, 0, videoView_->width(), videoView_->height());

  imageBackGroundView_ = new ImageBackgroundView(videoBrowserView_);
  imageBackGroundView_->setGeometry(0, kHeight - kFooterHeight, kWidth, kFooterHeight);
  const QImage footer = platform::imageNamed(QStringLiteral("footer_bg"));
  if (!footer.isNull()) imageBackGroundView_->setBackgroundImage(footer);
  imageBackGroundView_->setBackgroundColor(QColor(196, 196, 198));

  checkBox_ = new MGCheckButton(imageBackGroundView_);
  checkBox_->setTitle(localized(QStringLiteral("Select All")));
  checkBox_->setState(1);
  checkBox_->setGeometry(20, 15, 160, 22);
  checkBox_->setAction([this](QObject* sender) { selectAll(sender); });

  cancleButton_ = new MGHoverButton(imageBackGroundView_);
  cancleButton_->setButtonDisplayType(1);
  cancleButton_->setTitle(localized(QStringLiteral("Cancel")));
  cancleButton_->setGeometry(kWidth - 20 - 2 * 100 - 12, 12, 100, 28);
  cancleButton_->setAction([this](QObject* sender) { cancle(sender); });

  loadButton_ = new MGHoverButton(imageBackGroundView_);
  loadButton_->setButtonDisplayType(1);
  loadButton_->setTitle(localized(QStringLiteral("Load")));
  loadButton_->setGeometry(kWidth - 20 - 100, 12, 100, 28);
  loadButton_->setAction([this](QObject* sender) { loadAll(sender); });

  contentStack_->setCurrentWidget(videoBrowserView_);
  initCameraParameter();
}

bool MTVideoBrowserWindowController::showCustomDialog(QWidget* parent) {
  if (!window_) return false;
  QWidget* host = parent ? parent->window() : nullptr;
  if (window_->parentWidget() != host)
    window_->setParent(host, window_->windowFlags() | Qt::Dialog);
  window_->setWindowModality(host ? Qt::WindowModal : Qt::ApplicationModal);
  returnCode_ = -1;
  closing_ = false;
  if (host) {
    const QRect pf = host->geometry();
    window_->move(pf.x() + (pf.width() - kWidth) / 2, pf.y());
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  if (cameraList_.isEmpty()) cancle(nullptr);
  return false;
}

// ---- cameras ----------------------------------------------------------------

void MTVideoBrowserWindowController::initCameraParameter() {
  logger().info("initCameraParameter");
  CameraDeviceManager& manager = CameraDeviceManager::sharedCameraDeviceManager();
  cameraList_.clear();
  const int count = manager.cameraMediaItemCount();
  for (int i = 0; i < count; ++i)
    if (cameraMediaItemPtr camera = manager.cameraMediaItemAtIndex(i)) cameraList_.append(camera);
  manager.addDelegate(this);
  listening_ = true;
  QStringList ids;
  for (const auto& camera : cameraList_) ids << camera->serialNumberID();
  logger().info("Change CameraList %s", qUtf8Printable(ids.join(QStringLiteral(", "))));
  // A selected camera that left the list is no longer selected.
  if (selectedItem_ && !cameraList_.contains(selectedItem_)) selectedItem_.reset();
  clearSourceDict();
  reloadPopupButtonMune();
}

void MTVideoBrowserWindowController::clearSourceDict() {
  for (auto it = sourceDict_.begin(); it != sourceDict_.end();) {
    const bool listed = std::any_of(cameraList_.cbegin(), cameraList_.cend(),
                                    [&](const auto& c) { return c->serialNumberID() == it.key(); });
    it = listed ? std::next(it) : sourceDict_.erase(it);
  }
}

void MTVideoBrowserWindowController::reloadPopupButtonMune() {
  const QSignalBlocker quiet(cameraListPopUpButton_);
  cameraListPopUpButton_->clear();
  logger().info("reloadPopupButtonMune");
  for (const cameraMediaItemPtr& camera : cameraList_) {
    const QString title =
        camera->vendorName().isEmpty()
            ? camera->productName()
            : QStringLiteral("%1 %2").arg(camera->vendorName(), camera->productName());
    cameraListPopUpButton_->addItem(title, camera->serialNumberID());
    logger().info("add menuItem %s", qUtf8Printable(camera->productName()));
  }
  if (selectedItem_) {
    updateCameraItemMenu();
    updateSelectedCameraView();
  } else if (!cameraList_.isEmpty()) {
    setSelectedCameraMediaItem(cameraList_.last());
  } else {
    mediaBrowserViewController_->changedDataSource(nullptr);
    // No camera left: the sheet has nothing to offer.
    if (window_ && window_->isVisible()) cancle(nullptr);
  }
  cameraListPopUpButton_->syncCell();
}

void MTVideoBrowserWindowController::cameraItemChanged(int index) {
  if (index < 0) return;
  const QString id = cameraListPopUpButton_->itemData(index).toString();
  for (const cameraMediaItemPtr& camera : cameraList_)
    if (camera->serialNumberID() == id && camera != selectedItem_) {
      setSelectedCameraMediaItem(camera);
      return;
    }
}

void MTVideoBrowserWindowController::setSelectedCameraID(const QString& serialNumber) {
  CameraDeviceManager& manager = CameraDeviceManager::sharedCameraDeviceManager();
  for (int i = 0; i < manager.cameraMediaItemCount(); ++i) {
    const cameraMediaItemPtr camera = manager.cameraMediaItemAtIndex(i);
    if (camera && camera->serialNumberID() == serialNumber) {
      setSelectedCameraMediaItem(camera);
      return;
    }
  }
}

void MTVideoBrowserWindowController::setSelectedCameraMediaItem(const cameraMediaItemPtr& camera) {
  if (camera != selectedItem_) selectedItem_ = camera;
  if (!selectedItem_ || !mediaBrowserViewController_) return;
  logger().info("setSelectedCameraMediaItem:%s", qUtf8Printable(selectedItem_->productName()));
  updateCameraItemMenu();
  updateSelectedCameraView();
}

void MTVideoBrowserWindowController::updateCameraItemMenu() {
  if (!selectedItem_ && !cameraList_.isEmpty()) selectedItem_ = cameraList_.last();
  if (!selectedItem_) return;
  const int index = cameraListPopUpButton_->findData(selectedItem_->serialNumberID());
  const QSignalBlocker quiet(cameraListPopUpButton_);
  cameraListPopUpButton_->setCurrentIndex(index);
  cameraListPopUpButton_->syncCell();
}

QString MTVideoBrowserWindowController::getFileCreateStr(const IM_MediaItemPtr& item) {
  if (!item) return QString();
  // The recording day. A copied video keeps its modification time but gets a
  // new birth time on this file system, so the earlier of the two is taken.
  QDateTime when;
  const QFileInfo info(item->mediaPath());
  if (!item->mediaPath().isEmpty() && info.exists()) {
    const QDateTime birth = info.birthTime(), modified = info.lastModified();
    when = birth.isValid() && (!modified.isValid() || birth < modified) ? birth : modified;
  }
  if (!when.isValid()) when = item->createAt();
  return when.isValid() ? when.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

void MTVideoBrowserWindowController::updateSelectedCameraView() {
  if (!selectedItem_) {
    mediaBrowserViewController_->changedDataSource(nullptr);
    syncSelectAllBox();
    return;
  }
  MTVideoDayMapPtr map = sourceDict_.value(selectedItem_->serialNumberID());
  if (!map) {
    map = std::make_shared<MTVideoDayMap>();
    for (int i = 0; i < selectedItem_->videoItemCount(); ++i) {
      const IM_MediaItemPtr item = selectedItem_->videoItemAtIndex(i);
      if (!item) continue;
      (*map)[getFileCreateStr(item)].append(std::make_shared<MTMediaItem>(item, true));
    }
    sourceDict_.insert(selectedItem_->serialNumberID(), map);
  }
  mediaBrowserViewController_->changedDataSource(map);
  syncSelectAllBox();
}

void MTVideoBrowserWindowController::syncSelectAllBox() {
  // "Select All" tells whether the shown camera's videos are all ticked.
  bool all = true;
  if (const MTVideoDayMapPtr map = mediaBrowserViewController_->getDict())
    for (const auto& day : *map)
      for (const MTMediaItemPtr& entry : day) all = all && entry->checked();
  checkBox_->setState(all ? 1 : 0);
}

IM_MediaItemList MTVideoBrowserWindowController::getSelectedMediaItems() const {
  IM_MediaItemList items;
  for (const MTMediaItemPtr& entry : mediaBrowserViewController_->getSelectedItems())
    if (entry->mediaItem()) items.append(entry->mediaItem()->copy());
  return items;
}

IM_MediaItemList MTVideoBrowserWindowController::getMediaItems() const {
  IM_MediaItemList items;
  if (const MTVideoDayMapPtr map = mediaBrowserViewController_->getDict())
    for (const auto& day : *map)
      for (const MTMediaItemPtr& entry : day)
        if (entry->mediaItem()) items.append(entry->mediaItem());
  return items;
}

// ---- manager events ------------------------------------------------------------

void MTVideoBrowserWindowController::notifyMediaVideoAddItem(const cameraMediaItemPtr& camera) {
  initCameraParameter();
  if (camera && cameraList_.contains(camera)) setSelectedCameraMediaItem(camera);
}

void MTVideoBrowserWindowController::notifyMediaVideoDeleteItem(const cameraMediaItemPtr& camera) {
  (void)camera;
  if (isPreviewShown() && playerViewController_) playerViewController_->close();
  selectedItem_.reset();
  initCameraParameter();
}

void MTVideoBrowserWindowController::notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                                                           const IM_MediaItemPtr& item) {
  (void)camera;
  const MTIndexPath path = mediaBrowserViewController_->indexPathForMediaItem(item);
  if (path.isItem()) mediaBrowserViewController_->updateRowAtIndexPath(path);
}

// ---- ticks ---------------------------------------------------------------------------

void MTVideoBrowserWindowController::allVideoDidSelected() { checkBox_->setState(1); }

void MTVideoBrowserWindowController::anyVideoDidDiselected() { checkBox_->setState(0); }

void MTVideoBrowserWindowController::selectAll(QObject* sender) {
  (void)sender;
  if (checkBox_->state() != 0)
    mediaBrowserViewController_->selectAllVideos();
  else
    mediaBrowserViewController_->unSelectAllVideos();
}

// ---- preview ---------------------------------------------------------------------------

bool MTVideoBrowserWindowController::isPreviewShown() const {
  return playerViewController_ && contentStack_->currentWidget() == playerViewController_->view();
}

void MTVideoBrowserWindowController::playMediaItem(const IM_MediaItemPtr& item) {
  if (!item) return;
  if (!playerViewController_) {
    playerViewController_ = std::make_unique<MTPlayerViewController>();
    playerViewController_->setDelegate(this);
    contentStack_->addWidget(playerViewController_->view());
  }
  contentStack_->setCurrentWidget(playerViewController_->view());
  playerViewController_->setMediaItems(getMediaItems());
  playerViewController_->playMediaItem(item);
}

void MTVideoBrowserWindowController::playDidStop() {
  contentStack_->setCurrentWidget(videoBrowserView_);
}

// ---- ending ------------------------------------------------------------------------------

void MTVideoBrowserWindowController::loadAll(QObject* sender) {
  (void)sender;
  OTDataColleciton::share().commIncreaseDataCollect(QStringLiteral("InputTimes"),
                                                    QStringLiteral("InputLoadCamcorderVideo"));
  postNotificationNameOnMainThread(LoadAVCHDToConverterNotification, QVariant(), QVariantMap(),
                                   false);
  const IM_MediaItemList items = getSelectedMediaItems();
  if (delegate_ && !items.isEmpty()) delegate_->loadItemsWithThumbmail(items);
  endSheet(kLoad);
}

void MTVideoBrowserWindowController::cancle(QObject* sender) {
  (void)sender;
  endSheet(kCancel);
}

void MTVideoBrowserWindowController::endSheet(int code) {
  if (closing_) return;
  closing_ = true;
  returnCode_ = code;
  if (isPreviewShown() && playerViewController_) playerViewController_->close();
  if (window_) window_->hide();
  windowShouldClose();
}

bool MTVideoBrowserWindowController::windowShouldClose() {
  if (listening_) {
    CameraDeviceManager::sharedCameraDeviceManager().deleteDelegate(this);
    listening_ = false;
    if (returnCode_ < 0) returnCode_ = kCancel;
    if (delegate_) delegate_->windowDidClose();
  }
  return true;
}

void MTVideoBrowserWindowController::centerToMainWindow(QWidget* window) {
  QWidget* main = applicationMainWindow();
  if (!window || !main) return;
  const QRect mf = main->frameGeometry();
  logger().info("window mainFrame:%d %d %d %d", mf.x(), mf.y(), mf.width(), mf.height());
  const QPoint origin = mf.center() - QPoint(window->width() / 2, window->height() / 2);
  window->move(origin);
  logger().info("window setNewFrame:%d %d %d %d", origin.x(), origin.y(), window->width(),
                window->height());
}
