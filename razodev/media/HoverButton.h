#pragma once
// An image button that keeps a normal image and a hover image and swaps
// them while the pointer is over it. Like the platform's image buttons it
// also keeps an alternate image, shown instead while the button is on (or
// held down); a button without one shows its image in every state.
//
// The image is drawn at its size in points, centred in the button; a click
// (press and release inside) sends the action with the button as sender.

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
  bool mouseInside_ = false;
  SkinAction action_;
};
