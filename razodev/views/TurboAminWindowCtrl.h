#pragma once
// The high-speed explanation window: a short looping animation, a title and
// a button that switches high speed on. The Convert and Edit pages show it
// when the user turns high-speed conversion on; closing the window instead
// of pressing the button leaves the setting as it was.
//
// Animation type 1 is the conversion one ("High Speed Conversion", 68 frames
// "convert-speedx20up-%02d_" from frame 5); any other type the download one
// ("Turbo mode", 90 frames "download-speedx20up-%02d_" from frame 2).
// The Convert and Edit pages use it for high-speed conversion, the Download
// page (after setDisplayForDownload()) for its turbo switch.
//
// Main thread only.

#include <QDialog>
#include <QImage>
#include <QRect>
#include <QString>

class MGHoverButton;
class QLabel;
class QTimer;

class TurboAminWindowCtrl : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kFrameIntervalMs = 50;

  explicit TurboAminWindowCtrl(QWidget* parent = nullptr);
  ~TurboAminWindowCtrl() override;

  int aminType() const { return aminType_; }
  void setAminType(int type);

  // Centres the window over the rectangle (over the screen for an empty
  // rectangle), animates it and runs it modally: 1 when the user chose high
  // speed, 0 when the window was closed.
  int showTurboWindow(const QRect& parentRect);

  // The Download page's look: the download animation without the
  // explanation text, in a 526 x 279 window.
  void setDisplayForDownload();
  static constexpr int kDownloadWidth = 526;
  static constexpr int kDownloadHeight = 279;

  // The frames of the current type: the name of frame `index` (counted from
  // the type's first frame, wrapping), the number of frames.
  QString frameName(int index) const;
  int frameCount() const;
  int currentFrame() const { return currentFrame_; }
  bool isAnimating() const;

  QLabel* titleLabel() const { return title_; }
  QLabel* animationView() const { return animation_; }
  QLabel* tipLabel() const { return text_; }
  MGHoverButton* highSpeedButton() const { return turnOn_; }

 protected:
  void reject() override;

 private:
  void showFrame(int index);
  void stopAnimation();

  int aminType_ = 1;
  int currentFrame_ = 0;
  QLabel* title_ = nullptr;
  QLabel* animation_ = nullptr;
  QLabel* text_ = nullptr;
  MGHoverButton* turnOn_ = nullptr;
  QTimer* timer_ = nullptr;
};
