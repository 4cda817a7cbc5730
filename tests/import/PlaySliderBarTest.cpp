// The seek slider: the value kept inside its range, the maximum that
// ignores 0, a press on the track moving the value there, a drag past the
// end notifying once, and the played part left out in trim mode.

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <memory>

#include "MTPlaySliderBar.h"
#include "NotificationCenter.h"
#include "PlaySliderBar.h"
#include "PlaySliderBarDelegate.h"
#include "SliderKnob.h"

namespace {

// Keeps the reported values in the order they came, so a test can check both how many changes were
// reported and what each one was.
struct Recorder : PlaySliderBarDelegate {
  int downs = 0, starts = 0, stops = 0;
  QList<float> values;
  void playSliderBarDidMouseDown(PlaySliderBar*) override { ++downs; }
  void playSliderBarDidStartDragging(PlaySliderBar*) override { ++starts; }
  void playSliderBarDidChangeValue(PlaySliderBar*, float v) override { values << v; }
  void playSliderBarDidStopDragging(PlaySliderBar*) override { ++stops; }
};

// 240 wide, 20 high, track 20 in from both ends: L = 200.
struct Stage {
  PlaySliderBar slider{QRect(0, 0, 240, 20)};
  Recorder rec;
  int posted = 0;
  Stage() {
    slider.setSliderLeftDistance(20);
    slider.setSliderRightDistance(20);
    slider.setDelegate(&rec);
    // The callback captures this, so the observer has to be removed before the Stage goes. Passing
    // the slider as the object ties the count to this slider's own posts.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, PlaySliderBar::didChangeValueNotification(),
        [this](const platform::Notification&) { ++posted; },
        QVariant::fromValue<QObject*>(&slider));
    slider.show();
  }
  ~Stage() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Members are destroyed in reverse order, so rec goes before slider. Without this line the
    // slider would hold a pointer to a dead delegate while it is torn down.
    slider.setDelegate(nullptr);
  }
  // Read from the knob itself, so that presses stay level with it and x alone decides where they
  // land.
  int knobY() const { return slider.knob()->geometry().center().y(); }
};

TEST(PlaySliderBar, ValueStaysInsideTheRangeAndPlacesTheKnob) {
  Stage st;
  EXPECT_EQ(st.slider.maxValue(), 100.0f);
  struct Case {
    float in, out;
  } cases[] = {{150, 100}, {-3, 0}, {25, 25}, {100, 100}};
  for (const Case& c : cases) {
    // With L = 200 and a maximum of 100 one unit is 2 pixels: 150 is cut to 100 and puts the
    // knob's middle at 220, -3 is raised to 0 and puts it at 20, and 25 puts it at 70.
    st.slider.setValue(c.in);
    EXPECT_FLOAT_EQ(st.slider.value(), c.out) << c.in;
    // The knob's middle stands at value / max * L + left.
    EXPECT_NEAR(st.slider.knobFrame().center().x(), 20 + c.out * 2.0, 1.0) << c.in;
  }
  // The maximum is the divisor in value / max * L, so 0 could place no knob.
  st.slider.setMaxValue(0);  // ignored
  EXPECT_EQ(st.slider.maxValue(), 100.0f);
  st.slider.setValue(80);
  st.slider.setMaxValue(40);  // the value is applied again
  EXPECT_FLOAT_EQ(st.slider.value(), 40);
  EXPECT_TRUE(st.rec.values.isEmpty());  // setting by program reports nothing
  EXPECT_EQ(st.posted, 0);
}

TEST(PlaySliderBar, PressAQuarterAlongGoesToAQuarter) {
  Stage st;
  st.slider.setMaxValue(60);
  // 50 of the track's 200 pixels is a quarter, and a quarter of 60 is 15. The press alone sets the
  // value, reports it and starts the drag, with no move needed.
  QTest::mousePress(&st.slider, Qt::LeftButton, {}, QPoint(20 + 50, st.knobY()));
  EXPECT_FLOAT_EQ(st.slider.value(), 15);
  EXPECT_EQ(st.posted, 1);
  ASSERT_EQ(st.rec.values.size(), 1);
  EXPECT_FLOAT_EQ(st.rec.values.at(0), 15);
  EXPECT_EQ(st.rec.starts, 1);
  QTest::mouseRelease(&st.slider, Qt::LeftButton, {}, QPoint(20 + 50, st.knobY()));
  EXPECT_EQ(st.rec.stops, 1);

  // Outside the track's band a press moves nothing (but is reported).
  QTest::mousePress(&st.slider, Qt::LeftButton, {}, QPoint(5, st.knobY()));
  // x = 5 lies left of the track's start at 20, so no second drag starts.
  QTest::mouseRelease(&st.slider, Qt::LeftButton, {}, QPoint(5, st.knobY()));
  EXPECT_FLOAT_EQ(st.slider.value(), 15);
  EXPECT_EQ(st.rec.downs, 2);
  EXPECT_EQ(st.rec.starts, 1);
}

TEST(PlaySliderBar, DraggingFarBeyondTheEndNotifiesOnce) {
  Stage st;
  QTest::mousePress(&st.slider, Qt::LeftButton, {}, QPoint(70, st.knobY()));
  ASSERT_EQ(st.posted, 1);
  for (int x : {120, 300, 330, 400}) {
    // A move event names no button of its own; the held left button is passed in the buttons
    // state, which makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(x, st.knobY()),
                     st.slider.mapToGlobal(QPointF(x, st.knobY())), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&st.slider, &move);
  }
  EXPECT_FLOAT_EQ(st.slider.value(), 100);
  EXPECT_EQ(st.posted, 3);  // the press, 120, and the first drag past the end
  // 120 gives (120 - 20) / 200 * 100 = 50. 300 would give 140 and is cut to 100; 330 and 400 come
  // to 100 again, and an unchanged value is not reported.
  EXPECT_EQ(st.rec.values, (QList<float>{25, 50, 100}));
  QTest::mouseRelease(&st.slider, Qt::LeftButton, {}, QPoint(400, st.knobY()));
  EXPECT_EQ(st.rec.starts, 1);
  EXPECT_EQ(st.rec.stops, 1);

  // performDragedToValue reaches the delegate at once, without posting.
  st.slider.performDragedToValue(130);
  EXPECT_EQ(st.rec.values.last(), 100);
  EXPECT_EQ(st.posted, 3);
}

// A single colour stays exact however the picture is stretched or repeated along the track.
QImage solid(QColor c) {
  QImage image(40, 6, QImage::Format_ARGB32_Premultiplied);
  image.fill(c);
  return image;
}

TEST(PlaySliderBar, TrimModeDrawsNoPlayedPart) {
  for (bool oneTrackPicture : {false, true}) {
    std::unique_ptr<PlaySliderBar> slider;
    if (oneTrackPicture)
      slider = std::make_unique<MTPlaySliderBar>(QRect(0, 0, 240, 20));
    else
      slider = std::make_unique<PlaySliderBar>(QRect(0, 0, 240, 20));
    slider->setSliderLeftDistance(20);
    slider->setSliderRightDistance(20);
    slider->setSliderImage(solid(Qt::blue));
    slider->setPlayedSectionImage(solid(Qt::red));
    // At value 50 the knob stands halfway; 4 pixels wide, it covers neither of the points sampled
    // at a quarter and three quarters.
    slider->setKnobSize(QSizeF(4, 4));
    slider->setValue(50);
    const QRectF track = slider->trackRect();
    const QPoint played(int(track.x() + track.width() * 0.25), int(track.center().y()));
    const QPoint ahead(int(track.x() + track.width() * 0.75), int(track.center().y()));
    // grab() paints the widget into a picture although it was never shown.
    QImage shot = slider->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(played)), QColor(Qt::red)) << oneTrackPicture;
    EXPECT_EQ(QColor(shot.pixel(ahead)), QColor(Qt::blue)) << oneTrackPicture;
    slider->setTrimMode(true);
    shot = slider->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(played)), QColor(Qt::blue)) << oneTrackPicture;
  }
}

}  // namespace
