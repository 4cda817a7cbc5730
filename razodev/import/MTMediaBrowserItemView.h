#pragma once
// The thumbnail cell of the media browser: a picture with a check box in
// the bottom strip (where the base cell's label would be) and a play button
// that shows while the pointer is over the picture. A click on the check
// box or the play button goes to the cell's delegate (the grid).
//
// The check box takes the bottom 19 points; the play button is 52 x 55,
// centred on the picture.

#include "MTMediaBrowserViewCell.h"

class HoverButton;
class MTMediaBrowserItemViewDelegate;
class QCheckBox;

class MTMediaBrowserItemView : public MTMediaBrowserViewCell {
  Q_OBJECT

 public:
  // Style 0 with the default identifier.
  explicit MTMediaBrowserItemView(QWidget* parent = nullptr);
  MTMediaBrowserItemView(int style, const QString& reuseIdentifier, QWidget* parent = nullptr);
  ~MTMediaBrowserItemView() override;

  // Also: check box on with an empty title, play button hidden.
  void reset() override;

  QCheckBox* checkBox() const { return checkbox_; }
  HoverButton* playButton() const { return playButton_; }
  QRect checkBoxFrame() const;
  QRect playButtonFrame() const;

  // Whether the pointer is over the picture; entering shows the play
  // button, leaving hides it.
  bool isMouseInsideImage() const { return mouseInside_; }

  // Declared, not used: events go to delegate().
  MTMediaBrowserItemViewDelegate* itemViewDelegate() const { return itemViewDelegate_; }
  void setItemViewDelegate(MTMediaBrowserItemViewDelegate* d) { itemViewDelegate_ = d; }

  // The actions of the two buttons.
  void checkBoxStateChanged();
  void playButtonClicked();

 protected:
  void layoutSubviews() override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void init();
  void trackPointer(const QPointF& position);
  void setMouseInside(bool inside);

  QCheckBox* checkbox_ = nullptr;
  HoverButton* playButton_ = nullptr;
  bool mouseInside_ = false;
  MTMediaBrowserItemViewDelegate* itemViewDelegate_ = nullptr;
};
