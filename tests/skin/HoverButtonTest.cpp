/*
 * Draws hover buttons over white and reads single pixels back, then sends pointer and key events
 * to see when the action fires and which flags the cell is left with. The drawing tests set the
 * cell's flags directly and render without showing a window. The event tests show the button first
 * and wait until it is exposed. Expected colours come from the test atlas in hovertest, and the
 * half-opaque disabled ones are blended by hand against white. OVHoverButton, which picks whole
 * images instead of slices, gets the same two kinds of check at the end.
 */
#include "HoverTestAtlas.h"
#include "MGHoverButton.h"
#include "MGHoverButtonCellEx.h"
#include "OVHoverButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

using hovertest::near;

namespace {

// The button drawn over white (its own drawing only, no window background).
QImage renderOnWhite(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32);
  // overWhite() and the mix helpers count on this white as the bottom layer of every blend.
  img.fill(Qt::white);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

// Blends one colour over white; the added 0.5 rounds, because int() cuts. A channel of 230 at
// alpha 0.5 gives 115 + 127.5 + 0.5 = 243.
QColor overWhite(const QColor& c, qreal alpha) {
  auto mix = [alpha](int v) { return int(v * alpha + 255 * (1 - alpha) + 0.5); };
  return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

// Also resizes the button to 90 x 30, so a test that wants another size has to resize after this
// call.
void skin(MGHoverButton& b, int mode) {
  b.setImageName(hovertest::hoverAtlas());
  b.setNormalSliceName(QStringLiteral("n"));
  b.setHoverSliceName(QStringLiteral("h"));
  b.setDownSliceName(QStringLiteral("d"));
  b.setDisableSliceName(QStringLiteral("x"));
  b.setDrawMode(mode);
  b.resize(90, 30);
}

// sendEvent() delivers at once, so the flags can be checked on the next line, and the real pointer
// does not have to move.
void sendEnter(QWidget& w) {
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&w, &e);
}
void sendLeave(QWidget& w) {
  QEvent e(QEvent::Leave);
  QApplication::sendEvent(&w, &e);
}

TEST(HoverButtonDrawing, EachStateDrawsItsSliceInEveryMode) {
  for (int mode : {0, 1, 2}) {
    SCOPED_TRACE(mode);
    MGHoverButton b;
    skin(b, mode);
    struct Probe {
      bool enabled, over, down;
      QColor colour;
    };
    const Probe probes[] = {
        {true, false, false, hovertest::kNormal},
        {true, true, false, hovertest::kHover},
        {true, false, true, hovertest::kDown},
        {true, true, true, hovertest::kHover},
        {false, false, false, overWhite(hovertest::kDisabled, 0.5)},
    };
    // Each probe sets all three flags, so the one button can be reused without a state carrying
    // over. The fourth row has over and down together and expects the hover slice.
    for (const Probe& p : probes) {
      b.setEnabled(p.enabled);
      b.cell()->setMouseOver(p.over);
      b.cell()->setMouseDown(p.down);
      const QImage img = renderOnWhite(b);
      // Centre, both ends and corners: the stretched slice covers the frame.
      for (QPoint at : {QPoint(45, 15), QPoint(1, 1), QPoint(88, 28), QPoint(2, 15), QPoint(87, 15)})
        EXPECT_TRUE(near(img.pixelColor(at), p.colour, 4))
            << p.enabled << p.over << p.down << " at " << at.x() << "," << at.y() << " got "
            << img.pixelColor(at).name().toStdString();
    }
  }
}

TEST(HoverButtonDrawing, GrabShowsTheNormalSlice) {
  MGHoverButton b;
  skin(b, 1);
  // Unlike renderOnWhite(), grab() also paints the window background, and the slice has to cover
  // it.
  const QImage img = b.grab().toImage();
  EXPECT_TRUE(near(img.pixelColor(45, 15), hovertest::kNormal, 4));
}

TEST(HoverButtonDrawing, BackgroundBadgeAndMissingSlice) {
  MGHoverButton b;
  b.resize(60, 24);
  b.setBgColor(QColor(10, 20, 30));
  b.setImageName(hovertest::hoverAtlas());
  b.setNormalSliceName(QStringLiteral("not-in-atlas"));
  b.setDrawRedOval(true);
  QImage img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(30, 12), QColor(10, 20, 30)));  // nothing drawn over the fill
  EXPECT_TRUE(near(img.pixelColor(51, 8), QColor(255, 113, 0)));  // badge at (48, 5), 7 x 7
  // The badge covers x 48 to 54 and y 5 to 11, so this point lies left of it and the next one
  // below it, and both must still show the fill.
  EXPECT_TRUE(near(img.pixelColor(44, 8), QColor(10, 20, 30)));
  EXPECT_TRUE(near(img.pixelColor(51, 14), QColor(10, 20, 30)));

  // Disabled, nine parts: slice and badge both at half opacity.
  skin(b, 2);
  // skin() has just made the button 90 x 30; the badge position below holds for a width of 60.
  b.resize(60, 24);
  // An invalid colour switches the fill off, so the half-opaque slice blends with white again.
  b.setBgColor(QColor());
  b.setEnabled(false);
  img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(20, 12), overWhite(hovertest::kDisabled, 0.5), 4));
  // badge x 0.5 over (slice x 0.5 over white)
  auto mix = [](int badge, int slice) { return int(badge * 0.5 + slice * 0.25 + 255 * 0.25 + 0.5); };
  // For red, 255 * 0.5 + 230 * 0.25 + 63.75 + 0.5 is cut to 249. Green comes to 178 and blue to
  // 64.
  const QColor badgeOverSlice(mix(255, 230), mix(113, 230), mix(0, 0));
  EXPECT_TRUE(near(img.pixelColor(51, 8), badgeOverSlice, 6)) << img.pixelColor(51, 8).name().toStdString();
}

TEST(HoverButtonDrawing, IconAndTitleColourFollowTheState) {
  MGHoverButton b(std::make_unique<MGHoverButtonCellEx>());
  skin(b, 0);
  b.resize(160, 40);
  QFont f = b.font();
  // Large bold letters have strokes wide enough to hold pixels of the pure title colour, not only
  // blended edges, and hasColourIn() needs just one such pixel.
  f.setPixelSize(22);
  f.setBold(true);
  b.setFont(f);
  b.setTitle(QStringLiteral("HHHH"));
  b.setIconSliceName(QStringLiteral("icon"));
  b.setHoverIconSliceName(QStringLiteral("iconH"));
  b.setDownIconSliceName(QStringLiteral("iconD"));
  b.setDisabledIconSliceName(QStringLiteral("iconX"));
  b.cell()->setIconTitleSpace(6);
  b.cell()->setNormalColor(QColor(255, 255, 255));
  b.cell()->setOverTextColor(QColor(0, 0, 0));

  auto iconCentre = [&] {
    // titleSize() measures the cell's own title and font, and nothing has been painted yet, so
    // both are copied from the button before the layout is worked out.
    b.cell()->setTitle(b.text());
    b.cell()->setFont(b.font());
    const auto layout = MGHoverButtonCell::titleLayout(QRectF(b.rect()), b.cell()->titleSize(), true,
                                                       QSizeF(16, 16), 6, QPointF());
    EXPECT_GT(layout.titleRect.x(), layout.iconRect.right());
    return layout.iconRect.center().toPoint();
  };
  auto hasColourIn = [](const QImage& img, const QRect& area, const QColor& c) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (near(img.pixelColor(x, y), c, 12)) return true;
    return false;
  };
  const QPoint icon = iconCentre();
  // Starts 14 right of the icon's centre, which is 6 past the edge of a 16-point icon, so no icon
  // pixel can be taken for title ink.
  const QRect titleArea(icon.x() + 14, 5, 160 - icon.x() - 15, 30);

  QImage img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(icon), hovertest::kIcon));
  EXPECT_TRUE(hasColourIn(img, titleArea, QColor(255, 255, 255)));
  EXPECT_FALSE(hasColourIn(img, titleArea, QColor(0, 0, 0)));

  b.cell()->setMouseOver(true);
  img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(icon), hovertest::kIconHover));
  EXPECT_TRUE(hasColourIn(img, titleArea, QColor(0, 0, 0)));

  b.cell()->setMouseDown(true);  // pressed icon, hover background
  img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(icon), hovertest::kIconDown));
  // Over is still set here, and the background puts hover before pressed while the icon does the
  // reverse.
  EXPECT_TRUE(near(img.pixelColor(2, 2), hovertest::kHover));

  b.setEnabled(false);
  img = renderOnWhite(b);
  // icon at half over (disabled slice at half over white)
  auto mix = [](int icon, int slice) { return int(icon * 0.5 + slice * 0.25 + 255 * 0.25 + 0.5); };
  // The same blend as for the badge: red 249, green 185 (185.75 cut), blue 64.
  const QColor disabledIcon(mix(255, 230), mix(128, 230), mix(0, 0));
  EXPECT_TRUE(near(img.pixelColor(icon), disabledIcon, 4)) << img.pixelColor(icon).name().toStdString();
}

// Gives each test a new, shown button in three-part mode whose action counts its calls and notes
// the sender. The action captures the fixture, so the button is deleted in TearDown(), while the
// fixture still exists.
class HoverButtonEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    button = new MGHoverButton;
    skin(*button, 1);
    button->setAction([this](QObject* sender) {
      ++fired;
      lastSender = sender;
    });
    button->show();
    // A failed ASSERT in SetUp() makes gtest skip the test body, while TearDown() still runs and
    // frees the button.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(button));
  }
  void TearDown() override { delete button; }

  MGHoverButton* button = nullptr;
  int fired = 0;
  QObject* lastSender = nullptr;
};

TEST_F(HoverButtonEvents, EnterPressReleaseFiresOnce) {
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  sendEnter(*button);
  EXPECT_TRUE(button->cell()->mouseOver());
  EXPECT_EQ(button->cell()->currentLook().state, SkinCellState::Hover);

  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_TRUE(button->cell()->mouseDown());
  // Pressing has to clear the over flag: over wins over down in the look, so the pressed slice
  // would otherwise not show.
  EXPECT_FALSE(button->cell()->mouseOver());
  EXPECT_TRUE(near(renderOnWhite(*button).pixelColor(45, 15), hovertest::kDown, 4));
  EXPECT_EQ(fired, 0);
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(lastSender, button);
  EXPECT_EQ(clicked.count(), 1);
  EXPECT_FALSE(button->cell()->mouseDown());
  // The release inside the button clears both flags, and over stays off although no leave event
  // has come yet.
  EXPECT_FALSE(button->cell()->mouseOver());

  sendLeave(*button);
  EXPECT_FALSE(button->cell()->mouseOver());
  EXPECT_TRUE(near(renderOnWhite(*button).pixelColor(45, 15), hovertest::kNormal, 4));
}

// The release lands outside the 90 x 30 button, so nothing fires, but the down flag still has to
// clear or the pressed look would stay.
TEST_F(HoverButtonEvents, ReleaseOutsideDoesNotFire) {
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(300, 200));
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(button->cell()->mouseDown());
}

TEST_F(HoverButtonEvents, DisabledIgnoresPointer) {
  button->setEnabled(false);
  button->cell()->setMouseOver(false);  // whatever the window system said before
  sendEnter(*button);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(button->cell()->mouseOver());
  EXPECT_FALSE(button->cell()->mouseDown());
}

TEST_F(HoverButtonEvents, KeyboardFocusAndSpace) {
  EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
  button->setFocus();
  // QTest hands the key to the button directly, and the press and release together count as one
  // click.
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(fired, 1);
}

// A button that has just swapped in under the pointer: the rest of a double
// click (press, release, double-click press, release) does nothing, keys
// work at once, and a click once the interval is over fires again.
TEST_F(HoverButtonEvents, HeldOffClicksWaitForTheDoubleClickInterval) {
  QSignalSpy clicked(button, &QAbstractButton::clicked);
  button->holdOffMouseClicks();
  EXPECT_TRUE(button->holdsOffMouseClicks());
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(clicked.count(), 0);
  // A press that is held off must not set the down flag either, or the button would look pressed
  // without firing.
  EXPECT_FALSE(button->cell()->mouseDown());

  button->setFocus();
  QTest::keyClick(button, Qt::Key_Space);
  EXPECT_EQ(fired, 1);

  // The extra 50 ms let the hold-off run out before it is checked.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
  EXPECT_FALSE(button->holdsOffMouseClicks());
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 2);
  EXPECT_EQ(clicked.count(), 2);
}

// Type 1 makes a click lock the button with its down flag still set. The action fires once as
// usual, and the pressed slice stays through enter, leave and a change of the enabled state until
// setLockButtonState(false) clears the flags.
TEST_F(HoverButtonEvents, LatchingButtonKeepsThePressedLook) {
  button->setButtonType(1);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(button->lockButtonState());
  EXPECT_TRUE(button->cell()->mouseDown());
  sendEnter(*button);
  sendLeave(*button);
  EXPECT_FALSE(button->cell()->mouseOver());
  EXPECT_TRUE(near(renderOnWhite(*button).pixelColor(45, 15), hovertest::kDown, 4));
  // Disabled and enabled again: still pressed until unlocked.
  button->setEnabled(false);
  button->setEnabled(true);
  EXPECT_TRUE(near(renderOnWhite(*button).pixelColor(45, 15), hovertest::kDown, 4));
  button->setLockButtonState(false);
  EXPECT_TRUE(near(renderOnWhite(*button).pixelColor(45, 15), hovertest::kNormal, 4));
  // An ordinary click again does not latch when the type is back to 0.
  button->setButtonType(0);
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 10));
  EXPECT_EQ(fired, 2);
  EXPECT_FALSE(button->lockButtonState());
}

TEST(HoverButtonEventsLifetime, ActionMayDeleteTheButton) {
  QPointer<MGHoverButton> b = new MGHoverButton;
  b->resize(40, 20);
  int fired = 0;
  b->setAction([&fired](QObject* sender) {
    ++fired;
    // deleteLater() only posts the deletion, so the button still exists while the rest of its
    // release handling runs.
    sender->deleteLater();
  });
  b->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(b.data()));
  QTest::mouseClick(b.data(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(fired, 1);
  QTest::qWait(10);
  // Deferred deletions are delivered explicitly here, so the check of the QPointer, which turns
  // null on destruction, does not depend on what the event loop did during the wait.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(b.isNull());
}

// --- OVHoverButton ----------------------------------------------------------

QImage solid(const QColor& c, int w = 20, int h = 20) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

TEST(OVHoverButton, ImagesByState) {
  OVHoverButton b;
  b.resize(20, 20);
  EXPECT_DOUBLE_EQ(b.alphaValue(), 0.8);
  b.setImage(solid(QColor(255, 0, 0)));
  b.setAlternateImage(solid(QColor(0, 0, 255)));
  // At the default 0.8 the red image would come out over white as about (255, 51, 51); full
  // opacity lets the pure colours be compared.
  b.setAlphaValue(1.0);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(10, 10), QColor(255, 0, 0)));

  // No hover image: entering changes nothing.
  sendEnter(b);
  EXPECT_FALSE(b.shouldDrawHoverImage());
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::Standard);

  b.setHoverImage(solid(QColor(0, 255, 0)));
  sendEnter(b);
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::Hover);
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(10, 10), QColor(0, 255, 0)));

  // Pressed: the standard drawing with the alternate image.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(b.isMouseDown());
  // Pressed is still reported as Standard although the alternate image is drawn, so
  // currentDrawing() alone cannot tell the two apart; isMouseDown() can.
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::Standard);
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(10, 10), QColor(0, 0, 255)));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_FALSE(b.isMouseDown());

  sendLeave(b);
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::Standard);

  b.setEnabled(false);
  // Without a disabled image the standard drawing is used in a disabled form; setting one changes
  // the answer to Disabled.
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::DisabledStandard);
  b.setDisabledImage(solid(QColor(0, 0, 0)));
  b.setAlphaValue(0.5);
  EXPECT_EQ(b.currentDrawing(), OVHoverButton::Drawn::Disabled);
  // Black at 0.5 over white is 127.5, so the disabled image gets the button's alpha and no further
  // dimming.
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(10, 10), QColor(128, 128, 128), 2));
}

TEST(OVHoverButton, ClickFiresOnce) {
  OVHoverButton b;
  b.resize(20, 20);
  int fired = 0;
  b.setAction([&fired](QObject*) { ++fired; });
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(fired, 1);
  // A second press, released outside the 20 x 20 button, must leave the count at 1.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(10, 10));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(fired, 1);
}

}  // namespace
