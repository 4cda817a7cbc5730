#pragma once
// The Subtitle tab of the edit window: the subtitle of the preview's media
// item (an inner stream, an external subtitle file or none) through a
// pull-down that the tab's own LoadSubtitleManager builds and serves, and the
// style of an external subtitle: font, size, style, colour, transparency and
// vertical position. Every style change goes at once to the preview's effect
// player, which draws it and keeps it in the item's external-subtitle record.
// The style controls are enabled only while an external subtitle is in use.
//
// Undo: when an item is loaded the tab copies its external-subtitle record
// and everything else the item keeps about its subtitle choice (the full
// external path, the list of external paths, the chosen inner stream and the
// "isNoSubtitleKey" value); resetExternalSubtitleToMediaItem() puts all of it
// back.
//
// The widget is the tab's panel. Main thread only.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <optional>

#include "EngineRecords.h"
#include "IM_MediaItem.h"
#include "LoadSubtitleManagerDelegate.h"
#include "SubtitleViewControllerDelegate.h"

class BackgroundView;
class IM_EffectPlayer;
class LoadSubtitleManager;
class MGHoverButton;
class MGPullDownButton;
class PlayerViewController;
class QLabel;
class QLineEdit;
class QSlider;

class SubtitleViewController : public QWidget, public LoadSubtitleManagerDelegate {
  Q_OBJECT

 public:
  static constexpr int kMinFontSize = 9;
  static constexpr int kMaxFontSize = 144;
  static constexpr int kTransparencyMaximum = 100;
  static constexpr int kPositionMaximum = 100;
  // The subtitle search site the search button opens.
  static const char* const kSearchSiteURL;

  // What the item keeps about its subtitle choice besides the record.
  struct Snapshot {
    tagExternalSubtitle record{};
    QString externalPath;
    QStringList externalPaths;
    int selectedSubtitle = -1;
    QVariant isNoSubtitle;
    QString charset;  // the encoding the chosen file was read with
  };

  explicit SubtitleViewController(QWidget* parent = nullptr);
  ~SubtitleViewController() override;

  void setDelegate(SubtitleViewControllerDelegate* delegate) { delegate_ = delegate; }  // not owned
  SubtitleViewControllerDelegate* delegate() const { return delegate_; }
  void setPlayerViewCtrl(PlayerViewController* ctrl) { playerViewCtrl_ = ctrl; }
  PlayerViewController* playerViewCtrl() const { return playerViewCtrl_; }

  // The window opens: the tab's own subtitle manager, with the tab as its
  // delegate.
  void initWhenWindowShow();
  // The window closes: the manager loses its delegate and goes away.
  void clearWhenWindowClose();
  // Takes the snapshot of the item, fills the fields, builds the pull-down's
  // menu; clears the changed flag.
  void initExternalSubtitleFromMediaItem();
  // Puts the snapshot back into the item (when there is one) and frees it.
  void resetExternalSubtitleToMediaItem();
  bool isChanged() const { return bChanged_; }
  // The font and colour panels' choices (forwarded by the window).
  void changeFont(const QFont& font);
  void changeColor(const QColor& color);

  // LoadSubtitleManagerDelegate.
  void loadSubTitleDidChange() override;

  // Actions.
  void clickSearchBtn();
  void clickChangedFontBtn();
  void clickChangedColorBtn();
  void clickIncFontSize();
  void clickRedFontSize();
  void clickSubtitleTranSlider();
  void clickSubtitlePostionSlider();
  void clickBtnPostion(MGHoverButton* button);
  void clickReset();
  // The size field's text changed / its editing ended.
  void controlTextDidChange(QLineEdit* field);
  void controlTextDidEndEditing(QLineEdit* field);

  // The shown name of a font style (symbolic traits): "Bold", "Italic" or
  // "Regular".
  static QString fontStyleName(int traits);
  // The slices of a position button (tags 0 top, 1 middle, 2 bottom); empty
  // for another tag.
  static QString positionSliceName(int tag, bool selected);

  // The parts, for the owner's layout and for tests.
  MGPullDownButton* subtitleButton() const { return popBtnSubtitle_; }
  MGHoverButton* searchButton() const { return btnSearch_; }
  QLineEdit* fontNameField() const { return editFont_; }
  MGHoverButton* fontButton() const { return btnFont_; }
  BackgroundView* colorSwatch() const { return fondColorView_; }
  MGHoverButton* colorButton() const { return btnFontColor_; }
  QLineEdit* fontSizeField() const { return editFontSize_; }
  MGHoverButton* sizeUpButton() const { return btnIncSize_; }
  MGHoverButton* sizeDownButton() const { return btnRedSize_; }
  QLineEdit* fontStyleField() const { return editFontStyle_; }
  QSlider* transparencySlider() const { return sldTranPercent_; }
  QLabel* transparencyLabel() const { return txtTransparency_; }
  QSlider* positionSlider() const { return sldPostPercent_; }
  QLabel* positionLabel() const { return txtPostion_; }
  MGHoverButton* topButton() const { return btnHigPostion_; }
  MGHoverButton* middleButton() const { return btnMidPostion_; }
  MGHoverButton* bottomButton() const { return btnLowPostion_; }
  MGHoverButton* resetButton() const { return btnReset_; }
  LoadSubtitleManager* subtitleLoader() const { return subtitleLoader_.get(); }
  const Snapshot* snapshot() const { return pExterSubtitle_.get(); }
  // The button of the three that is drawn selected; nullptr when none.
  MGHoverButton* selectedPositionButton() const { return selectedPosition_; }

 private:
  void buildViews();
  IM_MediaItemPtr item() const;
  IM_EffectPlayer* engine() const;
  void setUIEnabled(bool enabled);
  void resetSubtitleFont();
  void changeSelectedPostion(MGHoverButton* button);
  void setSegmentButton(MGHoverButton* button, bool selected);
  void setSwatchColor(const QColor& color);
  QColor swatchColor() const;
  void showFontSize(int size);
  void updateTransparencyLabel();
  void updatePositionLabel();
  void countUsage(const QString& target, const QString& key) const;

  SubtitleViewControllerDelegate* delegate_ = nullptr;
  QPointer<PlayerViewController> playerViewCtrl_;
  QLabel* txtSubTitle_ = nullptr;
  MGPullDownButton* popBtnSubtitle_ = nullptr;
  MGHoverButton* btnSearch_ = nullptr;
  QLabel* txtFont_ = nullptr;
  QLineEdit* editFont_ = nullptr;
  MGHoverButton* btnFont_ = nullptr;
  QLabel* txtFontColor_ = nullptr;
  BackgroundView* fondColorView_ = nullptr;
  MGHoverButton* btnFontColor_ = nullptr;
  QLabel* txtFontSize_ = nullptr;
  QLineEdit* editFontSize_ = nullptr;
  MGHoverButton* btnIncSize_ = nullptr;
  MGHoverButton* btnRedSize_ = nullptr;
  QLabel* txtFontStyle_ = nullptr;
  QLineEdit* editFontStyle_ = nullptr;
  QLabel* txtTransparency_ = nullptr;
  QSlider* sldTranPercent_ = nullptr;
  QLabel* txtPostion_ = nullptr;
  MGHoverButton* btnHigPostion_ = nullptr;
  MGHoverButton* btnMidPostion_ = nullptr;
  MGHoverButton* btnLowPostion_ = nullptr;
  QSlider* sldPostPercent_ = nullptr;
  MGHoverButton* btnReset_ = nullptr;
  MGHoverButton* selectedPosition_ = nullptr;
  std::unique_ptr<LoadSubtitleManager> subtitleLoader_;
  std::unique_ptr<Snapshot> pExterSubtitle_;
  bool bChanged_ = false;
};
