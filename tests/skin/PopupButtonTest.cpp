// The split pop-up button: its strip and click rules, state images,
// layout, default background pieces, real clicks and painted states.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "MGPopupButton.h"
#include "PullDownTestAtlas.h"

namespace {

using Click = MGPopupButton::ClickResult;

// One flat colour makes a painted piece recognisable from a single pixel.
QImage solid(const QSize& size, const QColor& color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// A slice whose every column has its own colour (red = column index).
QImage columns(int width, int height) {
  // A pixel's red value tells which source column it came from, so a test can check where a piece
  // was cut and not just how wide it is. Colour values end at 255, which limits the usable width.
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) image.setPixelColor(x, y, QColor(x, 100, 0));
  return image;
}

// One set of counters takes both actions, so a test can see that a click sent exactly one of them
// and who the sender was.
struct Counts {
  int action = 0;
  int popup = 0;
  QObject* lastSender = nullptr;
};

// The counters are captured by reference and must stay alive for as long as the button can be
// clicked. Both callbacks are set even when a target is null, so the targets alone decide what is
// sent.
void wire(MGPopupButton& button, Counts& counts, QObject* target, QObject* popTarget) {
  button.setTarget(target);
  button.setAction([&counts](QObject* sender) {
    ++counts.action;
    counts.lastSender = sender;
  });
  button.setPopTarget(popTarget);
  button.setPopupAction([&counts](QObject* sender) {
    ++counts.popup;
    counts.lastSender = sender;
  });
}

}  // namespace

// googletest finds PrintTo by argument-dependent lookup, so it has to be in the namespace of
// QRectF, which these macros open when Qt is built inside one. Failed comparisons then print the
// numbers of the rectangle.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QRectF& r, std::ostream* os) {
  *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
QT_END_NAMESPACE

TEST(PopupButtonTest, StripIsTheLastThirtyPoints) {
  // The strip starts at the width minus 30: 120 - 30 = 90. For a button 20 wide it starts at -10
  // and is not cut to the button.
  EXPECT_EQ(MGPopupButton::popupRectForBounds({120, 24}), QRectF(90, 0, 30, 24));
  EXPECT_EQ(MGPopupButton::popupRectForBounds({20, 30}), QRectF(-10, 0, 30, 30));
}

TEST(PopupButtonTest, ClickRulesInBottomUpCoordinates) {
  struct Row {
    QSizeF bounds;
    QPointF point;
    bool hasTarget, hasPopupAction;
    Click expected;
  };
  const QSizeF b(120, 24);
  // x runs from 0 up to but not including 120, while y runs from just above 0 up to and including
  // 24. The strip begins exactly at 90, so 89.9 still belongs to the body. A point outside the
  // bounds gives Nothing even when both receivers are set.
  const Row rows[] = {
      {b, {100, 12}, true, true, Click::PopupAction},
      {b, {90, 12}, true, true, Click::PopupAction},
      {b, {119.5, 12}, true, true, Click::PopupAction},
      {b, {89, 12}, true, true, Click::Action},
      {b, {89.9, 12}, true, true, Click::Action},
      {b, {0, 12}, true, true, Click::Action},
      {b, {100, 24}, true, true, Click::PopupAction},  // the top row is inside
      {b, {100, 0}, true, true, Click::Nothing},       // the line below is not
      {b, {120, 12}, true, true, Click::Nothing},
      {b, {-1, 12}, true, true, Click::Nothing},
      {b, {100, 25}, true, true, Click::Nothing},
      // Without an ordinary target, or without a popup action, the strip
      // sends the ordinary action.
      {b, {100, 12}, false, true, Click::Action},
      {b, {100, 12}, true, false, Click::Action},
      {b, {100, 12}, false, false, Click::Action},
      // A button narrower than the strip is all strip.
      {{20, 20}, {1, 10}, true, true, Click::PopupAction},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MGPopupButton::clickResultAt(r.bounds, r.point, r.hasTarget, r.hasPopupAction),
              r.expected)
        << r.point.x() << "," << r.point.y() << " target " << r.hasTarget << " popup "
        << r.hasPopupAction;
  }
}

TEST(PopupButtonTest, StateImagesAndIcons) {
  struct Row {
    int count;
    bool enabled, highlight, pressed;
    int start;
  };
  // Images come in threes per state: normal from 0, highlight from 3, pressed from 6. Highlight
  // wins over pressed, and a disabled button uses the normal ones. With fewer than three images
  // the result is -1, and extra ones, as with 15, change nothing.
  const Row rows[] = {
      {9, true, false, false, 0},
      {9, true, true, false, 3},
      {9, true, false, true, 6},
      {9, true, true, true, 3},
      {9, false, true, true, 0},
      {9, false, false, false, 0},
      {2, true, false, false, -1},
      {0, true, true, false, -1},
      {15, true, false, true, 6},
      // A state whose pieces are missing shows the normal ones.
      {6, true, false, true, 0},
      {3, true, true, false, 0},
      {6, true, true, false, 3},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(MGPopupButton::backgroundStartIndex(r.count, r.enabled, r.highlight, r.pressed),
              r.start)
        << r.count << r.enabled << r.highlight << r.pressed;
  }
  // The same priority as for the backgrounds: highlight is looked at before pressed, so both
  // together give "h".
  EXPECT_EQ(MGPopupButton::iconNameFor(false, false, "n", "h", "d"), "n");
  EXPECT_EQ(MGPopupButton::iconNameFor(true, false, "n", "h", "d"), "h");
  EXPECT_EQ(MGPopupButton::iconNameFor(false, true, "n", "h", "d"), "d");
  EXPECT_EQ(MGPopupButton::iconNameFor(true, true, "n", "h", "d"), "h");
}

TEST(PopupButtonTest, Layout) {
  const QSizeF b(120, 24);
  // The sizes passed are left, centre, right, icon and title. The centre fills what the ends
  // leave, 120 - 2 - 10 = 108, whatever its own width. Icon and title are centred in the height:
  // (24 - 12) / 2 = 6 and (24 - 14) / 2 = 5.
  const auto withIcon = MGPopupButton::layoutFor(b, {2, 20}, {1, 20}, {10, 20}, {12, 12}, {40, 14});
  EXPECT_EQ(withIcon.left, QRectF(0, 0, 2, 20));
  EXPECT_EQ(withIcon.centre, QRectF(2, 0, 108, 20));
  EXPECT_EQ(withIcon.right, QRectF(110, 0, 10, 20));
  EXPECT_EQ(withIcon.icon, QRectF(10, 6, 12, 12));
  EXPECT_EQ(withIcon.title, QRectF(32, 5, 40, 14));  // 20 + icon width

  // A default QSizeF is invalid (-1 by -1) and differs from a size of 0 by 0. Both must count as
  // no icon, so that the title moves back to 10.
  const auto noIcon = MGPopupButton::layoutFor(b, {2, 20}, {1, 20}, {10, 20}, QSizeF(), {40, 14});
  EXPECT_TRUE(noIcon.icon.isEmpty());
  EXPECT_EQ(noIcon.title, QRectF(10, 5, 40, 14));
  const auto zeroIcon =
      MGPopupButton::layoutFor(b, {2, 20}, {1, 20}, {10, 20}, QSizeF(0, 0), {40, 14});
  EXPECT_EQ(zeroIcon.title.x(), 10);

  // Pieces stand on the bottom edge: in widget rows they end at the bottom.
  EXPECT_EQ(MGPopupButton::toWidget(withIcon.left, 24), QRectF(0, 4, 2, 20));
  EXPECT_EQ(MGPopupButton::toWidget(withIcon.icon, 24), QRectF(10, 6, 12, 12));
}

TEST(PopupButtonTest, DefaultBackgroundPiecesFollowTheArrow) {
  std::map<QString, QImage> slices = {{"Slice-picture-296_", columns(20, 10)},
                                      {"Slice-picture-298_", columns(20, 10)},
                                      {"Slice-picture-300_", columns(20, 10)}};
  // The map is captured by reference, so erasing a slice further down also changes what this
  // lookup finds.
  auto lookup = [&slices](const QString& name) {
    const auto it = slices.find(name);
    return it == slices.end() ? QImage() : it->second;
  };
  const QVector<QImage> withArrow = MGPopupButton::defaultBackgroundImages(true, lookup);
  ASSERT_EQ(withArrow.size(), 9);
  for (int state = 0; state < 3; ++state) {
    // A slice 20 wide is cut into 2 + 1 + 17. The red values confirm the cuts: the centre is
    // column 2 and the right piece starts at column 3.
    EXPECT_EQ(withArrow[state * 3 + 0].width(), 2);
    EXPECT_EQ(withArrow[state * 3 + 1].width(), 1);
    EXPECT_EQ(withArrow[state * 3 + 2].width(), 17);
    EXPECT_EQ(withArrow[state * 3 + 1].pixelColor(0, 5).red(), 2);
    EXPECT_EQ(withArrow[state * 3 + 2].pixelColor(0, 5).red(), 3);
  }
  const QVector<QImage> noArrow = MGPopupButton::defaultBackgroundImages(false, lookup);
  ASSERT_EQ(noArrow.size(), 9);
  // Without the arrow the right piece is only 4 wide and is taken from the end of the slice: 20 -
  // 4 = 16.
  EXPECT_EQ(noArrow[2].width(), 4);
  EXPECT_EQ(noArrow[2].pixelColor(0, 5).red(), 16);  // the last four columns
  EXPECT_EQ(noArrow[2].height(), 10);

  // A missing slice adds nothing.
  slices.erase("Slice-picture-298_");
  const QVector<QImage> partial = MGPopupButton::defaultBackgroundImages(true, lookup);
  // A missing slice takes all three of its pieces with it, so the count stays a multiple of three
  // and the later states move up.
  EXPECT_EQ(partial.size(), 6);
}

TEST(PopupButtonTest, DefaultLookAndShowArrowChanges) {
  MGPopupButton button;
  EXPECT_EQ(button.iconImageName(), "MainSlice");
  EXPECT_EQ(button.normalIconName(), "Slice-picture-72_");
  EXPECT_EQ(button.highlightIconName(), "Slice-picture-72_");
  EXPECT_EQ(button.downIconName(), "Slice-picture-74_");
  EXPECT_EQ(button.font().pixelSize(), 11);
  EXPECT_FALSE(button.isHighlight());
  EXPECT_FALSE(button.isPressed());

  // With false as second argument the icon names are cleared as well. The call with one argument
  // sets them to the defaults again.
  button.changeShowArrow(false, false);
  EXPECT_TRUE(button.iconImageName().isEmpty());
  EXPECT_TRUE(button.normalIconName().isEmpty());
  EXPECT_TRUE(button.downIconName().isEmpty());
  EXPECT_TRUE(button.currentIconImage().isNull());
  button.changeShowArrow(false);
  EXPECT_EQ(button.normalIconName(), "Slice-picture-72_");

  // Whatever the art holds, the pieces come in whole states.
  EXPECT_EQ(button.bgImages().size() % 3, 0);
}

TEST(PopupButtonTest, ClicksSendTheOrdinaryOrThePopupAction) {
  QObject target, popTarget;
  MGPopupButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  Counts counts;
  wire(button, counts, &target, &popTarget);

  // x = 100 lies in the strip from 90 to 120, so only the popup action runs, with the button
  // itself as sender.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 12));
  EXPECT_EQ(counts.popup, 1);
  EXPECT_EQ(counts.action, 0);
  EXPECT_EQ(counts.lastSender, &button);
  EXPECT_EQ(button.popupRect(), QRectF(90, 0, 30, 24));

  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(89, 12));
  EXPECT_EQ(counts.popup, 1);
  EXPECT_EQ(counts.action, 1);

  // Two opposite corners of the strip. Widget row 0 becomes 24 bottom-up and row 23 becomes 1;
  // both are inside, so every row of the button can be clicked.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(90, 0));
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(119, 23));
  EXPECT_EQ(counts.popup, 3);
  EXPECT_EQ(counts.action, 1);

  // The right button does nothing.
  QTest::mouseClick(&button, Qt::RightButton, {}, QPoint(100, 12));
  // The total is still 3 popup plus 1 ordinary.
  EXPECT_EQ(counts.popup + counts.action, 4);

  // Keyboard activation is a click on the body.
  button.setFocus();
  // A key press has no position, so it must not reuse the strip position of an earlier mouse
  // click.
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(counts.action, 2);
  EXPECT_EQ(counts.popup, 3);
}

TEST(PopupButtonTest, WithoutAnOrdinaryTargetTheStripSendsTheOrdinaryAction) {
  QObject popTarget;
  MGPopupButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  Counts counts;
  // The ordinary target is null although the ordinary action is set. The strip then acts as part
  // of the body, even with a live popup target and a popup action.
  wire(button, counts, nullptr, &popTarget);
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 12));
  EXPECT_EQ(counts.popup, 0);
  EXPECT_EQ(counts.action, 1);
}

TEST(PopupButtonTest, PopupActionIsDroppedOnceItsTargetIsGone) {
  QObject target;
  // Created on the heap so that it can be deleted while the button still refers to it.
  auto* popTarget = new QObject;
  MGPopupButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  Counts counts;
  wire(button, counts, &target, popTarget);
  delete popTarget;
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 12));
  // The click still counts as a popup click. With its receiver gone nothing is sent, and it does
  // not fall back to the ordinary action.
  EXPECT_EQ(counts.popup, 0);
  EXPECT_EQ(counts.action, 0);
}

TEST(PopupButtonTest, PressFlagsAndReleasingOutsideSendsNothing) {
  QObject target, popTarget;
  MGPopupButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  Counts counts;
  wire(button, counts, &target, &popTarget);

  // The event is built and sent directly, so the highlight does not depend on where the real
  // pointer is.
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(&button, &enter);
  EXPECT_TRUE(button.isHighlight());
  EXPECT_FALSE(button.isPressed());

  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(100, 12));
  // Pressing replaces the highlight, so the two flags are not set together here. That matters
  // because highlight would win when the images are chosen.
  EXPECT_FALSE(button.isHighlight());
  EXPECT_TRUE(button.isPressed());
  // x = 200 is outside a button 120 wide. The release clears the pressed flag, does not bring the
  // highlight back and sends nothing.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(200, 12));
  EXPECT_FALSE(button.isHighlight());
  EXPECT_FALSE(button.isPressed());
  EXPECT_EQ(counts.popup + counts.action, 0);
  EXPECT_TRUE(button.popupRect().isNull());  // only worked out for a release inside

  QApplication::sendEvent(&button, &enter);
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&button, &leave);
  EXPECT_FALSE(button.isHighlight());
  EXPECT_FALSE(button.isPressed());
}

TEST(PopupButtonTest, DisabledButtonIgnoresClicksAndPointer) {
  QObject target, popTarget;
  MGPopupButton button;
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  Counts counts;
  wire(button, counts, &target, &popTarget);
  button.setEnabled(false);
  // One click on the strip and one on the body, since they take different paths in an enabled
  // button.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(100, 12));
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)));
  // sendEvent delivers the event to the disabled button too, so the button has to ignore it
  // itself.
  QApplication::sendEvent(&button, &enter);
  EXPECT_EQ(counts.popup + counts.action, 0);
  EXPECT_FALSE(button.isHighlight());
  EXPECT_FALSE(button.isPressed());
}

TEST(PopupButtonTest, PaintsTheStatePiecesIconAndTitle) {
  const QString atlas = QStringLiteral("PopupButtonTest");
  const QColor iconN(10, 10, 10), iconH(70, 70, 70), iconD(130, 130, 130);
  ASSERT_TRUE(pulltest::registerSolidAtlas(
      atlas, {{"iconN", {12, 12}, iconN}, {"iconH", {12, 12}, iconH}, {"iconD", {12, 12}, iconD}}));

  // Per state: left, centre, right colours.
  const QColor pieces[3][3] = {{QColor(200, 0, 0), QColor(220, 40, 40), QColor(240, 80, 80)},
                               {QColor(0, 200, 0), QColor(40, 220, 40), QColor(80, 240, 80)},
                               {QColor(0, 0, 200), QColor(40, 40, 220), QColor(80, 80, 240)}};
  QVector<QImage> images;
  for (const auto& state : pieces) {
    // The order matters: left, centre and right of one state, then the next state, as the start
    // indices 0, 3 and 6 expect.
    images << solid({4, 20}, state[0]) << solid({1, 20}, state[1]) << solid({6, 20}, state[2]);
  }

  MGPopupButton button;
  QPalette pal = button.palette();
  // A white window colour makes uncovered parts easy to tell from the pieces, none of which is
  // white.
  pal.setColor(QPalette::Window, Qt::white);
  button.setPalette(pal);
  button.setBgImages(images);
  button.setIconImageName(atlas);
  button.setNormalIconName("iconN");
  button.setHighlightIconName("iconH");
  button.setDownIconName("iconD");
  QFont f = button.font();
  f.setPixelSize(16);
  f.setBold(true);
  button.setFont(f);
  // The text colour belongs to an existing title, so it has to be set after setTitle; the earlier
  // call leaves the colour invalid.
  button.changeTextColor(QColor(255, 0, 0));  // no title yet: ignored
  EXPECT_FALSE(button.textColor().isValid());
  button.setTitle("MMMM");
  button.changeTextColor(QColor(255, 0, 0));
  EXPECT_EQ(button.textColor(), QColor(255, 0, 0));
  button.resize(120, 24);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

  // The sample points follow the layout. Left covers x from 0 to 3, centre from 4 to 113 and right
  // from 114 on, all in rows 4 to 23. The icon starts at (10, 6) and is 12 wide, so (15, 12) lies
  // within it.
  auto check = [&](int state, const QColor& icon) {
    const QImage img = button.grab().toImage();
    EXPECT_TRUE(pulltest::near(img.pixelColor(1, 14), pieces[state][0])) << state;
    EXPECT_TRUE(pulltest::near(img.pixelColor(100, 14), pieces[state][1])) << state;
    EXPECT_TRUE(pulltest::near(img.pixelColor(117, 14), pieces[state][2])) << state;
    EXPECT_EQ(img.pixelColor(60, 1), QColor(Qt::white))
        << state;  // pieces are 20 high, on the bottom
    EXPECT_TRUE(pulltest::near(img.pixelColor(15, 12), icon)) << state;
    // Glyph shapes differ between fonts, so the title is checked by counting red pixels from its
    // start at 20 + 12 = 32. No background piece comes within the tolerance of pure red.
    int red = 0;
    for (int x = 32; x < 90; ++x)
      for (int y = 4; y < 24; ++y)
        red += pulltest::near(img.pixelColor(x, y), QColor(255, 0, 0), 2);
    EXPECT_GT(red, 10) << state;
  };
  QEvent leave(QEvent::Leave);
  // Clears any highlight left by a real pointer that happens to rest over the new window, so the
  // first check starts from the normal state.
  QApplication::sendEvent(&button, &leave);
  check(0, iconN);
  QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), button.mapToGlobal(QPointF(10, 10)));
  QApplication::sendEvent(&button, &enter);
  check(1, iconH);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 12));
  check(2, iconD);
  // Released far outside, so the pressed state ends without a click.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(300, 12));
  button.setEnabled(false);
  // A disabled button shows the normal pieces and the normal icon.
  check(0, iconN);

  // Fewer than three pieces: nothing is drawn.
  button.setBgImages({images[0], images[1]});
  const QImage empty = button.grab().toImage();
  EXPECT_EQ(empty.pixelColor(15, 12), QColor(Qt::white));
  EXPECT_EQ(empty.pixelColor(100, 14), QColor(Qt::white));
}
