#pragma once
// What an ImagePopupButton tells its owner: a press on the part left of the
// menu strip.

class ImagePopupButton;

class ImagePopupButtonDelegate {
 public:
  virtual ~ImagePopupButtonDelegate() = default;
  virtual void clickPopupButton(ImagePopupButton* /*button*/) {}
};
