#pragma once
// The view of one list row (the interface "MediaItemView"): thumbnail,
// title, source and target values, status, progress, the per-row buttons and
// the track menus. It holds no state of a row: it draws the record
// (MediaItemViewState) of the row controller it is bound to and hands every
// click to that controller. A list may keep a few of these views and pass
// them from row to row as rows scroll in and out of sight.
//
// Interactive parts are widgets; captions, values, icons, the status text
// and the thumbnail are drawn by the view and its two info boxes.

#include "MediaItemViewState.h"

#include <QPixmap>
#include <QWidget>

class BackGroundFrameView;
class CustomPopUpButton;
class CustomerProgressView;
class MGHoverButton;
class MGPullDownButton;
class MediaItemInfoBox;
class MediaItemViewCtr;
class QLabel;
class TWEditTitle;

class MediaItemView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 150;
  static constexpr int kMinimumWidth = 880;

  explicit MediaItemView(QWidget* parent = nullptr);
  ~MediaItemView() override;

  // The row this view shows (nullptr: none). Set by MediaItemViewCtr::bindView.
  MediaItemViewCtr* controller() const { return controller_; }
  void setController(MediaItemViewCtr* controller);

  // Brings every part up to the record.
  void showState(const MediaItemViewState& state);
  const MediaItemViewState& shownState() const { return state_; }

  // ---- parts ----
  TWEditTitle* lblDisplayName() const { return lblDisplayName_; }
  MGHoverButton* playButton() const { return playButton_; }
  MGHoverButton* convertStausButton() const { return convertStausButton_; }
  MGHoverButton* cancelButton() const { return cancelButton_; }
  MGHoverButton* deleteBtn() const { return deleteBtn_; }
  MGHoverButton* btnTrim() const { return btnTrim_; }
  MGHoverButton* btnCrop() const { return btnCrop_; }
  MGHoverButton* btnEffect() const { return btnEffect_; }
  MGHoverButton* btnChangFormat() const { return btnChangFormat_; }
  MGHoverButton* btnMetaData() const { return btnMetaData_; }
  MGPullDownButton* audioTrackMGPopBtn() const { return audioTrackMGPopBtn_; }
  CustomPopUpButton* audioTrackPopBtn() const { return audioTrackPopBtn_; }
  CustomPopUpButton* vrModePopBtn() const { return vrModePopBtn_; }
  CustomerProgressView* progressIndicatorView() const { return progressIndicatorView_; }
  BackGroundFrameView* paramView() const { return paramView_; }
  MediaItemInfoBox* originalBox() const { return originalBox_; }
  MediaItemInfoBox* targetBox() const { return targetBox_; }
  QLabel* arrowImgView() const { return arrowImgView_; }
  QWidget* subTitleView() const { return subTitleView_; }
  QWidget* progressView() const { return progressView_; }

  // Where the row's subtitle pull-down sits inside subTitleView() (the
  // pull-down itself belongs to the row controller, which lends it to the
  // view it is bound to).
  QRect subtitlePullDownFrame() const;
  // Drawn parts, in the view's coordinates.
  QRect thumbnailFrame() const;
  QRect editFlagFrame() const;
  QRect resultIconFrame() const;
  QRect statusTextFrame() const;
  // The result icon and the status text together (a failed row's reason
  // shows as the tool tip there).
  QRect statusFrame() const;
  QRect smartBadgeFrame() const;
  QRect lockUpFrame() const;
  QRect lockBelowFrame() const;
  QRect progressTextFrame() const;  // in the view's coordinates
  int blackBoxX() const;

  // The look of the row's pull-downs (audio track, subtitle).
  static void skinPullDown(MGPullDownButton* button);

  // Colours of the row.
  static QColor darkColor() { return QColor(52, 49, 58); }
  static QColor blueColor() { return QColor(9, 141, 255); }
  static QColor failureColor() { return QColor(255, 113, 0); }
  static QColor disabledTitleColor() { return QColor(132, 132, 132); }
  static QColor boxGrayColor() { return QColor(207, 207, 207); }
  static QColor pullDownHighlightColor() { return QColor(9, 139, 255); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutParts();
  void leaveFocusToList();
  int pullDownWidth() const;
  void applyKindLook(int viewType);
  void fillVRPopUp(const MediaItemViewState& state);

  MediaItemViewCtr* controller_ = nullptr;
  MediaItemViewState state_;
  int lookKind_ = -1;
  int shownVRRevision_ = -1;
  const void* shownVRController_ = nullptr;
  qint64 thumbnailKey_ = -1;
  QPixmap thumbnailPixmap_;
  bool fillingVR_ = false;

  TWEditTitle* lblDisplayName_ = nullptr;
  MGHoverButton* playButton_ = nullptr;
  MGHoverButton* convertStausButton_ = nullptr;
  MGHoverButton* cancelButton_ = nullptr;
  MGHoverButton* deleteBtn_ = nullptr;
  MGHoverButton* btnTrim_ = nullptr;
  MGHoverButton* btnCrop_ = nullptr;
  MGHoverButton* btnEffect_ = nullptr;
  MGHoverButton* btnChangFormat_ = nullptr;
  MGHoverButton* btnMetaData_ = nullptr;
  MGPullDownButton* audioTrackMGPopBtn_ = nullptr;
  CustomPopUpButton* audioTrackPopBtn_ = nullptr;
  CustomPopUpButton* vrModePopBtn_ = nullptr;
  QWidget* vrPopUpList_ = nullptr;  // the VR pop-up's list window (its child)
  CustomerProgressView* progressIndicatorView_ = nullptr;
  BackGroundFrameView* paramView_ = nullptr;
  MediaItemInfoBox* originalBox_ = nullptr;
  MediaItemInfoBox* targetBox_ = nullptr;
  QLabel* arrowImgView_ = nullptr;
  QWidget* subTitleView_ = nullptr;
  QWidget* progressView_ = nullptr;
};
