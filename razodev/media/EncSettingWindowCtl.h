#pragma once
// The encoding settings window: a modal window in which the user changes the
// encode parameters of one output format (video encoder, resolution, frame
// rate, video bit rate, H.264 profile and level, audio encoder, channels,
// sample rate, audio bit rate, audio on or off) and, optionally, names a new
// custom format. It edits a private copy of the record against the value
// lists the format entry offers for the current record and answers a result
// code; the encode parameter manager copies the record back. It never writes
// to the catalogue, and to the user defaults only its one-time help flag
// ("settingTipPoped").
//
// A setting set to "Smart Fit" is only marked automatic in the record (the
// conversion fits it to each source later); "Custom" shows a box where a
// value is typed (guarded by the CF*Formatter validators), stored at
// commit.
//
// Result codes: kStopCode (-1000) after OK, an accepted Create/Save and the
// close box; kAbortCode (-1001) after Cancel (and Escape).
//
// Geometry: 540 points wide, 645 while the custom box of the resolution, the
// video bit rate or the audio bit rate shows. Content heights 418, 275 for a
// format without video, 498 for a built-in format with video (which shows
// the Quality group); the window height adds the title bar's height.

#include "EncodeSettingsWindow.h"
#include "EngineRecords.h"
#include "FormatItem.h"

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class BackgroundView;
class CFFloatFormatter;
class CFIntegerFormatter;
class CMMenuItem;
class DAZBox;
class MGCheckButton;
class MGHoverButton;
class MGPullDownButton;
class QLabel;
class QLineEdit;

class EncSettingWindowCtl : public QDialog, public EncodeSettingsWindow {
  Q_OBJECT

 public:
  static constexpr int kNarrowWidth = 540;
  static constexpr int kWideWidth = 645;
  static constexpr int kContentHeight = 418;
  static constexpr int kAudioOnlyContentHeight = 275;
  static constexpr int kQualityContentHeight = 498;
  static constexpr int kResizeAnimationMs = 100;
  // Custom-value boxes.
  enum CustomBox { kBoxResolution = 0, kBoxFrameRate = 1, kBoxVideoBitrate = 2, kBoxAudioBitrate = 3 };
  // Quality buttons' tags.
  enum Quality { kHighQuality = 0, kCustomQuality = 1, kSmallSize = 2 };
  // The user-defaults key of the one-time help.
  static const QString kSettingTipPopedKey;

  // Loads the window (initFromNib): a zero-filled record, the height for
  // content height 418, the channel map, the controls and their look.
  explicit EncSettingWindowCtl(QWidget* parent = nullptr);
  ~EncSettingWindowCtl() override;

  // ---- what the encode parameter manager calls --------------------------------------
  void setDelegate(EncodeSettingsWindowDelegate* delegate) override { delegate_ = delegate; }
  EncodeSettingsWindowDelegate* delegate() const { return delegate_; }
  void setFormatItem(const FormatItemPtr& item, const tagEncodeParamEx* param) override;
  int runModal() override;
  bool hasCustomInput() const override { return hasCustomInput_; }
  QString title() const override;
  const tagEncodeParamEx* encodeParam() const override { return pEncodeParam_.get(); }
  tagEncodeParamEx* encodeParam() { return pEncodeParam_.get(); }
  FormatItemPtr curFormatItem() const override { return pFormatItem_; }
  QRect frame() const override;
  // Kept; the window decides from the record's bVideoDisable instead.
  void setHasVideo(bool hasVideo) { bHadVideo_ = hasVideo; }

  // ---- class-wide title bar ---------------------------------------------------------
  // The title bar's height: measured on first use from a loaded window and
  // then shared; -1 until measured.
  static int titleBarHeight();
  static int windowHeightForContentHeight(int contentHeight);
  int frameHeight() const { return nFrameHeight_; }

  // ---- actions ----------------------------------------------------------------------
  void clickBtnOK(QObject* sender = nullptr);
  void clickBtnCancel(QObject* sender = nullptr);
  void clickCustom(QObject* sender = nullptr);
  void clickBtnDefault(QObject* sender = nullptr);
  void clickEnableAudioBtn(QObject* sender = nullptr);
  void clickBtnQuality(QObject* sender);
  void clickBtnAdvanced(QObject* sender = nullptr);
  void clickQuestion(QObject* sender = nullptr);
  // A choice in one of the value lists (the item's key equivalent names its list).
  void changedPopUpButtonSeletedItem(CMMenuItem* item);
  // The close box: the same as OK.
  bool windowShouldClose();

  // ---- steps ------------------------------------------------------------------------
  void setWindowSettingForFormatItem(bool useDefaults, bool resetCustom);
  void setPopUpButtonParam(MGPullDownButton* button, const QStringList& entries, bool offerCustom,
                           const QString& listKey, const QString& suffix);
  void configDefaultSetting(const QVariantMap& lists);
  void showCustomInputBox(int box, const QString& value = QString());
  void hiddenCustomInputBox(int box);
  bool isCustomInputBoxShown(int box) const;
  // `frame` in screen coordinates (top-down, as QWidget::geometry).
  void adjustWndFrame(const QRect& frame, bool animation);
  void changeSelectedQuality(MGHoverButton* button);
  void setSegmentButton(MGHoverButton* button, int state);
  void setTitleForFormatItem(const FormatItemPtr& item);
  void saveCustomValueToEncParam();
  void adjustResolution();
  void specialAdjustFourCC() {}

  // The slice a quality button shows for its tag and state (1 on, 0 off).
  static QString segmentSliceName(int tag, int state);
  // The outside test: the video codec takes an H.264 profile and level.
  static bool hasH264ProfileLevel(uint32_t videoFourCC);

  // ---- outlets ----------------------------------------------------------------------
  BackgroundView* titleBarView() const { return titleBarView_; }
  QLabel* lblTitle() const { return lblTitle_; }
  DAZBox* boxTitle() const { return boxTitle_; }
  QLineEdit* edtTitle() const { return edtTitle_; }
  DAZBox* boxQuality() const { return boxQuality_; }
  MGHoverButton* btnHighQuality() const { return btnHighQuality_; }
  MGHoverButton* btnCustomized() const { return btnCustomized_; }
  MGHoverButton* btnSmallSize() const { return btnSmallSize_; }
  DAZBox* boxVideo() const { return boxVideo_; }
  MGPullDownButton* pdbVideoEncoder() const { return pdbVideoEncoder_; }
  MGPullDownButton* pdbVideoResolution() const { return pdbVideoResolution_; }
  MGPullDownButton* pdbVideoFrameRate() const { return pdbVideoFrameRate_; }
  MGPullDownButton* pdbVideoBitRate() const { return pdbVideoBitRate_; }
  QLabel* lblProfile() const { return lblProfile_; }
  MGPullDownButton* pdbProfile() const { return pdbProfile_; }
  QLabel* lblLevel() const { return lblLevel_; }
  MGPullDownButton* pdbLevel() const { return pdbLevel_; }
  MGHoverButton* btnVEncAdvanced() const { return btnVEncAdvanced_; }
  DAZBox* boxAudio() const { return boxAudio_; }
  MGCheckButton* enableAudioCheckBtn() const { return enableAudioCheckBtn_; }
  MGPullDownButton* pdbAudioEncoder() const { return pdbAudioEncoder_; }
  MGPullDownButton* pdbAudioChannels() const { return pdbAudioChannels_; }
  MGPullDownButton* pdbAudioSampleRate() const { return pdbAudioSampleRate_; }
  MGPullDownButton* pdbAudioBitRate() const { return pdbAudioBitRate_; }
  QLineEdit* widthTextField() const { return widthTextField_; }
  QLineEdit* heightTextField() const { return heightTextField_; }
  QLabel* resolutionLable() const { return resolutionLable_; }
  QLineEdit* frameRateTextField() const { return frameRateTextField_; }
  QLabel* frameRateLable() const { return frameRateLable_; }
  QLineEdit* videoBitrateTextField() const { return VideoBitrateTextField_; }
  QLabel* videoBitrateLable() const { return videoBitrateLable_; }
  QLineEdit* audioBitrateTextField() const { return audioBitrateTextField_; }
  QLabel* audioBitrateLable() const { return audioBitrateLable_; }
  QWidget* bottomBox() const { return bottomBox_; }
  MGHoverButton* btnDefault() const { return btnDefault_; }
  MGHoverButton* btnCreateCustom() const { return btnCreateCustom_; }
  MGHoverButton* btnCancel() const { return btnCancel_; }
  MGHoverButton* btnOK() const { return btnOK_; }
  MGHoverButton* btnQuestion() const { return btnQuestion_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildWindow();
  void setupTheme();
  void windowDidLoad();
  void setPdbProfile(MGPullDownButton* button);
  void setPdbLevel(MGPullDownButton* button);
  void attachFormatters();
  void layoutWindow();
  void finishing();
  void setBoxShown(int box, bool shown);
  bool anyWideningBoxShown() const;
  void setWindowWidth(int width, bool animated);
  QString videoEncoderTitle(uint32_t fourcc) const;
  QString audioEncoderTitle(uint32_t fourcc) const;
  static uint32_t fourCCForTitle(const QList<QPair<QString, QString>>& encoders, const QString& title,
                                 bool* found);
  QList<MGPullDownButton*> valueLists() const;

  // The window's record, zero-filled at start; the caller's is copied in whole.
  std::unique_ptr<tagEncodeParamEx> pEncodeParam_;
  FormatItemPtr pFormatItem_;
  QMap<QString, QString> dicAudioChannels_;
  // Encoders of the current lists (FourCC text, display name), in menu order.
  QList<QPair<QString, QString>> videoEncodeDic_;
  QList<QPair<QString, QString>> audioEncodeDic_;
  bool blShowResolutionInput_ = false;
  bool blShowFrameRateInput_ = false;
  bool blShowVideoBitrateInput_ = false;
  bool blShowAudioBitrateInput_ = false;
  bool hasCustomInput_ = false;
  bool bHadVideo_ = true;
  int nFrameHeight_ = 0;
  int contentHeight_ = kContentHeight;
  EncodeSettingsWindowDelegate* delegate_ = nullptr;

  BackgroundView* titleBarView_ = nullptr;
  QLabel* lblTitle_ = nullptr;
  DAZBox* boxTitle_ = nullptr;
  QLineEdit* edtTitle_ = nullptr;
  DAZBox* boxQuality_ = nullptr;
  MGHoverButton* btnHighQuality_ = nullptr;
  MGHoverButton* btnCustomized_ = nullptr;
  MGHoverButton* btnSmallSize_ = nullptr;
  DAZBox* boxVideo_ = nullptr;
  QLabel* lblVideoEncodec_ = nullptr;
  MGPullDownButton* pdbVideoEncoder_ = nullptr;
  QLabel* lblVideoResolution_ = nullptr;
  MGPullDownButton* pdbVideoResolution_ = nullptr;
  QLabel* lblVideoFrameRate_ = nullptr;
  MGPullDownButton* pdbVideoFrameRate_ = nullptr;
  QLabel* lblVideoBitRate_ = nullptr;
  MGPullDownButton* pdbVideoBitRate_ = nullptr;
  QLabel* lblProfile_ = nullptr;
  MGPullDownButton* pdbProfile_ = nullptr;
  QLabel* lblLevel_ = nullptr;
  MGPullDownButton* pdbLevel_ = nullptr;
  MGHoverButton* btnVEncAdvanced_ = nullptr;
  DAZBox* boxAudio_ = nullptr;
  MGCheckButton* enableAudioCheckBtn_ = nullptr;
  QLabel* lblAudioEncoder_ = nullptr;
  MGPullDownButton* pdbAudioEncoder_ = nullptr;
  QLabel* lblAudioChannels_ = nullptr;
  MGPullDownButton* pdbAudioChannels_ = nullptr;
  QLabel* lblAudioSampleRate_ = nullptr;
  MGPullDownButton* pdbAudioSampleRate_ = nullptr;
  QLabel* lblAudioBitRate_ = nullptr;
  MGPullDownButton* pdbAudioBitRate_ = nullptr;
  QLineEdit* widthTextField_ = nullptr;
  QLineEdit* heightTextField_ = nullptr;
  QLabel* resolutionLable_ = nullptr;
  QLineEdit* frameRateTextField_ = nullptr;
  QLabel* frameRateLable_ = nullptr;
  QLineEdit* VideoBitrateTextField_ = nullptr;
  QLabel* videoBitrateLable_ = nullptr;
  QLineEdit* audioBitrateTextField_ = nullptr;
  QLabel* audioBitrateLable_ = nullptr;
  QWidget* bottomBox_ = nullptr;
  MGHoverButton* btnDefault_ = nullptr;
  MGHoverButton* btnCreateCustom_ = nullptr;
  MGHoverButton* btnCancel_ = nullptr;
  MGHoverButton* btnOK_ = nullptr;
  MGHoverButton* btnQuestion_ = nullptr;

  // Formatters of the custom fields (owned by their fields).
  CFIntegerFormatter* widthFormatter_ = nullptr;
  CFIntegerFormatter* heightFormatter_ = nullptr;
  CFFloatFormatter* frameRateFormatter_ = nullptr;
  CFIntegerFormatter* videoBitrateFormatter_ = nullptr;
  CFIntegerFormatter* audioBitrateFormatter_ = nullptr;
};
