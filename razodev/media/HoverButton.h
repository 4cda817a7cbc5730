#pragma once
// An image button that keeps a normal image and a hover image and swaps
// them while the pointer is over it. Like the platform's image buttons it
// also keeps an alternate image, shown instead while the button is on (or
// held down); a button without one shows its image in every state.
//
// The image is drawn at its size in points, centred in the button; a click
// (press and release inside) sends the action with the button as sender.
//
// Entering the button with a hover image set keeps a copy of the image shown
// until then (originImage); the image itself is never replaced, so an image
// set while the pointer is inside is the one shown after it leaves.

#include <QAbstractButton>
#include <QImage>

#include "SkinTypes.h"

class HoverButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit HoverButton(QWidget* parent = nullptr);
  ~HoverButton() override;

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage alternateImage() const { return alternateImage_; }
  void setAlternateImage(const QImage& image);
  QImage hoverImage() const { return hoverImage_; }
  void setHoverImage(const QImage& image);

  // The platform's button state: 0 off, 1 on.
  int state() const { return isChecked() ? 1 : 0; }
  void setState(int state) { setChecked(state != 0); }

  void setAction(SkinAction action) { action_ = std::move(action); }

  // Whether the pointer is over the button.
  bool mouseInside() const { return mouseInside_; }
  // Acts only on a change: entering with a hover image keeps the image as
  // originImage and shows the hover image; leaving shows the image again;
  // then the button redraws. Pointer moves call it.
  void setMouseInside(bool inside);
  // The image the button showed when the pointer last entered it with a
  // hover image set (null before that).
  QImage originImage() const { return originImage_; }

  // The image the button shows now: the alternate image while on or held
  // down (when it has one); else the hover image while the pointer is over
  // it (when it has one); else the image.
  QImage currentImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QImage image_;
  QImage alternateImage_;
  QImage hoverImage_;
  QImage originImage_;
  bool mouseInside_ = false;
  SkinAction action_;
};
