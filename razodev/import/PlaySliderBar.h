#pragma once
// A seek slider drawn from pictures: a background, a track and the played
// part of the track, with a knob. Its value runs from 0 to maxValue (100 at
// first). A press on the track moves the value there; dragging follows the
// pointer along the track; each change the user makes is posted as
// "PlaySliderBarDidChangeValueNotification" (object: the slider, user info
// "value") on the main notification queue, coalesced by name, and the
// slider turns its own notifications into playSliderBarDidChangeValue for
// its delegate.
//
// Distances are measured as on paper, up from the bottom edge: the track
// lies sliderBottomDistance above the bottom, sliderHeight high, between
// sliderLeftDistance and sliderRightDistance from the ends; its length is
// L = width - left - right. The knob stands knobBottomDistance above the
// bottom, centred on value / maxValue * L + left.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class PlaySliderBarDelegate;
class SliderKnob;

class PlaySliderBar : public QWidget {
  Q_OBJECT

 public:
  static QString didChangeValueNotification() {
    return QStringLiteral("PlaySliderBarDidChangeValueNotification");
  }

  explicit PlaySliderBar(QWidget* parent = nullptr);
  // The default distances are taken from the frame's height.
  explicit PlaySliderBar(const QRect& frame, QWidget* parent = nullptr);
  ~PlaySliderBar() override;

  float value() const { return fValue_; }
  // Kept inside 0..maxValue; places the knob and redraws.
  void setValue(float value);
  float maxValue() const { return fMaxValue_; }
  // 0 is ignored; otherwise the value is applied again.
  void setMaxValue(float maxValue);

  QSizeF knobSize() const;
  void setKnobSize(const QSizeF& size);
  float knobBottomDistance() const { return fKnobBottomDis_; }
  void setKnobBottomDistance(float distance);
  QImage knobImage() const;
  void setKnobImage(const QImage& image);

  float sliderLeftDistance() const { return fSliderBarLeftDis_; }
  void setSliderLeftDistance(float distance);
  float sliderRightDistance() const { return fSliderBarRightDis_; }
  void setSliderRightDistance(float distance);
  float sliderBottomDistance() const { return fSliderBarBottomDis_; }
  void setSliderBottomDistance(float distance);
  float sliderHeight() const { return fSliderBarHeight_; }
  void setSliderHeight(float height);
  // The track length L.
  float sliderLength() const { return width() - fSliderBarLeftDis_ - fSliderBarRightDis_; }

  // In trim mode the played part is not drawn.
  bool trimMode() const { return trimMode_; }
  void setTrimMode(bool on);

  QImage backGroundImage() const { return imgBackGround_; }
  void setBackGroundImage(const QImage& image);
  QImage sliderImage() const { return imgSlider_; }
  void setSliderImage(const QImage& image);
  QImage playedSectionImage() const { return imgPlayedSection_; }
  void setPlayedSectionImage(const QImage& image);

  // Not owned.
  PlaySliderBarDelegate* delegate() const { return delegate_; }
  void setDelegate(PlaySliderBarDelegate* delegate) { delegate_ = delegate; }

  // Sets the value and hands the change straight to the slider's handler
  // (the delegate hears of it at once).
  void performDragedToValue(float value);
  // Brings the knob in front of everything else in the slider.
  void refreshKnob();
  // Whether a press or drag may move the value to `value`; true here.
  virtual bool shouldSeekTo(float value);

  SliderKnob* knob() const { return viewSliderKnob_; }
  // In widget coordinates (y down).
  QRectF trackRect() const;
  QRectF knobFrame() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Draws a part of an image given in points (of the image's own size).
  static void drawImagePart(QPainter& painter, const QRectF& target, const QImage& image,
                            const QRectF& source);
  // The played length P = L * value / maxValue.
  double playedLength() const;

 private:
  void init();
  void placeKnob();
  float valueForX(double x) const;
  void enqueueChange();
  void handleChange(float value);
  void endTracking();

  SliderKnob* viewSliderKnob_ = nullptr;
  QImage imgBackGround_;
  QImage imgSlider_;
  QImage imgPlayedSection_;
  float fValue_ = 0;
  float fMaxValue_ = 100;
  float fSliderBarRightDis_ = 24;
  float fSliderBarLeftDis_ = 24;
  float fSliderBarBottomDis_ = 0;
  float fSliderBarHeight_ = 10;
  float fKnobBottomDis_ = 0;
  PlaySliderBarDelegate* delegate_ = nullptr;
  bool trimMode_ = false;

  bool tracking_ = false;
  int beyondEnd_ = 0;  // -1 the last drag went past the left end, 1 the right
};
