/*
 * Builds the toolbox page and routes requests to the tools. Tile clicks and posted notifications
 * meet in toolItemNofityHandle(), which picks the tool by its code; a click calls it directly,
 * while a posted notification first passes through viewSwitchNotify() to reach the main thread.
 * The DVD copy window and the default metadata editor hold their caller until their modal session
 * ends. The screen recorder returns at once and reports back through the delegate calls, and its
 * tile stays disabled in between.
 */
#include "ToolBoxViewCtrl.h"

#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

#include "ActionView.h"
#include "ApplicationMainWindow.h"
#include "AttributedString.h"
#include "Bundle.h"
#include "CommonFunUI.h"
#include "DAZGaCollectManager.h"
#include "IM_Logger.h"
#include "MGMessageBox.h"
#include "MainThread.h"
#include "MediaMetaManager.h"
#include "MetaDataInfoWndCtrl.h"
#include "ModulePageRegistry.h"
#include "OTDataColleciton.h"
#include "TextFieldFont.h"
#include "ToolBoxItemView.h"
#include "UIManager.h"
#include "base/BackgroundView.h"

namespace {

QString localized(const char* text) { return platform::LocalizedString(QString::fromUtf8(text)); }

const QColor kTextColor(52, 49, 58);
constexpr int kTileWidth = 250;
constexpr int kTileHeight = 76;

// One group of tiles on a white panel.
BackgroundView* tilePanel(QWidget* parent, const QList<ToolBoxItemView*>& tiles) {
  auto* panel = new BackgroundView(parent);
  panel->setBackgroundColor(Qt::white);
  panel->setBoundsToMask(15);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(16, 16, 16, 16);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(16);
  for (int i = 0; i < tiles.size(); ++i) {
    tiles[i]->setParent(panel);
    tiles[i]->setMinimumSize(kTileWidth, kTileHeight);
    tiles[i]->setMaximumHeight(kTileHeight);
    tiles[i]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fills rows of three from the left: index 4 would land in row 1, column 1.
    grid->addWidget(tiles[i], i / 3, i % 3);
  }
  return panel;
}

QLabel* caption(QWidget* parent, const QString& text, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  QFont font = systemFontOfSize(14);
  font.setBold(true);
  label->setFont(font);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, kTextColor);
  label->setPalette(pal);
  return label;
}

}  // namespace

void ToolBoxViewCtrl::registerFactory(Host host) {
  // The factory keeps its own copy of host, so the caller's object need not outlive this call.
  ModulePageRegistry::share().registerPage(
      ModulePageRegistry::kToolbox, [host] { return std::make_unique<ToolBoxViewCtrl>(host); });
}

ToolBoxViewCtrl::ToolBoxViewCtrl(Host host) : host_(std::move(host)) {
  // The page is made when the main window opens: the metadata service then
  // removes the copies that a save killed in an earlier run left beside
  // the user's files.
  if (!MediaMetaManager::share().startService())
    IM_Logger::share().info("Failed to start metaData server!!!!");
  // The tiles must exist before fillItems() gives them their values, and the observer is added
  // last so that a notification finds a finished page.
  buildView();
  fillItems();
  platform::NotificationCenter::defaultCenter().addObserver(
      this, QString::fromLatin1(kToolBoxSwitchViewNotification),
      [this](const platform::Notification& n) { viewSwitchNotify(n); });
}

ToolBoxViewCtrl::~ToolBoxViewCtrl() {
  // The observer goes first so that no new notification reaches a page being taken down. The
  // recorder is told to forget the page before it is destroyed, since a report from it would touch
  // tiles that are about to go.
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  if (screenRecordCtrl_) screenRecordCtrl_->setDelegate(nullptr);
  screenRecordCtrl_.reset();
  dvdCopyWndCtrl_.reset();
  metaDataInfoWndCtrl_.reset();
  // The captions, panels and tiles are descendants of this widget and are deleted with it, along
  // with the click actions that capture this page.
  delete viewToolkitBg_;
}

// ---- the page ------------------------------------------------------------------------------

void ToolBoxViewCtrl::buildView() {
  viewToolkitBg_ = new BackgroundView;
  viewToolkitBg_->setObjectName(QStringLiteral("viewToolkitBg"));
  viewToolkitBg_->setBackgroundColor(QColor(221, 221, 221));

  // Tiles start as children of the page background; tilePanel() later moves each into its panel.
  auto makeTile = [this](const char* name) {
    auto* tile = new ToolBoxItemView(viewToolkitBg_);
    tile->setObjectName(QString::fromLatin1(name));
    return tile;
  };
  mediaInfoItem_ = makeTile("mediaInfoItem");
  vrConverterItem_ = makeTile("vrConverterItem");
  gifMakerItem_ = makeTile("gifMakerItem");
  castToTVItem_ = makeTile("castToTVItem");
  dvdCopyItem_ = makeTile("dvdCopyItem");
  videoRecorderItem_ = makeTile("videoRecorderItem");

  lblMediaTools_ = caption(viewToolkitBg_, localized("Media Tools"), "lblMediaTools");
  lblOtherTools_ = caption(viewToolkitBg_, localized("Assistant Tools"), "lblOtherTools");

  auto* layout = new QVBoxLayout(viewToolkitBg_);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->setSpacing(10);
  layout->addWidget(lblMediaTools_);
  layout->addWidget(tilePanel(viewToolkitBg_, {mediaInfoItem_, vrConverterItem_, gifMakerItem_}));
  layout->addSpacing(14);
  layout->addWidget(lblOtherTools_);
  layout->addWidget(tilePanel(viewToolkitBg_, {castToTVItem_, dvdCopyItem_, videoRecorderItem_}));
  // Takes up the spare height, so the panels stay at the top when the page grows.
  layout->addStretch(1);
}

void ToolBoxViewCtrl::fillItems() {
  // The constructor has already filled the tiles, so the later call from setup() does nothing.
  if (filled_) return;
  filled_ = true;
  auto icon = [](const char* name) {
    return UIManager::sliceNamedInMain(QString::fromLatin1(name));
  };
  setItemValue(mediaInfoItem_, kToolMediaInfo, icon("Slice-picture-528_"),
               localized("Fix Video Metadata"),
               localized("Auto-fix and edit video metadata information."));
  setItemValue(vrConverterItem_, kToolVRConverter, icon("Slice-picture-530_"),
               localized("VR Converter"),
               localized("Convert videos to VR format and enjoy on your VR device."));
  setItemValue(castToTVItem_, kToolCastToTV, icon("Slice-picture-532_"), localized("Cast To TV"),
               localized("Cast videos to TV as a media Server."));
  setItemValue(videoRecorderItem_, kToolScreenRecorder, icon("Slice-picture-534_"),
               localized("Screen Recorder"),
               localized("Record all desktop activities with audio simultaneously."));
  setItemValue(gifMakerItem_, kToolGIFMaker, icon("Slice-picture-535_"), localized("GIF Maker"),
               localized("Make GIFs from videos or pictures."));
  setItemValue(dvdCopyItem_, kToolDVDCopy, icon("Slice-picture-537_"), localized("DVD Copy"),
               localized("Copy DVD to ISO and DVD folder directly."));
}

QWidget* ToolBoxViewCtrl::view() { return viewToolkitBg_; }

void ToolBoxViewCtrl::setup() { fillItems(); }

bool ToolBoxViewCtrl::isRecording() const {
  // The tile's enabled state is the only record of a running recording: goToVideoRecorderView()
  // disables it and either recorder report enables it again. Code that disables this tile for
  // another reason would make the page claim a recording.
  return videoRecorderItem_ && !videoRecorderItem_->isActionEnabled();
}

// The launcher exists only while goToDVDCopyView() is inside runModal(), so a true answer can only
// be seen by code that runs during that modal session.
bool ToolBoxViewCtrl::isHasTask() const { return dvdCopyWndCtrl_ && dvdCopyWndCtrl_->isCopying(); }

void ToolBoxViewCtrl::stopAllTasksForQuit() {
  if (dvdCopyWndCtrl_) dvdCopyWndCtrl_->stopForQuit();
}

QWidget* ToolBoxViewCtrl::pageWindow() const {
  // Until the page is placed inside another widget, window() returns the page background itself.
  return viewToolkitBg_ ? viewToolkitBg_->window() : nullptr;
}

ToolBoxItemView* ToolBoxViewCtrl::itemForType(unsigned type) const {
  for (ToolBoxItemView* item : {mediaInfoItem_, vrConverterItem_, gifMakerItem_, castToTVItem_,
                                dvdCopyItem_, videoRecorderItem_})
    if (item && item->itemType() == type) return item;
  return nullptr;
}

void ToolBoxViewCtrl::setItemValue(ToolBoxItemView* item, unsigned type, const QImage& icon,
                                   const QString& title, const QString& subTitle) {
  if (!item) return;
  item->setItemType(type);
  item->setFavicon(icon);
  item->setTitle(toolItemAttributeTitle(title));
  item->setSubTitle(toolItemAttributeSubTitle(subTitle));
  item->setTarget(this);
  item->setActionEnabled(true);
  item->setClickAction([this](ActionView* sender) { toolItemClick(sender); });
}

AttributedString ToolBoxViewCtrl::toolItemAttributeTitle(const QString& text) {
  return CommonFunUI::attributedString(text, systemFontOfSize(12), kTextColor, Qt::AlignLeft,
                                       false);
}

AttributedString ToolBoxViewCtrl::toolItemAttributeSubTitle(const QString& text) {
  const QString language = CommonFunUI::localLanguage();
  // French and Spanish descriptions are set at 10, the others at 11.
  const qreal size = language == QLatin1String("fr") || language == QLatin1String("es") ? 10 : 11;
  return CommonFunUI::attributedString(text, systemFontOfSize(size), kTextColor, Qt::AlignLeft,
                                       false);
}

// ---- dispatch ------------------------------------------------------------------------------

void ToolBoxViewCtrl::toolItemClick(ActionView* sender) {
  auto* tile = qobject_cast<ToolBoxItemView*>(sender);
  if (!tile) return;
  platform::Notification n;
  n.name = QString::fromLatin1(kToolBoxSwitchViewNotification);
  // Naming this page as the sender is what makes goToMediaInfoView() choose the file mode.
  n.object = QVariant::fromValue<QObject*>(this);
  n.userInfo.insert(QString::fromLatin1(kToolbarItemTypeKey), tile->itemType());
  toolItemNofityHandle(n);
}

void ToolBoxViewCtrl::viewSwitchNotify(const platform::Notification& notification) {
  // A missing key reads as false, so a poster that says nothing about waiting does not wait.
  const bool sync = notification.userInfo.value(QString::fromLatin1(kSyncKey)).toBool();
  // A synchronous post from the main thread is handled by a direct call, because a blocking queued
  // call to the caller's own thread would deadlock. From another thread the poster waits until the
  // handler returns, which for a modal tool means until its window closes. Without the sync flag
  // the call is queued from either kind of thread, and the poster goes on at once.
  if (platform::MainThread::isMainThread() && sync) {
    toolItemNofityHandle(notification);
    return;
  }
  QPointer<ToolBoxViewCtrl> guarded(this);
  // The queued call may run after the poster's notification is gone, so it carries a copy.
  const platform::Notification copy = notification;
  QMetaObject::invokeMethod(
      this,
      [guarded, copy] {
        if (guarded) guarded->toolItemNofityHandle(copy);
      },
      platform::MainThread::isMainThread() ? Qt::QueuedConnection
      : sync                               ? Qt::BlockingQueuedConnection
                                           : Qt::QueuedConnection);
}

void ToolBoxViewCtrl::toolItemNofityHandle(const platform::Notification& notification) {
  const QVariantMap& info = notification.userInfo;
  const QString typeKey = QString::fromLatin1(kToolbarItemTypeKey);
  if (info.isEmpty() || !info.contains(typeKey)) return;
  // A value that cannot be read as a number becomes 0, which is no tool's code and ends in the
  // default branch.
  const unsigned type = info.value(typeKey).toUInt();
  // Counted before the dispatch, so tools that open nothing and unknown codes are counted too.
  DAZGaCollectManager::collectToolBoxAction(int(type));
  QObject* sender = notification.object.value<QObject*>();
  switch (type) {
    case kToolMediaInfo:
      goToMediaInfoView(info, sender);
      break;
    case kToolVRConverter:
      goToVRConverterView(info, sender);
      break;
    case kToolGIFMaker:
      goToGIFMakerView(info);
      break;
    case kToolCastToTV:
      goToCastToTVView(info, sender);
      break;
    case kToolDVDCopy:
      goToDVDCopyView(info);
      break;
    case kToolScreenRecorder:
      goToVideoRecorderView(info);
      break;
    default:
      goToDefaultHandle();
      break;
  }
}

// The three tools that are shown but not part of this application.
void ToolBoxViewCtrl::goToVRConverterView(const QVariantMap&, QObject*) {}
void ToolBoxViewCtrl::goToGIFMakerView(const QVariantMap&) {}
void ToolBoxViewCtrl::goToCastToTVView(const QVariantMap&, QObject*) {}

void ToolBoxViewCtrl::goToDefaultHandle() {
  QMessageBox box(QMessageBox::Information, localized("Reminder"),
                  localized("Soon to come, please wait..."), QMessageBox::NoButton, pageWindow());
  box.addButton(localized("OK"), QMessageBox::AcceptRole);
  box.exec();
}

// ---- the metadata editor -------------------------------------------------------------------

void ToolBoxViewCtrl::goToMediaInfoView(const QVariantMap& userInfo, QObject* sender) {
  // The sender decides the mode and becomes the delegate; a notification without one opens no
  // editor.
  if (!sender) return;
  MetaDataEditorRequest request;
  request.style = sender == this ? 1 : 0;
  request.sender = sender;
  request.originImage = userInfo.value(QString::fromLatin1(kOriginImageKey)).toString();
  request.mediaItem = userInfo.value(QString::fromLatin1(kMediaItemKey)).value<IM_MediaItemPtr>();
  // Without a main window the frame stays a null rectangle.
  if (QWidget* main = applicationMainWindow()) request.mainWindowFrame = main->frameGeometry();
  if (editorRunner_)
    editorRunner_(request);
  else
    runMetaDataInfoWnd(request);
}

void ToolBoxViewCtrl::runMetaDataInfoWnd(const MetaDataEditorRequest& request) {
  // The previous editor is destroyed before the next is made, so the page holds at most one. After
  // its session ends the editor stays in the member, where metaDataInfoWndCtrl() can still return
  // it.
  metaDataInfoWndCtrl_.reset();
  metaDataInfoWndCtrl_ = std::make_unique<MetaDataInfoWndCtrl>(request.style);
  MetaDataInfoWndCtrl* editor = metaDataInfoWndCtrl_.get();
  // The request holds the sender weakly, so this is null if the sender has been destroyed in the
  // meantime.
  editor->setDelegate(request.sender.data());
  editor->setOriginImage(request.originImage);
  if (request.mediaItem) editor->setMediaItem(request.mediaItem);
  // Qt does not support exceptions that travel through its event loop, and this call is usually
  // reached from an event handler. A standard exception is therefore logged here and the page
  // carries on.
  try {
    editor->runModalCenteredOn(request.mainWindowFrame);
  } catch (const std::exception& e) {
    IM_Logger::share().error(
        QStringLiteral("exception raised %1").arg(QString::fromUtf8(e.what())));
  }
}

// ---- DVD copy ------------------------------------------------------------------------------

void ToolBoxViewCtrl::goToDVDCopyView(const QVariantMap&) {
  if (!ToolBoxLaunchers::hasDVDCopy()) {
    goToDefaultHandle();
    return;
  }
  // The first test matters because calling an empty std::function throws; a host without this
  // question counts as not burning.
  if (host_.isHasDVDBurn && host_.isHasDVDBurn()) {
    MGMessageBox::beginSheetMessage(
        localized("There're burning task(s) in progess,please try later."), localized("OK"),
        QImage(), QSize(), pageWindow());
    return;
  }
  // Kept in the member, not in a local variable, so that isHasTask() and stopAllTasksForQuit() can
  // reach the window while runModal() is still running. The reset after it returns makes
  // isHasTask() false again.
  dvdCopyWndCtrl_ = ToolBoxLaunchers::makeDVDCopy();
  if (!dvdCopyWndCtrl_) return;
  dvdCopyWndCtrl_->runModal(applicationMainWindow());
  dvdCopyWndCtrl_.reset();
}

// ---- the screen recorder -------------------------------------------------------------------

void ToolBoxViewCtrl::goToVideoRecorderView(const QVariantMap&) {
  if (!ToolBoxLaunchers::hasScreenRecorder()) {
    goToDefaultHandle();
    return;
  }
  // Checked before the old launcher is dropped below, so that a click during a recording leaves
  // the launcher in use alone. The query also covers recordings that were not started from this
  // page.
  if (ToolBoxLaunchers::isScreenRecording()) {
    IM_Logger::share().info("%s Current is Recording!", "ToolBoxViewCtrl::goToVideoRecorderView");
    return;
  }
  // The launcher of the previous recording lives until this point. The report handlers do not
  // delete it, as it may still be executing the call that reported to them.
  if (screenRecordCtrl_) screenRecordCtrl_->setDelegate(nullptr);
  screenRecordCtrl_.reset();
  if (host_.isHasTask && host_.isHasTask()) {
    QWidget* window = pageWindow();
    const int answer = MGMessageBox::question(
        localized("Some tasks are running now, do you want to continue recording?"), QString(),
        localized("NO"), localized("YES"), QImage(), window ? window->frameGeometry() : QRect());
    // Only the answer 2 goes on. Any other leaves the tile enabled and no launcher held, so the
    // next click starts afresh.
    if (answer != 2) return;
  }
  screenRecordCtrl_ = ToolBoxLaunchers::makeScreenRecorder();
  if (!screenRecordCtrl_) return;
  // The delegate is set and the tile disabled before the window is shown. If a report arrived
  // during the show call, disabling the tile afterwards would leave it disabled with no further
  // report to enable it.
  screenRecordCtrl_->setDelegate(this);
  videoRecorderItem_->setActionEnabled(false);
  screenRecordCtrl_->showScreenRecordWnd();
}

void ToolBoxViewCtrl::cropWillClose(ScreenRecordLauncher*) {
  // Without this the tile would refuse further clicks and isRecording() would stay true.
  videoRecorderItem_->setActionEnabled(true);
  OTDataColleciton::share().collectRecordComplete(false);
  OTDataColleciton::share().collectRecordState(QStringLiteral("Cancel"));
}

void ToolBoxViewCtrl::recordDidEnd(ScreenRecordLauncher*, const QString& outFile) {
  videoRecorderItem_->setActionEnabled(true);
  // An empty path reveals no file, but the recording is still counted as complete.
  if (!outFile.isEmpty()) CommonFunUI::showFileInFinder(outFile);
  OTDataColleciton::share().collectRecordComplete(true);
}
