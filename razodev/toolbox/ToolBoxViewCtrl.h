#pragma once
// The toolbox page of the main window: tool tiles under the captions "Media
// Tools" and "Assistant Tools". A click on a tile opens its tool: the
// metadata editor (file mode), the DVD copy window or the screen recorder;
// the VR, GIF and cast tiles are only counted. The page also answers
// "ToolBoxSwitchViewNotification", through which a conversion list opens
// the metadata editor on one of its items (media-item mode).
//
// The DVD copy window and the screen recorder come from other subsystems
// through ToolBoxLaunchers; without a launcher their tiles answer like an
// unknown tool ("Reminder", "Soon to come, please wait...").
//
// The page lives on the main thread; the notification may be posted on any
// thread and is handled on the main thread (the poster waits when its user
// info says "sync").

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "IM_MediaItem.h"
#include "ModulePage.h"
#include "NotificationCenter.h"
#include "ToolBoxLaunchers.h"

struct AttributedString;
class ActionView;
class BackgroundView;
class MetaDataInfoWndCtrl;
class QLabel;
class ToolBoxItemView;

class ToolBoxViewCtrl : public QObject, public ModulePage, public ScreenRecordCtrlDelegate {
  Q_OBJECT

 public:
  // The tools' codes (one bit each); the code travels as "toolbar item type".
  enum ToolType : unsigned {
    kToolMediaInfo = 1,
    kToolVRConverter = 2,
    kToolGIFMaker = 4,
    kToolCastToTV = 8,
    kToolDVDCopy = 16,
    kToolScreenRecorder = 32,
  };

  static constexpr const char* kToolBoxSwitchViewNotification = "ToolBoxSwitchViewNotification";
  static constexpr const char* kToolbarItemTypeKey = "toolbar item type";
  static constexpr const char* kMediaItemKey = "media item";
  static constexpr const char* kOriginImageKey = "origin image";
  static constexpr const char* kSyncKey = "sync";

  // What the page asks the application: whether work runs in any page (the
  // recorder asks before it starts) and whether a disc is being burnt (the
  // DVD copy window waits for it). An empty question answers false.
  struct Host {
    std::function<bool()> isHasTask;
    std::function<bool()> isHasDVDBurn;
  };

  // How the metadata editor is to be opened.
  struct MetaDataEditorRequest {
    unsigned style = 1;         // 1 file mode (a tile click), 0 media-item mode
    QPointer<QObject> sender;   // becomes the editor's delegate
    IM_MediaItemPtr mediaItem;  // media-item mode
    QString originImage;        // path of the item's thumbnail; "" none
    QRect mainWindowFrame;      // where the editor is centred; null: the screen
  };
  // Opens the editor and returns when its modal session has ended.
  using MetaDataEditorRunner = std::function<void(const MetaDataEditorRequest&)>;

  // Registers the page with the main window's page registry (tag 4).
  static void registerFactory(Host host = {});

  explicit ToolBoxViewCtrl(Host host = {});
  ~ToolBoxViewCtrl() override;

  // ---- ModulePage ----
  QWidget* view() override;
  void setup() override;
  // A recording started from this page runs (its tile is disabled).
  bool isRecording() const override;
  // A DVD copy runs in the DVD copy window opened from this page.
  bool isHasTask() const override;
  // Stops that copy (without waiting for the read under way).
  void stopAllTasksForQuit() override;

  // ---- tiles ----
  ToolBoxItemView* mediaInfoItem() const { return mediaInfoItem_; }
  ToolBoxItemView* vrConverterItem() const { return vrConverterItem_; }
  ToolBoxItemView* gifMakerItem() const { return gifMakerItem_; }
  ToolBoxItemView* castToTVItem() const { return castToTVItem_; }
  ToolBoxItemView* dvdCopyItem() const { return dvdCopyItem_; }
  ToolBoxItemView* videoRecorderItem() const { return videoRecorderItem_; }
  ToolBoxItemView* itemForType(unsigned type) const;
  QLabel* mediaToolsLabel() const { return lblMediaTools_; }
  QLabel* otherToolsLabel() const { return lblOtherTools_; }

  void setItemValue(ToolBoxItemView* item, unsigned type, const QImage& icon, const QString& title,
                    const QString& subTitle);
  static AttributedString toolItemAttributeTitle(const QString& text);
  // The description's font is smaller in French and Spanish.
  static AttributedString toolItemAttributeSubTitle(const QString& text);

  // ---- dispatch ----
  // A tile's click: handled at once as a notification from this page.
  void toolItemClick(ActionView* sender);
  // The observer of "ToolBoxSwitchViewNotification".
  void viewSwitchNotify(const platform::Notification& notification);
  void toolItemNofityHandle(const platform::Notification& notification);

  void goToMediaInfoView(const QVariantMap& userInfo, QObject* sender);
  void goToVRConverterView(const QVariantMap& userInfo, QObject* sender);
  void goToGIFMakerView(const QVariantMap& userInfo);
  void goToCastToTVView(const QVariantMap& userInfo, QObject* sender);
  void goToDVDCopyView(const QVariantMap& userInfo);
  void goToVideoRecorderView(const QVariantMap& userInfo);
  void goToDefaultHandle();

  // ---- the screen recorder's reports ----
  void cropWillClose(ScreenRecordLauncher* recorder) override;
  void recordDidEnd(ScreenRecordLauncher* recorder, const QString& outFile) override;

  // ---- the metadata editor ----
  // Replaces how the editor is opened (tests observe the request); an empty
  // runner restores the modal editor.
  void setMetaDataEditorRunner(MetaDataEditorRunner runner) { editorRunner_ = std::move(runner); }
  // The editor last opened by the default runner (kept until the next one).
  MetaDataInfoWndCtrl* metaDataInfoWndCtrl() const { return metaDataInfoWndCtrl_.get(); }
  ScreenRecordLauncher* screenRecordCtrl() const { return screenRecordCtrl_.get(); }

 private:
  void buildView();
  void fillItems();
  void runMetaDataInfoWnd(const MetaDataEditorRequest& request);
  QWidget* pageWindow() const;

  Host host_;
  BackgroundView* viewToolkitBg_ = nullptr;
  QLabel* lblMediaTools_ = nullptr;
  QLabel* lblOtherTools_ = nullptr;
  ToolBoxItemView* mediaInfoItem_ = nullptr;
  ToolBoxItemView* vrConverterItem_ = nullptr;
  ToolBoxItemView* gifMakerItem_ = nullptr;
  ToolBoxItemView* castToTVItem_ = nullptr;
  ToolBoxItemView* dvdCopyItem_ = nullptr;
  ToolBoxItemView* videoRecorderItem_ = nullptr;
  std::unique_ptr<MetaDataInfoWndCtrl> metaDataInfoWndCtrl_;
  std::unique_ptr<DVDCopyLauncher> dvdCopyWndCtrl_;
  std::unique_ptr<ScreenRecordLauncher> screenRecordCtrl_;
  MetaDataEditorRunner editorRunner_;
  bool filled_ = false;
};
