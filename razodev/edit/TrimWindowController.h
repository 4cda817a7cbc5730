#pragma once
// The trim window: the modal window in which the user cuts one media item
// into the ranges that will be converted. The preview player stands above
// the timeline; between them a bar with time fields for placing the
// play-head exactly, Cut, Fit, Delete and Reset, and the zoom slider; below
// the timeline the option "Merge All Segments", Cancel and Save.
//
// The window edits the item's trim sections in place. On opening it keeps
// independent copies of them; Cancel (or "No" in the question before
// discarding) puts copies of those back, whatever was done in between.
//
// runModalWithMediaItem() answers 0 (nothing to do: cancelled, or saved
// with the timeline unchanged and the merge box matching whether the item
// had several sections), 1 (sections to be merged into one output) or 2
// (one output per section).
//
// The player starts one second after opening; until then Cancel, Save, the
// close box, the time fields, the keys and resizing are ignored.
//
// Main thread only. Made for one run, then destroyed by the caller.

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRect>
#include <cstdint>

#include "IM_MediaItem.h"
#include "PlayerViewControllerDelegate.h"
#include "TimelineViewControllerDelegate.h"

class BackgroundView;
class EditBackgroundView;
class MGCheckButton;
class MGHoverButton;
class OnlyIntegerValueFormatter2;
class PlayerViewController;
class QLabel;
class QLineEdit;
class QSlider;
class TimelineViewController;

class TrimWindowController : public QDialog,
                             public TimelineViewControllerDelegate,
                             public PlayerViewControllerDelegate {
  Q_OBJECT

 public:
  // The zoom slider works on scale values (780 − zoom) in steps of 1/1000.
  static constexpr int kSliderResolution = 1000;
  static constexpr double kMaxScaleValue = 780.0;
  // Delay between opening and starting the preview.
  static constexpr int kPlayerStartDelayMs = 1000;

  explicit TrimWindowController(QWidget* parent = nullptr);
  ~TrimWindowController() override;

  // Runs the window modally over `item` (its trim sections change in place)
  // centred over `parentRect` (a window frame in screen coordinates; the zero
  // rectangle centres it on the screen). Answers 0, 1 or 2 (see above).
  int runModalWithMediaItem(const IM_MediaItemPtr& item, const QRect& parentRect, bool isEditList);

  // One picture per video clip, in order (the timeline's thumbnails).
  QList<QImage> trimsThumbnailArray() const;

  // ---- Actions ----
  void splitClick();
  void fitClick();
  void deleteClick();
  void resetClick();
  void cancelClick();
  void OKClick();
  void changeTimelineScale();
  void incTimelineScale();
  void decTimelineScale();
  void clickIncTrimTime();
  void clickRedTrimTime();

  // Shows `seconds` in the four time fields.
  void updateTrimTimeText(double seconds);
  // Applies the four time fields: seeks the player there.
  void acceptTrimPeriod();
  // Moves the play-head by one step of the field being edited (+1 up, −1
  // down).
  void setTrimPeriodRelative(int direction);

  // ---- TimelineViewControllerDelegate ----
  void timelineUpdateTrimed() override;
  void timelineUpdateSplitEnabled(bool enabled) override;
  void timelineScaleMinValueChanged(double value) override;
  void timelineScaleValueChanged() override;

  // ---- PlayerViewControllerDelegate ----
  void playerViewCtrlChangedProgressTime(PlayerViewController* ctrl, double seconds) override;

  // ---- State, for the owner and tests ----
  PlayerViewController* playerViewCtrl() const { return playerViewCtrl_; }
  TimelineViewController* timelineViewCtrl() const { return timelineViewCtrl_; }
  IM_MediaItemPtr mediaItem() const { return item_; }
  const QList<TrimSectionPtr>& saveTrimArray() const { return saveTrimArray_; }
  bool isPlayerInited() const { return bPlayerInited_; }
  int iReturn() const { return iReturn_; }
  int saveMergeCheckBtnState() const { return saveMergeCheckBtnState_; }
  // Whether the timeline differs from the sections of the opening.
  bool isChanged() const;
  // The scale value the slider shows / its smallest value.
  double sliderScaleValue() const;
  double sliderMinScaleValue() const;

  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* titleText() const { return titleText_; }
  EditBackgroundView* playerContainer() const { return playerContainer_; }
  EditBackgroundView* timelineContainer() const { return timelineContainer_; }
  QLabel* currentTimeLabel() const { return currentTimeLabel_; }
  QLabel* totalTimeLabel() const { return totalTimeLabel_; }
  QLineEdit* hourField() const { return hourField_; }
  QLineEdit* minuteField() const { return minuteField_; }
  QLineEdit* secondField() const { return secondField_; }
  QLineEdit* frameField() const { return frameField_; }
  MGHoverButton* stepUpButton() const { return stepUp_; }
  MGHoverButton* stepDownButton() const { return stepDown_; }
  MGHoverButton* cutButton() const { return cut_; }
  MGHoverButton* fitButton() const { return fit_; }
  MGHoverButton* deleteButton() const { return delete_; }
  MGHoverButton* resetButton() const { return reset_; }
  MGHoverButton* zoomInButton() const { return zoomIn_; }
  MGHoverButton* zoomOutButton() const { return zoomOut_; }
  QSlider* zoomSlider() const { return zoomSlider_; }
  MGCheckButton* mergeCheckButton() const { return mergeCheck_; }
  MGHoverButton* cancelButton() const { return cancel_; }
  MGHoverButton* saveButton() const { return save_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Escape: as Cancel.
  void reject() override;

 private:
  void awakeFromNib();
  void buildViews();
  void initWithTrimTextField();
  QLineEdit* makeTimeField(int maximum);
  void playerDidFinishInit();
  // The item the timeline shows: none for a source too short for one clip.
  IM_MediaItemPtr timelineItem() const;
  void timelineChanged(const QVariantMap& userInfo, bool hasUserInfo);
  void trimViewFrameChanged();
  void reloadClipsViewsData();
  bool isTextFieldInFocus(const QLineEdit* field) const;
  bool askIsCancelExit();
  void saveExit();
  // Puts independent copies of the opening sections back into the item.
  void restoreSavedSections();
  bool windowShouldClose();
  void windowWillClose();
  bool isBusy() const;
  void setSliderScaleValue(double value);
  void setSliderMinScaleValue(double value);
  int sliderPosition(double value) const;
  void setTimeFieldsValue(int hour, int minute, int second, int frame);
  void resetTimeDisplay();

  // Views.
  BackgroundView* titleBarView_ = nullptr;
  QLabel* titleText_ = nullptr;
  EditBackgroundView* playerContainer_ = nullptr;
  EditBackgroundView* optionBar_ = nullptr;
  QLabel* currentTimeLabel_ = nullptr;
  QLabel* totalTimeLabel_ = nullptr;
  BackgroundView* timeFieldsBackground_ = nullptr;
  QList<QLabel*> separators_;
  QLineEdit* hourField_ = nullptr;
  QLineEdit* minuteField_ = nullptr;
  QLineEdit* secondField_ = nullptr;
  QLineEdit* frameField_ = nullptr;
  MGHoverButton* stepUp_ = nullptr;
  MGHoverButton* stepDown_ = nullptr;
  MGHoverButton* cut_ = nullptr;
  MGHoverButton* fit_ = nullptr;
  MGHoverButton* delete_ = nullptr;
  MGHoverButton* reset_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  MGHoverButton* zoomIn_ = nullptr;
  MGHoverButton* zoomOut_ = nullptr;
  QSlider* zoomSlider_ = nullptr;
  EditBackgroundView* timelineContainer_ = nullptr;
  EditBackgroundView* barView_ = nullptr;
  MGCheckButton* mergeCheck_ = nullptr;
  MGHoverButton* cancel_ = nullptr;
  MGHoverButton* save_ = nullptr;

  PlayerViewController* playerViewCtrl_ = nullptr;      // owned
  TimelineViewController* timelineViewCtrl_ = nullptr;  // owned

  IM_MediaItemPtr item_;
  QList<TrimSectionPtr> saveTrimArray_;
  int iReturn_ = 0;
  bool bPlayerInited_ = false;
  int saveMergeCheckBtnState_ = 0;
  bool bEditList_ = false;
  bool closing_ = false;
  // Counts runs, so that a delayed start of an earlier run does nothing.
  quint64 runGeneration_ = 0;
};
