#pragma once
// The Effect tab of the edit window: brightness, contrast and saturation
// sliders with their value fields, the deinterlace style, the (hidden)
// automatic-enhance switch and the grid of effect presets, with "Reset" and
// "Apply to All".
//
// Every change goes at once to the preview's effect player, which shows it
// and writes it into the current item's effect record. The tab keeps a copy
// of that record from initEffectFromMediaItem() so that
// resetEffectToMediaItem() can put the item back as it was.
//
// The widget is the tab's panel. Main thread only.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "CMMenuTarget.h"
#include "EffectViewControllerDelegate.h"
#include "EngineRecords.h"
#include "IM_MediaItem.h"
#include "ImageBrowserView.h"
#include "NewEffectObject.h"

class BackgroundView;
class CMMenuItem;
class CustomSlider;
class IM_EffectPlayer;
class MGCheckButton;
class MGHoverButton;
class MGPullDownButton;
class PlayerViewController;
class QLabel;
class QLineEdit;

class EffectViewController : public QWidget,
                             public ImageBrowserDataSource,
                             public ImageBrowserDelegate,
                             public CMMenuTarget {
  Q_OBJECT

 public:
  // Slider range: 0 is neutral.
  static constexpr int kSliderMinimum = -100;
  static constexpr int kSliderMaximum = 100;

  explicit EffectViewController(QWidget* parent = nullptr);
  ~EffectViewController() override;

  void setDelegate(EffectViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned
  EffectViewControllerDelegate* delegate() const { return delegate_; }
  void setPlayerViewCtrl(PlayerViewController* ctrl);
  PlayerViewController* playerViewCtrl() const;

  // Fills the panel from the preview's current item and keeps a copy of its
  // effect record; clears the changed flag.
  void initEffectFromMediaItem();
  // Puts the copy back into the item's record (when there is a copy and an
  // item), drops the copy and clears the changed flag.
  void resetEffectToMediaItem();
  bool isChanged() const { return bChanged_; }

  // ---- actions ----
  void clickBrightnessSlider();
  void clickContrastSlider();
  void clickSatatutionSlider();
  // The deinterlace menu's choice (the pull-down's selected index).
  void setDinterlace();
  void clickEnhance();
  void clickApplyEffectToAllBtn();
  void clickReset();
  // Sends the preset at `index` to the engine.
  void changeEffectIndex(int index);
  // Nothing to do: the preset list is the process-wide one.
  void initEffectArray() {}

  // ---- the preset browser ----
  int numberOfItemsInImageBrowser(ImageBrowserView* browser) override;
  const ImageBrowserItem* imageBrowserItemAtIndex(ImageBrowserView* browser, int index) override;
  void imageBrowserSelectionDidChange(ImageBrowserView* browser) override;
  void imageBrowserCellWasDoubleClickedAtIndex(ImageBrowserView* browser, int index) override;
  QString imageBrowserStringForToolTip(ImageBrowserView* browser, int userData) override;

  // CMMenuTarget: the deinterlace menu's items ("setDinterlace:").
  bool performCMMenuAction(const QString& action, CMMenuItem* sender) override;

  // ---- parts (for the window and tests) ----
  const NewEffectList& newEffectArray() const { return newEffectArray_; }
  ImageBrowserView* imageBrowser() const { return imageBrowser_; }
  CustomSlider* brightnessSlider() const { return sldBrightnessPercent_; }
  CustomSlider* contrastSlider() const { return sldContrastPercent_; }
  CustomSlider* saturationSlider() const { return sldSatatutionPercent_; }
  QLineEdit* brightnessField() const { return txtBrightnessValue_; }
  QLineEdit* contrastField() const { return txtContrastValue_; }
  QLineEdit* saturationField() const { return txtSatatutionValue_; }
  MGPullDownButton* deinterlaceButton() const { return btnDeinterlace_; }
  MGCheckButton* enhanceCheckButton() const { return enhanceCheckBtn_; }
  MGHoverButton* resetButton() const { return btnReset_; }
  MGHoverButton* applyAllButton() const { return btnApplyAll_; }
  // The copy taken by initEffectFromMediaItem (nullptr when none).
  const tagEffectData* effectDataCopy() const { return pEffectData_.get(); }

 private:
  void buildViews();
  void initImageBrowse();
  void initEffectParagram(const tagEffectData& data);
  void fieldEdited(CustomSlider* slider, QLineEdit* field);
  void sliderChanged(CustomSlider* slider, QLineEdit* field, void (IM_EffectPlayer::*setter)(int),
                     const QString& key);
  IM_EffectPlayer* effectPlayer() const;
  IM_MediaItemPtr mediaItem() const;
  void updateToolTips();
  bool eventFilter(QObject* watched, QEvent* event) override;

  EffectViewControllerDelegate* delegate_ = nullptr;
  QPointer<PlayerViewController> playerViewCtrl_;
  QLabel* lblBrightnessPercent_ = nullptr;
  QLabel* lblContrastPercent_ = nullptr;
  QLabel* lblSatatutionPercent_ = nullptr;
  CustomSlider* sldBrightnessPercent_ = nullptr;
  CustomSlider* sldContrastPercent_ = nullptr;
  CustomSlider* sldSatatutionPercent_ = nullptr;
  QLineEdit* txtBrightnessValue_ = nullptr;
  QLineEdit* txtContrastValue_ = nullptr;
  QLineEdit* txtSatatutionValue_ = nullptr;
  QLabel* lblDeinterlace_ = nullptr;
  MGPullDownButton* btnDeinterlace_ = nullptr;
  QLabel* enhanceLabel_ = nullptr;
  MGCheckButton* enhanceCheckBtn_ = nullptr;
  BackgroundView* splitLine1_ = nullptr;
  ImageBrowserView* imageBrowser_ = nullptr;
  BackgroundView* splitLine2_ = nullptr;
  MGHoverButton* btnReset_ = nullptr;
  MGHoverButton* btnApplyAll_ = nullptr;
  NewEffectList newEffectArray_;
  std::unique_ptr<tagEffectData> pEffectData_;
  bool bChanged_ = false;
};
