#pragma once
// The root view of the camcorder preview: black, with the player's picture
// view filling it, the control bar and the close button in front of the
// picture (shown while the pointer is over the view during playback) and a
// busy spinner in the middle while an item is being opened. Without
// playback the background picture is drawn over the frame.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include "ChrysanthemumLayer.h"
#include "ImageBackgroundView.h"

class MTPlayerView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSpinnerSize = 60;

  explicit MTPlayerView(QWidget* parent = nullptr);
  ~MTPlayerView() override;

  void setBkgImg(const QImage& image);
  QImage bkgImg() const { return imgBackground_; }

  // The control bar and close button (set by the controller); not owned
  // until added.
  ImageBackgroundView* controlView() const { return viewPlayCtl_; }
  void setControlView(ImageBackgroundView* view) { viewPlayCtl_ = view; }
  QWidget* closeButton() const { return closeButton_; }
  void setCloseButton(QWidget* button) { closeButton_ = button; }

  // Places the bar (centred, 16 points above the bottom) and the close button
  // (10 points in from the top left, 30 x 30) in front of the picture and
  // shows them. The spinner is the controller's to show (while an item
  // opens), not there for good over the picture.
  void addControlView();
  // Hiding removes the spinner (it is made again when shown next).
  void setLoadingHidden(bool hidden);
  bool isLoadingHidden() const { return !chrysanthemum_; }
  ChrysanthemumLayer* spinner() const { return chrysanthemum_; }
  // The spinner's endless turn (made with the spinner).
  void cycleAnimation();

  bool bPlaying_() const { return playing_; }
  void setBPlaying_(bool playing);

  // Shows or hides the bar and the close button.
  void setControlsVisible(bool visible);
  bool controlsVisible() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void placeControls();

  QImage imgBackground_;
  QPointer<ImageBackgroundView> viewPlayCtl_;
  QPointer<QWidget> closeButton_;
  QPointer<ChrysanthemumLayer> chrysanthemum_;
  bool playing_ = true;
};
