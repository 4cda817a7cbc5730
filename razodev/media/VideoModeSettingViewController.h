#pragma once
// The controls of the VR video mode window: how a video is laid out for VR
// playback (the modes of the media item, 0 to 5) and, in the player's form,
// its projection.
//
//   mode  layout                          button (plain / dark)
//   0     2D, 180 degrees                 normal2DBtn / editNormal2DBtn
//   1     2D, 360 degrees                 normal2D360Btn / editNormal2D360Btn
//   2     3D, 180 degrees, left-right     stereo3DLRBtn / editStereo3DLRBtn
//   3     3D, 360 degrees, left-right     stereo3D360LRBtn / editStereo3D360LRBtn
//   4     3D, 180 degrees, top-bottom     stereo3DTBBtn / editStereo3DTBBtn
//   5     3D, 360 degrees, top-bottom     stereo3D360TBBtn / editStereo3D360TBBtn
//
// Projection: 0 the source's own ("Source"), 1 rectilinear ("Rectilinear").
// View style: 0 plain, 1 dark (the editing look), 2 player (plain with the
// projection controls); styles 0 and 1 hide the projection controls.
//
// The 2D modes are on one page, the 3D modes on another; the tabs switch
// pages without changing the mode, a mode button or "Reset" changes it.
// The view is made when it is first asked for; a mode or projection given
// before only is stored and shown when the view loads.
//
// The view is kViewWidth x kViewHeight points. The positions the dark look
// gives are in bottom-up coordinates, as the view's layout is described;
// they are turned into the widget's own at the boundary (placeBottomUp).

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QLabel>
#include <QWidget>
#include <array>

#include "DAZBox.h"
#include "MGCheckButton.h"
#include "MGHoverButton.h"
#include "VRIMageRadioButton.h"

class VideoModeSettingDelegate;

class VideoModeSettingViewController : public QObject {
  Q_OBJECT

 public:
  enum ViewStyle { ViewStylePlain = 0, ViewStyleDark = 1, ViewStylePlayer = 2 };
  static constexpr int kModeCount = 6;
  static constexpr int kViewWidth = 380;
  static constexpr int kViewHeight = 345;

  // The mode buttons' images: slices of the skin image "illustration".
  static QString modeImageName(int mode);
  static QString modeAlternateImageName(int mode);
  // The information buttons' tool tips (the double blanks are the texts').
  static QString modeTipText() {
    return QStringLiteral(
        "Before you convert/preview/edit video, please check you original video mode and select "
        "proper one  of  the 2D 180 degree, 2D 360 degree, 3D 180 degree Top/Bottom, 3D 180 degree "
        "Left/Right, 3D 360 degree Top/Bottom and 3D 360 degree Left/Right.");
  }
  static QString projectionTipText() {
    return QStringLiteral(
        "Before you preview video, please check you original video projection and set  it "
        "properly.");
  }
  static QColor labelColor() { return QColor(61, 57, 58); }
  // Behind the dark look's white texts.
  static QColor darkBackgroundColor() { return QColor(45, 43, 45); }
  // Draw option of both group boxes: the title underline.
  static constexpr quint32 kBoxDrawOption = 16;

  // `rect` given bottom-up in a parent `parentHeight` high, in the widget's
  // own top-down coordinates.
  static QRectF flipRect(const QRectF& rect, qreal parentHeight);

  explicit VideoModeSettingViewController(int viewStyle = ViewStylePlain, QObject* parent = nullptr);
  ~VideoModeSettingViewController() override;

  int viewStyle() const { return style_; }
  // The view, made (loadView) on first use. The controller owns it until it
  // is put into a window.
  QWidget* view();
  bool isViewLoaded() const { return view_ != nullptr; }

  // Stores the mode and, once the view exists, shows it.
  int mode() const { return mode_; }
  void setMode(int mode);
  // Stores the projection and, once the view exists, shows it.
  int projection() const { return projection_; }
  void setProjection(int projection);

  // Not owned; a delegate detaches itself before it goes away.
  VideoModeSettingDelegate* delegate() const { return delegate_; }
  void setDelegate(VideoModeSettingDelegate* delegate) { delegate_ = delegate; }

  // --- Actions (sender: the control) ---
  void click2DMode(QObject* sender = nullptr);
  void click2D360(QObject* sender = nullptr);
  void click3DLR(QObject* sender = nullptr);
  void click3D360LR(QObject* sender = nullptr);
  void click3DTB(QObject* sender = nullptr);
  void click3D360TB(QObject* sender = nullptr);
  // The 2D page / the 3D page; the mode stays.
  void clickNormalMode(QObject* sender = nullptr);
  void clickStereoMode(QObject* sender = nullptr);
  void clickProjectionSource(QObject* sender = nullptr);
  void clickProjectionRect(QObject* sender = nullptr);
  // Mode 0 and the source's projection.
  void clickReset(QObject* sender = nullptr);
  // Tells the delegate the mode (and, in the player style, the projection).
  void clickApplyToAll(QObject* sender = nullptr);

  // --- Showing (the view must be loaded) ---
  // The 2D page for modes 0 and 1 (as unsigned numbers), else the 3D page;
  // the mode's button; then the delegate hears the mode.
  void showVideoModeViewByMode(int mode);
  // Puts the 2D (true) or 3D page into the mode box and sets the tabs.
  void isNormalModeView(bool normal);
  // Every mode button of the current look off, the mode's on; a mode
  // outside 1..5 turns the mode-0 button on.
  void setVideoModeBtnByMode(int mode);
  // "Rectilinear" on for 1, "Source" on for anything else.
  void showProjectionBy(int projection);
  void setupModeButtons();
  void initVideoEditViewStyle();

  // --- Parts (null before the view loads, or when the look has none) ---
  DAZBox* viewModeBox() const { return viewModeBox_; }
  QWidget* normalModeView() const { return normalModeView_; }
  QWidget* stereoModeView() const { return stereoModeView_; }
  MGCheckButton* normalModeBtn() const { return normalModeBtn_; }
  MGCheckButton* stereoModeBtn() const { return stereoModeBtn_; }
  MGHoverButton* resetBtnWhite() const { return resetBtnWhite_; }
  MGHoverButton* apply2AllBtnWhite() const { return apply2AllBtnWhite_; }
  MGHoverButton* infoBtn() const { return infoBtn_; }
  DAZBox* projectionBox() const { return projectionBox_; }
  MGCheckButton* sourceProjectionBtn() const { return sourceProjectionBtn_; }
  MGCheckButton* rectProjectionBtn() const { return rectProjectionBtn_; }
  MGHoverButton* projectInfoBtn() const { return projectInfoBtn_; }
  DAZBox* editVideoModeBox() const { return editVideoModeBox_; }
  QWidget* editNormalModeView() const { return editNormalModeView_; }
  QWidget* editStereoModeView() const { return editStereoModeView_; }
  MGCheckButton* editNormalModeBtn() const { return editNormalModeBtn_; }
  MGCheckButton* editStereoModeBtn() const { return editStereoModeBtn_; }
  MGHoverButton* resetBtnBlack() const { return resetBtnBlack_; }
  MGHoverButton* apply2AllBtnBlack() const { return apply2AllBtnBlack_; }
  QLabel* editBoxLbl() const { return editBoxLbl_; }
  MGHoverButton* editInfoBtn() const { return editInfoBtn_; }
  // The button of `mode` in the plain set (normal2DBtn ... stereo3D360TBBtn)
  // and in the dark set; null outside 0..5.
  VRIMageRadioButton* modeButton(int mode) const;
  VRIMageRadioButton* editModeButton(int mode) const;
  // The page the mode box of the current look holds now; null before the
  // view loads.
  QWidget* shownPage() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void loadView();
  void buildPlainView();
  QWidget* makePage(QWidget* parent, const QList<int>& modes,
                    std::array<QPointer<VRIMageRadioButton>, kModeCount>& buttons);
  static void layoutPage(QWidget* page);
  void placePage(QWidget* page);
  MGCheckButton* makeCheckButton(QWidget* parent, const QString& title);
  MGHoverButton* makeInfoButton(QWidget* parent, const QString& tip);
  MGHoverButton* makeTitledButton(QWidget* parent, const QString& title);
  void modeAction(int mode);
  bool isDark() const { return style_ == ViewStyleDark; }

  int style_ = ViewStylePlain;
  int mode_ = 0;
  int projection_ = 0;
  VideoModeSettingDelegate* delegate_ = nullptr;
  QPointer<QWidget> view_;

  QPointer<DAZBox> viewModeBox_;
  QPointer<QWidget> normalModeView_, stereoModeView_;
  QPointer<MGCheckButton> normalModeBtn_, stereoModeBtn_;
  std::array<QPointer<VRIMageRadioButton>, kModeCount> modeButtons_;
  QPointer<MGHoverButton> resetBtnWhite_, apply2AllBtnWhite_, infoBtn_;
  QPointer<DAZBox> projectionBox_;
  QPointer<MGCheckButton> sourceProjectionBtn_, rectProjectionBtn_;
  QPointer<MGHoverButton> projectInfoBtn_;

  QPointer<DAZBox> editVideoModeBox_;
  QPointer<QWidget> editNormalModeView_, editStereoModeView_;
  QPointer<MGCheckButton> editNormalModeBtn_, editStereoModeBtn_;
  std::array<QPointer<VRIMageRadioButton>, kModeCount> editModeButtons_;
  QPointer<MGHoverButton> resetBtnBlack_, apply2AllBtnBlack_, editInfoBtn_;
  QPointer<QLabel> editBoxLbl_;
};
