#pragma once
// The "Load Camcorder Files" sheet: the connected camcorders in a pop-up,
// the chosen camera's videos as thumbnails grouped by recording day (newest
// first, all ticked at first), "Select All", a preview of one video in the
// embedded player, and "Load", which hands copies of the ticked videos to
// the delegate and posts "LoadAVCHDToConverterNotification".
//
// While open it listens to the camcorder manager: a camera that finishes
// loading is added and selected, one that goes away is dropped (the last
// listed camera is selected, or the sheet closes when none is left). Ticks
// are kept per camera for as long as the controller lives.
//
// Main thread only.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "CameraDeviceManagerListener.h"
#include "MTMediaBrowserViewControllerDelegate.h"
#include "MTMediaItem.h"
#include "MTPlayerViewControllerDelegate.h"
#include "MTVideoBrowserWindowControllerProtocal.h"

class CustomPopUpButton;
class ImageBackgroundView;
class MGCheckButton;
class MGHoverButton;
class MTMediaBrowserViewController;
class MTPlayerViewController;
class MTVIdeoBrowserWindowContentView;
class QStackedLayout;
class QWidget;

inline const QString LoadAVCHDToConverterNotification =
    QStringLiteral("LoadAVCHDToConverterNotification");

class MTVideoBrowserWindowController : public QObject,
                                       public CameraDeviceManagerListener,
                                       public MTMediaBrowserViewControllerDelegate,
                                       public MTPlayerViewControllerDelegate {
  Q_OBJECT

 public:
  static constexpr int kWidth = 800;
  static constexpr int kHeight = 560;
  static constexpr int kFooterHeight = 53;
  // Sheet return codes.
  static constexpr int kLoad = 1;
  static constexpr int kCancel = 0;

  explicit MTVideoBrowserWindowController(QObject* parent = nullptr);
  ~MTVideoBrowserWindowController() override;

  // Shows the sheet over `parent` (window-modal); false, as the sheet runs on.
  bool showCustomDialog(QWidget* parent);
  QDialog* window() const { return window_; }
  // The sheet's result once it ended (kLoad or kCancel); -1 while it runs.
  int returnCode() const { return returnCode_; }

  // Actions.
  void selectAll(QObject* sender = nullptr);
  void loadAll(QObject* sender = nullptr);
  void cancle(QObject* sender = nullptr);
  void cameraItemChanged(int index);

  void setSelectedCameraMediaItem(const cameraMediaItemPtr& camera);
  void setSelectedCameraID(const QString& serialNumber);
  cameraMediaItemPtr selectedItem() const { return selectedItem_; }
  QList<cameraMediaItemPtr> cameraList() const { return cameraList_; }
  // Copies of the ticked media items, newest day first; empty when none.
  IM_MediaItemList getSelectedMediaItems() const;
  // The selected camera's media items, day by day in the day map's order.
  IM_MediaItemList getMediaItems() const;
  // The day a video was recorded, "yyyy-MM-dd".
  static QString getFileCreateStr(const IM_MediaItemPtr& item);
  void centerToMainWindow(QWidget* window);
  void initCameraParameter();
  void clearSourceDict();
  void reloadPopupButtonMune();
  void updateCameraItemMenu();
  void updateSelectedCameraView();
  bool windowShouldClose();

  MTVideoBrowserWindowControllerProtocal* delegate() const { return delegate_; }
  void setDelegate(MTVideoBrowserWindowControllerProtocal* delegate) { delegate_ = delegate; }

  // Parts (tests).
  CustomPopUpButton* cameraListPopUpButton() const { return cameraListPopUpButton_; }
  MGCheckButton* checkBox() const { return checkBox_; }
  MGHoverButton* loadButton() const { return loadButton_; }
  MGHoverButton* cancelButton() const { return cancleButton_; }
  MTMediaBrowserViewController* mediaBrowserViewController() const {
    return mediaBrowserViewController_.get();
  }
  MTPlayerViewController* playerViewController() const { return playerViewController_.get(); }
  bool isPreviewShown() const;
  MTVideoDayMapPtr dayMapForCamera(const QString& serialNumber) const {
    return sourceDict_.value(serialNumber);
  }

  // CameraDeviceManagerListener.
  void notifyMediaVideoAddItem(const cameraMediaItemPtr& camera) override;
  void notifyMediaVideoDeleteItem(const cameraMediaItemPtr& camera) override;
  void notifyUpdataThumbnail(const cameraMediaItemPtr& camera,
                             const IM_MediaItemPtr& item) override;
  // MTMediaBrowserViewControllerDelegate.
  void allVideoDidSelected() override;
  void anyVideoDidDiselected() override;
  void playMediaItem(const IM_MediaItemPtr& item) override;
  // MTPlayerViewControllerDelegate.
  void playDidStop() override;

 private:
  void awakeFromNib();
  void endSheet(int code);
  void syncSelectAllBox();

  QPointer<QDialog> window_;
  QStackedLayout* contentStack_ = nullptr;
  MTVIdeoBrowserWindowContentView* videoBrowserView_ = nullptr;
  MGCheckButton* checkBox_ = nullptr;
  MGHoverButton* cancleButton_ = nullptr;
  MGHoverButton* loadButton_ = nullptr;
  QWidget* videoView_ = nullptr;
  CustomPopUpButton* cameraListPopUpButton_ = nullptr;
  ImageBackgroundView* imageBackGroundView_ = nullptr;
  std::unique_ptr<MTMediaBrowserViewController> mediaBrowserViewController_;
  QHash<QString, MTVideoDayMapPtr> sourceDict_;
  QList<cameraMediaItemPtr> cameraList_;
  cameraMediaItemPtr selectedItem_;
  std::unique_ptr<MTPlayerViewController> playerViewController_;
  MTVideoBrowserWindowControllerProtocal* delegate_ = nullptr;
  bool listening_ = false;
  bool closing_ = false;
  int returnCode_ = -1;
};
