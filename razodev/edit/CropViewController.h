#pragma once
// The Crop tab of the edit window: rotate and flip buttons, the picture's
// size, the typed crop size, the aspect mode menu, Reset and Apply to All.
// Rotation, flips and the aspect mode go to the effect player at once (it
// writes the item's records); the crop rectangle itself is dragged on the
// preview through the crop overlay and typed sizes go to the delegate (the
// edit window). The tab snapshots the item's crop rectangle, rotation
// record and aspect mode when an item loads and puts them back, exactly,
// on resetAdjustToMediaItem().
//
// A typed size is kept inside the picture: width 1..W-left, height
// 1..H-top, with W x H the picture's size at load and left/top the item's
// current crop offset; a value that had to change is written back into
// its field. An empty field sends nothing (the user is still typing) and
// gets the current crop size back when editing ends.
//
// The widget is the panel. Main thread only.

#include <QLineEdit>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <memory>
#include <optional>

#include "CMMenuTarget.h"
#include "CropViewControllerDelegate.h"
#include "EngineRecords.h"
#include "IM_MediaItem.h"

class BackgroundView;
class CMMenuItem;
class MGHoverButton;
class MGPullDownButton;
class PlayerViewController;
class QLabel;

class CropViewController : public QWidget, public CMMenuTarget {
  Q_OBJECT

 public:
  // Aspect modes: menu index = item tag = the item's imageResizeModel.
  static constexpr int kAspectModeCount = 6;
  static QString aspectTitle(int index);       // "Full Screen", ... "Pan&Scan"
  static QString aspectCounterKey(int index);  // "fullscreen", ... "pan_scan"

  explicit CropViewController(QWidget* parent = nullptr);
  ~CropViewController() override;

  CropViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(CropViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned
  PlayerViewController* playerViewCtrl() const;
  void setPlayerViewCtrl(PlayerViewController* ctrl);  // not owned

  // Takes the snapshot of the item on show and fills the panel.
  void initAdjustFromMediaItem();
  // Puts the snapshot back into the item it was taken from.
  void resetAdjustToMediaItem();
  bool isChanged() const { return bChanged_; }
  // The overlay's rectangle changed size: the fields show it (truncated).
  void cropRectDidChangeSize(float width, float height);

  // ---- actions ----
  // One of the four rotate/flip buttons (any other sender only marks a change).
  void rotate(QObject* sender);
  // The aspect menu's choice (the pull-down's selected index is applied).
  void clickAspectBtn(CMMenuItem* item);
  void clickReset();
  void clickApplyToAllBtn();
  // A size field's text changed by the user.
  void controlTextDidChange(QLineEdit* field);

  // CMMenuTarget: "clickAspectBtn:" from the aspect menu.
  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override;

  // ---- parts (for the window's layout and for tests) ----
  MGHoverButton* btnLeftRotate() const { return btnLeftRotate_; }
  MGHoverButton* btnRightRotate() const { return btnRightRotate_; }
  MGHoverButton* btnFlip() const { return btnFlip_; }
  MGHoverButton* btnVertical() const { return btnVertical_; }
  MGHoverButton* btnReset() const { return btnReset_; }
  MGHoverButton* btnApplyAll() const { return btnApplyAll_; }
  MGPullDownButton* btnAspectRatio() const { return btnAspectRatio_; }
  QLineEdit* txtCropWidth() const { return txtCropWidth_; }
  QLineEdit* txtCropHeight() const { return txtCropHeight_; }
  QLabel* orgSizeField() const { return orgSizeField_; }
  QSizeF maxVideoSize() const { return maxVideoSize_; }

 private:
  void buildViews();
  void initPopUpButtons();
  void countUsage(const QString& key) const;
  void editingFinished(QLineEdit* field);
  int clampedCropSide(QLineEdit* field, bool* changed) const;
  IM_MediaItemPtr currentItem() const;

  CropViewControllerDelegate* delegate_ = nullptr;
  QPointer<PlayerViewController> playerViewCtrl_;
  QWidget* cropView_ = nullptr;
  QLabel* rotateLabel_ = nullptr;
  MGHoverButton* btnLeftRotate_ = nullptr;
  MGHoverButton* btnRightRotate_ = nullptr;
  MGHoverButton* btnFlip_ = nullptr;
  MGHoverButton* btnVertical_ = nullptr;
  BackgroundView* splitLine1_ = nullptr;
  QLabel* orgSizeLabel_ = nullptr;
  QLabel* orgSizeImage_ = nullptr;
  QLabel* orgSizeField_ = nullptr;
  BackgroundView* splitLine2_ = nullptr;
  QLabel* cropSizeLabel_ = nullptr;
  QLineEdit* txtCropWidth_ = nullptr;
  QLineEdit* txtCropHeight_ = nullptr;
  BackgroundView* splitLine3_ = nullptr;
  QLabel* aspectLabel_ = nullptr;
  MGPullDownButton* btnAspectRatio_ = nullptr;
  MGHoverButton* btnReset_ = nullptr;
  MGHoverButton* btnApplyAll_ = nullptr;
  QSizeF maxVideoSize_;
  std::optional<tagRECT> pCropRect_;
  std::optional<tagRotationData> pRotation_;
  int imageResizeModel_ = 0;
  bool bChanged_ = false;
  std::weak_ptr<IM_MediaItem> snapshotItem_;  // the item the snapshot belongs to
};
