/*
 * Tests the image crop, the strips laid into a window's title area, and the helpers that place,
 * flag and shake windows. What ties them together is a coordinate system with its origin at the
 * lower left: crop rectangles count from the image's bottom, window frames from the main screen's
 * bottom edge, and each test compares them with Qt's top-down values. Title strips work through
 * the window's top contents margin, which is both where the strip lies and what heightOfTitleBar
 * reads back. Odd sizes and null arguments are used throughout to pin down rounding and do-nothing
 * cases.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "ImageCrop.h"
#include "TestSupport.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

namespace {

// fromRgba keeps the alpha value, which the QColor constructor taking a QRgb would drop.
QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// 10 x 10 points: top-left quadrant red, bottom-left blue, right half green
// with a half-transparent top-right quadrant.
QImage quadrants(qreal dpr) {
  // n is the side in pixels and h the side of a quadrant: 10 and 5 at ratio 1, 20 and 10 at ratio
  // 2.
  const int n = int(10 * dpr), h = n / 2;
  QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, the image measures 10 x 10 points at either density, so the same crop
  // rectangles fit both.
  img.setDevicePixelRatio(dpr);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      QColor c = x < h ? (y < h ? QColor(255, 0, 0) : QColor(0, 0, 255)) : QColor(0, 255, 0);
      if (x >= h && y < h) c.setAlpha(128);
      img.setPixelColor(x, y, c);
    }
  return img;
}

TEST(ImageCropTest, RectanglesCountFromTheBottomLeft) {
  for (qreal dpr : {1.0, 2.0}) {
    SCOPED_TRACE(dpr);
    const QImage img = quadrants(dpr);
    // Counted from the bottom this is the blue quadrant; read in Qt's top-down way it would be the
    // red one.
    const QImage bottomLeft = imageFromRect(img, QRectF(0, 0, 5, 5));
    ASSERT_FALSE(bottomLeft.isNull());
    EXPECT_EQ(bottomLeft.deviceIndependentSize(), QSizeF(5, 5));
    EXPECT_EQ(bottomLeft.devicePixelRatio(), dpr);
    EXPECT_EQ(px(bottomLeft, 0, 0), QColor(0, 0, 255));
    EXPECT_EQ(px(bottomLeft, bottomLeft.width() - 1, bottomLeft.height() - 1), QColor(0, 0, 255));
    const QImage topLeft = imageFromRect(img, QRectF(0, 5, 5, 5));
    EXPECT_EQ(px(topLeft, 1, 1), QColor(255, 0, 0));
    // Copied as is: the half-transparent part stays half transparent.
    const QImage topRight = imageFromRect(img, QRectF(5, 5, 5, 5));
    // Premultiplied storage may round, so one step of difference is allowed.
    EXPECT_NEAR(px(topRight, 1, 1).alpha(), 128, 1);
    // A band across the middle holds both colours in their places.
    const QImage band = imageFromRect(img, QRectF(0, 3, 4, 4));
    EXPECT_EQ(px(band, 0, 0), QColor(255, 0, 0));
    EXPECT_EQ(px(band, 0, band.height() - 1), QColor(0, 0, 255));
  }
}

TEST(ImageCropTest, OddRectanglesNeverFail) {
  const QImage img = quadrants(1);
  EXPECT_TRUE(imageFromRect(QImage(), QRectF(0, 0, 5, 5)).isNull());
  EXPECT_TRUE(imageFromRect(img, QRectF(0, 0, 0, 5)).isNull());
  EXPECT_TRUE(imageFromRect(img, QRectF(0, 0, -5, 5)).isNull());
  // A rectangle this large gives a null image instead of an attempt to allocate it.
  EXPECT_TRUE(imageFromRect(img, QRectF(0, 0, 1e9, 1e9)).isNull());
  // Partly outside: the outside comes out transparent.
  const QImage part = imageFromRect(img, QRectF(-5, 0, 10, 5));
  ASSERT_EQ(part.size(), QSize(10, 5));
  // Columns 0 to 4 of the result lie left of the image. Column 7 is column 2 of the source, in the
  // blue quadrant.
  EXPECT_EQ(px(part, 0, 2).alpha(), 0);
  EXPECT_EQ(px(part, 7, 2), QColor(0, 0, 255));
}

TEST(WindowAccessoryViewTest, StripAcrossTheTopAboveTheContent) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel("content", &window);
  layout->addWidget(label);
  window.resize(200, 100);

  QWidget other;
  auto* strip = new QWidget(&other);
  // The strip starts out as a child of another window; adding it moves it, and its ownership, to
  // this one.
  addViewToTitleBarEX(&window, strip, 0, 22);
  EXPECT_EQ(strip->parentWidget(), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(strip->geometry(), QRect(0, 0, 200, 22));
  // The layout lives inside the contents margins, so the raised top margin pushes the label below
  // the strip.
  EXPECT_GE(label->geometry().top(), 22);
  EXPECT_EQ(window.childAt(100, 5), strip);

  window.resize(300, 120);
  // Lets the strip follow the window's new width before it is measured.
  QTest::qWait(10);
  EXPECT_EQ(strip->geometry(), QRect(0, 0, 300, 22));

  // Added again with another height: the margin follows, it does not add up.
  addViewToTitleBarEX(&window, strip, 0, 30);
  // 30, not 22 + 30 = 52.
  EXPECT_EQ(window.contentsMargins().top(), 30);
  EXPECT_EQ(strip->height(), 30);
  delete strip;
  // The strip's death is noticed and its margin is given back, so the content moves up again.
  EXPECT_EQ(window.contentsMargins().top(), 0);
  addViewToTitleBarEX(nullptr, nullptr, 0, 22);  // nothing happens
}

TEST(WindowCommonTest, StandardButtonsFollowTheFlags) {
  QWidget window;
  window.show();
  closeButtonHidden(&window, true);
  // This hint is what lets single title bar buttons be switched off in Qt.
  EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  // Changing window flags hides a widget in Qt, so a visible window has to be shown again by the
  // helper.
  EXPECT_TRUE(window.isVisible());
  miniButtonHidden(&window, true);
  zoomButtonHidden(&window, true);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  closeButtonHidden(&window, false);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowCloseButtonHint);
  zoomButtonHidden(&window, false);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(window.isVisible());
  closeButtonHidden(nullptr, true);

  // Kinds by number; an unknown kind changes nothing.
  const Qt::WindowFlags before = window.windowFlags();
  // Neither 7 nor -1 stands for a button here; the call must leave the flags alone.
  standardWinBtnHidden(&window, 7, true);
  standardWinBtnHidden(&window, -1, true);
  EXPECT_EQ(window.windowFlags(), before);
  standardWinBtnHidden(&window, kWindowMiniaturizeButton, false);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);

  // A frameless window has no standard buttons: its flags stay as they are.
  QWidget frameless(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  const Qt::WindowFlags plain = frameless.windowFlags();
  closeButtonHidden(&frameless, true);
  miniButtonHidden(&frameless, true);
  zoomButtonHidden(&frameless, true);
  EXPECT_EQ(frameless.windowFlags(), plain);
}

// The difference in size is cut to whole points, then halved, both toward zero. For 100.9 and 50
// that is 50.9, 50, 25, giving 10 + 25 = 35; for 50 and 50.5 it is -0.5, cut to 0. Rounding down
// would turn -101 / 2 into -51 instead of -50. An infinite width leaves x at the reference's own.
TEST(WindowCommonTest, CentredOriginCutsAndHalvesTowardZero) {
  struct Case {
    QRectF reference;
    QSizeF size;
    QPointF origin;
  } cases[] = {
      {{0, 0, 600, 400}, {499, 300}, {50, 50}},  // 101 narrower: 50 in, the odd point to the right
      {{100, 200, 600, 400}, {600, 400}, {100, 200}},  // same size: same origin
      {{0, 0, 100, 100}, {201, 100}, {-50, 0}},        // wider: -101 / 2 = -50
      {{10, 10, 100.9, 50}, {50, 50.5}, {35, 10}},     // differences cut to whole points first
      {{0, 0, 100, 100}, {qInf(), 10}, {0, 45}},       // no infinite origin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 x %2").arg(c.size.width()).arg(c.size.height()).toStdString());
    EXPECT_EQ(centeredOrigin(c.reference, c.size), c.origin);
  }
}

TEST(WindowCommonTest, ScreenFramesAreUnflipped) {
  const qreal bottom = mainScreenBottom();
  ASSERT_GT(bottom, 0);
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.setGeometry(40, 100, 300, 50);
  // The lower edge lies at 100 + 50 = 150 from the top, so the unflipped y is bottom - 150.
  EXPECT_EQ(windowFrame(&window), QRectF(40, bottom - 150, 300, 50));
  EXPECT_EQ(width(&window), 300);
  EXPECT_EQ(height(&window), 50);
  EXPECT_EQ(width(nullptr), 0);
  setWindowFrameOrigin(&window, QPointF(10, 0));  // bottom edge on the screen's bottom edge
  // An origin of 0 puts the lower edge on the screen's bottom, so Qt's y is the bottom less the
  // height of 50.
  EXPECT_EQ(window.geometry(), QRect(10, int(bottom) - 50, 300, 50));
  EXPECT_EQ(mainScreenFrame().size(), QSizeF(QGuiApplication::primaryScreen()->geometry().size()));
  EXPECT_EQ(mainScreenFrame().topLeft(), QPointF(0, 0));
}

TEST(WindowCommonTest, MoveToWindowCenter) {
  QWidget other(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  other.setGeometry(100, 100, 600, 400);
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.resize(499, 299);
  moveToWindowCenter(&window, &other);
  // Unflipped: 50 in from the left and 50 up from the bottom; the odd points
  // go to the right and to the top.
  const QRectF o = windowFrame(&other), w = windowFrame(&window);
  EXPECT_EQ(w.x() - o.x(), 50);
  EXPECT_EQ(w.y() - o.y(), 50);
  // 600 - 499 and 400 - 299 both leave 101, so 50 goes to the left and below. In Qt's terms the
  // top is 100 + 400 - 50 - 299 = 151, one more than 50 in.
  EXPECT_EQ(window.geometry(), QRect(150, 151, 499, 299));
  EXPECT_EQ(window.size(), QSize(499, 299));
  moveToWindowCenter(&window, nullptr);
  EXPECT_EQ(window.geometry(), QRect(150, 151, 499, 299));
}

TEST(WindowCommonTest, MoveWindowToCenterOfARectangleOrTheScreen) {
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.resize(100, 50);
  moveWindowToCenter(&window, QRectF(10, 20, 300, 200));
  // 10 + (300 - 100) / 2 = 110 and 20 + (200 - 50) / 2 = 95.
  EXPECT_EQ(windowFrame(&window), QRectF(110, 95, 100, 50));

  // An empty rectangle stands for the available area of the screen. Odd sizes may put the centre
  // one point off.
  moveWindowToCenter(&window, QRectF());
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE((window.geometry().center() - area.center()).manhattanLength(), 1);
  EXPECT_EQ(window.size(), QSize(100, 50));
}

TEST(WindowCommonTest, ShakeKeyframes) {
  const QVector<QRectF> frames = shakeFrames(QRectF(200, 300, 500, 120));
  ASSERT_EQ(frames.size(), 4);
  EXPECT_EQ(frames[0], QRectF(200, 300, 500, 120));
  EXPECT_EQ(frames[1], QRectF(190, 300, 500, 120));
  EXPECT_EQ(frames[2], QRectF(210, 300, 500, 120));
  EXPECT_EQ(frames[3], frames[0]);
  // The shift is not a fixed 10: it comes out as 10 for a frame 500 wide and as nothing for one
  // without width.
  EXPECT_EQ(shakeFrames(QRectF(0, 0, 0, 10))[1], QRectF(0, 0, 0, 10));
}

TEST(WindowCommonTest, ShakeMovesTenEachWayAndEndsWhereItStarted) {
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.setGeometry(200, 100, 500, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QPoint start = window.pos();

  // The animation deletes itself when it is done, so the null pointer is the sign of the end that
  // the waits below look for.
  QPointer<QAbstractAnimation> animation = shakeWindow(&window);
  ASSERT_TRUE(animation);
  EXPECT_EQ(animation->duration(), 50);
  EXPECT_EQ(animation->loopCount(), 6);
  auto* moves = qobject_cast<QVariantAnimation*>(animation.data());
  ASSERT_TRUE(moves);
  // Keyframes: the start, 10 left, 10 right, the start.
  const QVariantAnimation::KeyValues keys = moves->keyValues();
  ASSERT_EQ(keys.size(), 4);
  const QPoint want[] = {start, start - QPoint(10, 0), start + QPoint(10, 0), start};
  for (int i = 0; i < 4; ++i) {
    // The four keyframes are spread evenly over one loop, at 0, 1/3, 2/3 and 1.
    EXPECT_NEAR(keys[i].first, i / 3.0, 1e-9);
    EXPECT_EQ(keys[i].second.toPoint(), want[i]);
  }
  // The window really moves both ways, never further than 10 points.
  int minX = start.x(), maxX = start.x();
  // The signal comes after the window has been moved for that step, so pos() is already the new
  // place.
  QObject::connect(moves, &QVariantAnimation::valueChanged, [&](const QVariant& v) {
    minX = std::min(minX, window.pos().x());
    maxX = std::max(maxX, window.pos().x());
    EXPECT_EQ(v.toPoint().y(), start.y());
  });
  ASSERT_TRUE(testsupport::waitFor([&] { return animation.isNull(); }, 3000));
  // Timer steps need not land on a keyframe, so the extremes are only bounded and not compared
  // with exactly 10.
  EXPECT_LT(minX, start.x());
  EXPECT_GE(minX, start.x() - 10);
  EXPECT_GT(maxX, start.x());
  EXPECT_LE(maxX, start.x() + 10);
  EXPECT_EQ(window.pos(), start);
  EXPECT_EQ(window.size(), QSize(500, 100));

  // A second shake while one runs: still ends at the frame of the first.
  shakeWindow(&window);
  QTest::qWait(20);
  // The window may be off its place when this shake begins. Taking that position as the start
  // would leave it shifted for good.
  animation = shakeWindow(&window);
  ASSERT_TRUE(testsupport::waitFor([&] { return animation.isNull(); }, 3000));
  EXPECT_EQ(window.pos(), start);
  EXPECT_EQ(shakeWindow(nullptr), nullptr);
}

TEST(WindowAccessoryViewTest, TitleBarGrowsTo22OnlyWhenLower) {
  struct Case {
    int margin;
    int wantHeight;  // window height after adding
    int wantTitle;   // title bar height after adding
  } cases[] = {{0, 122, 22}, {10, 112, 22}, {22, 100, 22}, {30, 100, 30}};
  // A margin of 10 is raised by 12, which makes the window 112 high; margins of 22 and 30 are
  // enough already and change nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.margin);
    QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QStringLiteral("content"), &window);
    layout->addWidget(label);
    window.setContentsMargins(0, c.margin, 0, 0);
    window.setGeometry(50, 200, 200, 100);
    EXPECT_EQ(heightOfTitleBar(&window), c.margin);
    // Put into screen coordinates, so that growth of the window and a move of its top edge can
    // cancel out.
    const QRect contentsBefore = window.contentsRect().translated(window.pos());

    auto* strip = new QWidget;
    // The strip has no parent until this call; the window owns it afterwards.
    addViewToTitleBar(&window, strip, 40);
    EXPECT_EQ(heightOfTitleBar(&window), c.wantTitle);
    EXPECT_EQ(window.height(), c.wantHeight);
    // The window grew upwards: its contents kept their size and place.
    EXPECT_EQ(window.contentsRect().translated(window.pos()), contentsBefore);
    // QRect::bottom() is the last row inside, 200 + 100 - 1 = 299, the same before and after.
    EXPECT_EQ(window.geometry().bottom(), 299);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(strip->geometry(), QRect(0, 0, 200, c.wantTitle));  // from x 0 whatever x was asked
    EXPECT_EQ(label->geometry().top(), c.wantTitle);
  }
}

TEST(WindowAccessoryViewTest, StripsShareTheTitleBar) {
  QWidget window;
  window.resize(200, 100);
  auto* first = new QWidget;
  auto* second = new QWidget;
  addViewToTitleBarEX(&window, first, 0, 22);
  addViewToTitleBarEX(&window, second, 0, 22);
  // The tallest strip sets the height; the heights are not added together.
  EXPECT_EQ(heightOfTitleBar(&window), 22);     // one title bar, not two stacked
  addViewToTitleBarEX(&window, second, 0, -5);  // no negative strip
  EXPECT_EQ(second->height(), 0);
  // The second strip now has height 0, so the first alone holds the title bar at 22.
  EXPECT_EQ(heightOfTitleBar(&window), 22);
  delete first;
  // Only the strip of height 0 is left, so nothing keeps the margin up.
  EXPECT_EQ(heightOfTitleBar(&window), 0);
}

}  // namespace
