#pragma once
// The Watermark tab of the edit window: none, an image or a line of text over
// the picture of the preview's media item, with the text's font and colour
// (through the shared font and colour panels, opened by the window) and a
// transparency slider. Every change goes at once to the preview's effect
// player, which draws it and stores it in the item's watermark record; the
// kind and enable flags are also set on the item. The tab keeps a copy of
// the whole record when an item is loaded so that the window can undo, and
// "Apply to All" copies the record (rectangles included) to the other items
// of the preview's list.
//
// The widget is the tab's panel. Main thread only.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "EngineRecords.h"
#include "IM_MediaItem.h"
#include "WatermarkViewControllerDelegate.h"

class BackgroundView;
class IM_EffectPlayer;
class MGCheckButton;
class MGHoverButton;
class PlayerViewController;
class QLabel;
class QLineEdit;
class QSlider;

class WatermarkViewController : public QWidget {
  Q_OBJECT

 public:
  // The transparency slider's range is 0..kTransparencyMaximum.
  static constexpr int kTransparencyMaximum = 100;

  explicit WatermarkViewController(QWidget* parent = nullptr);
  ~WatermarkViewController() override;

  void setDelegate(WatermarkViewControllerDelegate* delegate) {
    delegate_ = delegate;
  }  // not owned
  WatermarkViewControllerDelegate* delegate() const { return delegate_; }
  void setPlayerViewCtrl(PlayerViewController* ctrl) { playerViewCtrl_ = ctrl; }
  PlayerViewController* playerViewCtrl() const { return playerViewCtrl_; }

  // Takes a copy of the item's watermark record and shows the item's
  // watermark kind; clears the changed flag.
  void initWaterMarkFromMediaItem();
  // Puts the copy back into the item (when there is one) and frees it.
  void resetWaterMarkToMediaItem();
  bool isChanged() const { return bChanged_; }
  // Applies the chosen kind (the radio button that is on) to item and engine.
  void selectWaterMarkType();
  // The font and colour panels' choices (the window forwards them while this
  // tab is shown).
  void changeFont(const QFont& font);
  void changeColor(const QColor& color);

  // Actions.
  void clickNone();
  void clickImage();
  void clickText();
  void clickLoadWatermarkImageBtn();
  void clickSetFontBtn();
  void clickWatermarkTransparencySlider();
  void clickApplyToAllBtn();
  // The text of a field changed (the watermark text or the path field).
  void controlTextDidChange(QLineEdit* field);

  // The parts, for the owner's layout and for tests.
  MGCheckButton* noneRadio() const { return btnNoneRadio_; }
  MGCheckButton* imageRadio() const { return btnImagRadio_; }
  MGCheckButton* textRadio() const { return btnTextRadio_; }
  QLineEdit* imagePathField() const { return txtImagePath_; }
  MGHoverButton* loadImageButton() const { return btnLoadImage_; }
  MGHoverButton* fontButton() const { return btnWaterMarkFont_; }
  QLineEdit* textField() const { return txtWaterMark_; }
  QLabel* transparencyLabel() const { return textTransparency_; }
  QSlider* transparencySlider() const { return sldWatermarkTransparency_; }
  MGHoverButton* applyToAllButton() const { return btnApplyToAll_; }
  // The copy taken by initWaterMarkFromMediaItem(); nullptr when none.
  const tagWatermarkEffect* watermarkCopy() const { return pWatermarkEffect_.get(); }

  // The image types the load button offers.
  static QStringList imageTypes();

 private:
  void buildViews();
  IM_MediaItemPtr item() const;
  IM_EffectPlayer* engine() const;
  void setRadio(MGCheckButton* on);
  void setTransparency(int t);
  void checkWatermarkCropWndStatus();
  void countUsage(const QString& target, const QString& key) const;

  WatermarkViewControllerDelegate* delegate_ = nullptr;
  QPointer<PlayerViewController> playerViewCtrl_;
  MGCheckButton* btnNoneRadio_ = nullptr;
  MGCheckButton* btnImagRadio_ = nullptr;
  MGCheckButton* btnTextRadio_ = nullptr;
  BackgroundView* splitLine1_ = nullptr;
  BackgroundView* splitLine2_ = nullptr;
  BackgroundView* splitLine3_ = nullptr;
  QLineEdit* txtImagePath_ = nullptr;
  MGHoverButton* btnLoadImage_ = nullptr;
  MGHoverButton* btnWaterMarkFont_ = nullptr;
  QLineEdit* txtWaterMark_ = nullptr;
  QLabel* textTransparency_ = nullptr;
  QSlider* sldWatermarkTransparency_ = nullptr;
  MGHoverButton* btnApplyToAll_ = nullptr;
  std::unique_ptr<tagWatermarkEffect> pWatermarkEffect_;
  bool bChanged_ = false;
};
