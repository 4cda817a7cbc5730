/*
 * Tests the warning box from its pure placement and width arithmetic up to the shown window. A
 * test fills a WarningBoxParameter record, hands it to ov_show_warningbox or straight to
 * setParameter, and then reads the box's fields, geometry and visibility. The free function takes
 * no box argument: it works on the one OVWarningBox that is alive and fails without one. Links go
 * to a recording opener that the fixture installs for the whole process and takes out again, so
 * the tests can count addresses without a browser starting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <cmath>
#include <memory>

#include "BackgroundView.h"
#include "OVTextFieldURL.h"
#include "OVWarningBox.h"
#include "TestSupport.h"
#include "WindowCommon.h"
#include "Workspace.h"

namespace {

using platform::Workspace;

// A loaded box and a recording desktop opener.
struct BoxFixture {
  std::shared_ptr<Workspace::RecordingOpener> opener =
      std::make_shared<Workspace::RecordingOpener>();
  // Being alive is enough for ov_show_warningbox to find it through OVWarningBox::shared().
  OVWarningBox box;
  QWidget parent;

  BoxFixture() {
    Workspace::setOpener(opener);
    parent.setGeometry(100, 80, 600, 400);
  }
  // The opener is process-wide, so it has to be reset here or later tests would go on using this
  // recorder.
  ~BoxFixture() { Workspace::setOpener(nullptr); }

  static WarningBoxParameter record(QWidget* parentWin = nullptr) {
    // Value-initialised, so bClickURLtoClose and bResignClose are false until a test sets them.
    WarningBoxParameter p{};
    p.ParentWin = parentWin;
    p.position_x = 0.5f;
    p.position_y = 0.62f;
    p.str_title = "Razodev";
    p.str_header = "A codec is missing";
    p.str_text_a = "This file needs a decoder";
    p.str_text_b = "that is not installed.";
    p.str_text_c = "Get the decoder";
    p.str_url_c = "https://example.org/decoder";
    return p;
  }
  // Tests that send keys or take activation away need an active window, not just a visible one. A
  // box that is not visible fails at once without the wait.
  bool shownActive() { return box.isVisible() && QTest::qWaitForWindowActive(&box); }
};

TEST(WarningBoxPlacementTest, OnAParentOrKeptOnTheScreen) {
  struct Case {
    const char* label;
    QRectF reference;
    QSizeF size;
    float x, y;
    bool keepOnScreen;
    // The expected lower-left corner, with y counted upwards.
    QPointF origin;
  } cases[] = {
      {"centred, 62 % up the parent",
       {100, 100, 600, 400},
       {420, 150},
       0.5f,
       0.62f,
       false,
       {190, 273}},
      {"no clamping on a parent", {700, 500, 600, 400}, {420, 150}, 1.0f, 1.0f, false, {1090, 825}},
      {"flush right on the screen", {0, 0, 800, 600}, {420, 150}, 1.0f, 0.5f, true, {380, 225}},
      {"flush top on the screen", {0, 0, 800, 600}, {420, 150}, 0.5f, 1.0f, true, {190, 450}},
      {"left and bottom edges win", {0, 0, 800, 600}, {420, 150}, 0.0f, 0.0f, true, {0, 0}},
      {"wider than the screen: left edge",
       {0, 0, 800, 600},
       {1000, 150},
       1.0f,
       0.5f,
       true,
       {0, 225}},
      {"no fraction: centred", {0, 0, 800, 600}, {400, 200}, std::nanf(""), 0.5f, true, {200, 200}},
      {"no screen", {}, {400, 200}, 0.5f, 0.5f, true, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The box's centre goes to the given fraction of the reference, then half the box is taken
    // off: 100 + 0.5 * 600 - 210 = 190 and 100 + 0.62 * 400 - 75 = 273. With keepOnScreen the
    // result is limited: 800 - 210 = 590 becomes 800 - 420 = 380. A box wider than the screen
    // would get 800 - 1000 = -200, and there the left edge wins with 0.
    const QPointF o = windowLocateOrigin(c.reference, c.size, c.x, c.y, c.keepOnScreen);
    // The fractions are floats, and 0.62f is not exactly 0.62, so equality would be too strict.
    EXPECT_NEAR(o.x(), c.origin.x(), 1e-3);
    EXPECT_NEAR(o.y(), c.origin.y(), 1e-3);
  }
}

TEST(WarningBoxPlacementTest, WidthGrowsByTheWidestText) {
  // The arguments are the widest text, the text field's width and the window's width. A text
  // narrower than the field never shrinks the window.
  EXPECT_EQ(OVWarningBox::widthForTexts(200, 316, 420), 420);
  EXPECT_EQ(OVWarningBox::widthForTexts(316, 316, 420), 420);
  EXPECT_EQ(OVWarningBox::widthForTexts(356, 316, 420), 460);  // 40 wider: 40 more
  // An infinite text width is ignored instead of being added.
  EXPECT_EQ(OVWarningBox::widthForTexts(qInf(), 316, 420), 420);
}

TEST(WarningBoxTest, ReturnValues) {
  {
    // The inner scope ends the box's life, which clears shared() again for the checks after it.
    OVWarningBox box;
    EXPECT_EQ(OVWarningBox::shared(), &box);
    // A null record is refused even though a box is there, and nothing is shown.
    EXPECT_EQ(ov_show_warningbox(nullptr), -1);
    EXPECT_FALSE(box.isVisible());
  }
  EXPECT_EQ(OVWarningBox::shared(), nullptr);
  const WarningBoxParameter p = BoxFixture::record();
  EXPECT_EQ(ov_show_warningbox(&p), -1);  // no box loaded
}

TEST(WarningBoxTest, LoadedLookAndTheme) {
  BoxFixture f;
  EXPECT_EQ(f.box.size(), QSize(OVWarningBox::kLaidOutWidth, OVWarningBox::kLaidOutHeight));
  EXPECT_EQ(f.box.defaultTextWidth(), 316);
  EXPECT_EQ(f.box.defaultWindowWidth(), 420);
  EXPECT_GE(f.box.systemVersion(), OVWarningBox::kAnimationSystemVersion);
  ASSERT_FALSE(f.box.iconView()->pixmap().isNull());
  // Measured in points, so the check holds for icons of any pixel density.
  EXPECT_EQ(f.box.iconView()->pixmap().deviceIndependentSize(), QSizeF(32, 32));
  EXPECT_TRUE(f.box.windowFlags() & Qt::FramelessWindowHint);

  WarningBoxParameter p = BoxFixture::record(&f.parent);
  f.parent.show();
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  const QImage shot = f.box.grab().toImage();
  const qreal dpr = shot.devicePixelRatio();
  // A grab has device pixels, so points are scaled first; at a ratio of 2, (6, 12) reads pixel
  // (12, 24).
  auto at = [&](int x, int y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
  EXPECT_EQ(at(6, 12), QColor(9, 141, 255));     // title strip
  EXPECT_EQ(at(6, 140), QColor(221, 221, 221));  // background
  EXPECT_EQ(f.box.titleStrip()->geometry(), QRect(0, 0, f.box.width(), 22));
  EXPECT_EQ(f.box.windowTitle(), QStringLiteral("Razodev"));
  EXPECT_EQ(f.box.headerField()->text(), QStringLiteral("A codec is missing"));
  EXPECT_EQ(f.box.headerField()->palette().color(QPalette::WindowText), QColor(61, 57, 58));
  EXPECT_EQ(f.box.textAField()->text(), QStringLiteral("This file needs a decoder"));
  EXPECT_EQ(f.box.textBField()->text(), QStringLiteral("that is not installed."));
  EXPECT_EQ(f.box.textCField()->text(), QStringLiteral("Get the decoder"));
  EXPECT_TRUE(f.box.textCField()->font().underline());
  EXPECT_EQ(f.box.textCField()->palette().color(QPalette::WindowText), QColor(255, 113, 0));
  EXPECT_EQ(f.box.textCField()->url(), QStringLiteral("https://example.org/decoder"));
}

TEST(WarningBoxTest, PlacedOnTheParentAndAboveIt) {
  BoxFixture f;
  f.parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.parent));
  WarningBoxParameter p = BoxFixture::record(&f.parent);
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  // Both frames are unflipped, so 62 % is added to the parent's lower edge to go up.
  const QRectF parentFrame = windowFrame(&f.parent), boxFrame = windowFrame(&f.box);
  EXPECT_NEAR(boxFrame.center().x(), parentFrame.center().x(), 1);
  EXPECT_NEAR(boxFrame.center().y(), parentFrame.y() + 0.62 * parentFrame.height(), 1);
  // With a parent the box stays above it as its transient child, so it needs no flag that lifts it
  // over all windows.
  EXPECT_FALSE(f.box.windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_TRUE(f.box.windowHandle());
  EXPECT_EQ(f.box.windowHandle()->transientParent(), f.parent.windowHandle());
  EXPECT_EQ(f.box.animationBehavior(), OVWarningBox::kAnimationBehaviorUtilityWindow);

  // Without a parent: flush with the screen's right edge, above all windows.
  p.ParentWin = nullptr;
  p.position_x = 1.0f;
  // The box is still shown from the first call; showing it again has to swap both the flag and the
  // transient parent.
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // At fraction 1 the box's centre would lie on the screen edge; the limit pulls the whole box
  // back in.
  EXPECT_EQ(f.box.geometry().right(), screen.right());
  EXPECT_TRUE(f.box.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(f.box.windowHandle()->transientParent(), nullptr);
}

TEST(WarningBoxTest, StaysInsideItsPageAndScreenAndClosesWithItsControl) {
  BoxFixture f;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // A page flush with the screen's right edge and a narrow picker of it at
  // the page's right edge: centred on the picker, the box would stick out.
  QWidget page;
  page.setGeometry(screen.right() - 520, screen.top() + 40, 520, 400);
  page.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
  // The picker is a window of its own with the page as its parent. The record names only the
  // picker.
  QWidget picker(&page, Qt::Tool | Qt::FramelessWindowHint);
  // The picker's centre is about 75 points from the page's right edge and half the box is 210, so
  // plain centring would overshoot by about 135.
  picker.setGeometry(page.geometry().right() - 150, page.geometry().top() + 20, 150, 100);
  picker.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));
  WarningBoxParameter p = BoxFixture::record(&picker);
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  EXPECT_TRUE(page.frameGeometry().contains(f.box.frameGeometry()))
      << "box " << f.box.frameGeometry().x() << "," << f.box.frameGeometry().y() << " "
      << f.box.frameGeometry().width() << "x" << f.box.frameGeometry().height();
  EXPECT_TRUE(screen.contains(f.box.frameGeometry()));

  // A page too small for it: the box still stays whole on the screen.
  page.setGeometry(screen.right() - 200, screen.bottom() - 120, 200, 120);
  picker.setGeometry(screen.right() - 60, screen.bottom() - 40, 60, 40);
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  EXPECT_TRUE(screen.contains(f.box.frameGeometry()));

  // The frameless box closes with a control one can see.
  QToolButton* close = f.box.closeControl();
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->isVisible());
  EXPECT_FALSE(close->text().isEmpty());
  // Mapped into the box's coordinates, so the check does not depend on how deep the control is
  // nested.
  const QRect inBox(close->mapTo(&f.box, QPoint(0, 0)), close->size());
  EXPECT_TRUE(f.box.rect().contains(inBox));
  EXPECT_EQ(inBox.right(), f.box.rect().right());
  QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
  EXPECT_FALSE(f.box.isVisible());
}

TEST(WarningBoxTest, WidensForTheWidestTextOnly) {
  BoxFixture f;
  WarningBoxParameter p = BoxFixture::record();
  // setParameter alone fills in the texts and sets the size; the box need not be shown.
  f.box.setParameter(&p);
  EXPECT_EQ(f.box.width(), 420);  // all texts fit the laid-out width

  const QByteArray longHeader =
      "A header line that is a good deal longer than the box has room for";
  const qreal headerWidth =
      QFontMetricsF(OVWarningBox::headerFont()).horizontalAdvance(QString(longHeader));
  // The rest means nothing unless the header really is wider than the field in the font in use.
  ASSERT_GT(headerWidth, 316);
  p.str_header = longHeader.constData();
  f.box.setParameter(&p);
  // 104 is what the laid-out window has beyond its text field, 420 - 316. The sum is rounded up so
  // that the last part of a pixel is not cut off.
  EXPECT_EQ(f.box.width(), int(std::ceil(headerWidth + 104)));
  EXPECT_GE(f.box.headerField()->width(), headerWidth);
  // The field's left edge and the window's height stay put; all growth goes to the right.
  EXPECT_EQ(f.box.headerField()->x(), 80);
  EXPECT_EQ(f.box.height(), 150);

  // Back to short texts: back to the laid-out width.
  p.str_header = "Short";
  f.box.setParameter(&p);
  // The width is worked out from the laid-out 420 each time, not from the current width, or the
  // box could never narrow again.
  EXPECT_EQ(f.box.width(), 420);
  EXPECT_EQ(f.box.headerField()->width(), 316);
}

TEST(WarningBoxTest, TextsAreCopiedAndShownAsPlainText) {
  BoxFixture f;
  WarningBoxParameter p = BoxFixture::record();
  QByteArray header = "<b>bold?</b>";
  QByteArray url = "https://example.org/x";
  p.str_header = header.constData();
  p.str_url_c = url.constData();
  f.box.setParameter(&p);
  // Overwrites the caller's buffers in place. A box that had kept the pointers would now show or
  // open rows of z.
  header.fill('z');
  url.fill('z');
  EXPECT_EQ(f.box.headerField()->text(), QStringLiteral("<b>bold?</b>"));
  // Without the plain text format a QLabel would take the tags for markup and show bold text.
  EXPECT_EQ(f.box.headerField()->textFormat(), Qt::PlainText);
  EXPECT_STREQ(f.box.parameter().str_url_c, "https://example.org/x");
  EXPECT_EQ(f.box.textCField()->url(), QStringLiteral("https://example.org/x"));
}

TEST(WarningBoxTest, PlainThirdLineResetsItsColourForGood) {
  BoxFixture f;
  WarningBoxParameter p = BoxFixture::record();
  p.str_url_c = nullptr;
  f.box.setParameter(&p);
  EXPECT_FALSE(f.box.textCField()->font().underline());
  // The box loses the link colour with the first record that has no address.
  EXPECT_NE(f.box.textCField()->palette().color(QPalette::WindowText), QColor(255, 113, 0));
  EXPECT_TRUE(f.box.textCField()->url().isEmpty());
  p.str_url_c = "https://example.org/";
  f.box.setParameter(&p);
  EXPECT_TRUE(f.box.textCField()->font().underline());
  // A later link gets its underline back but not its colour, so a box that has once shown a plain
  // line differs from a fresh one.
  EXPECT_NE(f.box.textCField()->palette().color(QPalette::WindowText), QColor(255, 113, 0));
  // An empty address is no link.
  p.str_url_c = "";
  f.box.setParameter(&p);
  // The stored record holds null for an empty address, so one null test covers both cases.
  EXPECT_EQ(f.box.parameter().str_url_c, nullptr);
  EXPECT_FALSE(f.box.textCField()->font().underline());
}

TEST(WarningBoxTest, Keys) {
  struct Case {
    const char* label;
    Qt::Key key;
    bool link;
    bool closeOnLink;
    bool opens;
    bool staysVisible;
  } cases[] = {
      {"space opens the link and closes", Qt::Key_Space, true, true, true, false},
      {"space opens the link, box stays", Qt::Key_Space, true, false, true, true},
      {"space without a link: nothing", Qt::Key_Space, false, true, false, true},
      {"escape closes", Qt::Key_Escape, true, false, false, false},
      {"return closes", Qt::Key_Return, false, false, false, false},
      {"clear closes", Qt::Key_Clear, true, true, false, false},
      {"other keys: nothing", Qt::Key_A, true, true, false, true},
      {"keypad enter: nothing", Qt::Key_Enter, true, true, false, true},
  };
  // One box and one opener serve all cases, so each round clears the recorded addresses first and
  // hides the box last.
  BoxFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    f.opener->clear();
    WarningBoxParameter p = BoxFixture::record();
    p.bClickURLtoClose = c.closeOnLink;
    if (!c.link) p.str_url_c = nullptr;
    ASSERT_EQ(ov_show_warningbox(&p), 0);
    ASSERT_TRUE(f.shownActive());
    // Qt reports the keypad's enter as Key_Enter, apart from Key_Return, and only the latter
    // closes the box.
    QTest::keyClick(&f.box, c.key);
    EXPECT_EQ(f.opener->openedUrls().size(), c.opens ? 1 : 0);
    if (c.opens) {
      EXPECT_EQ(f.opener->openedUrls().first(),
                QUrl(QStringLiteral("https://example.org/decoder")));
    }
    EXPECT_EQ(f.box.isVisible(), c.staysVisible);
    f.box.setVisible(false);
  }
}

TEST(WarningBoxTest, LinkOpensOnAReleaseInsideOnly) {
  BoxFixture f;
  WarningBoxParameter p = BoxFixture::record();
  p.bClickURLtoClose = true;
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  OVTextFieldURL* link = f.box.textCField();
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);

  // Pressed on the link, released outside it: nothing.
  QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  // Sent to the link itself, as Qt gives the release to the widget that took the press. The point
  // is 4 past the right edge; the second try is 2 above the top.
  QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(link->width() + 4, 5));
  QTest::mousePress(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QTest::mouseRelease(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, -2));
  EXPECT_TRUE(f.opener->openedUrls().isEmpty());
  EXPECT_TRUE(f.box.isVisible());
  // The right button does not follow links.
  QTest::mouseClick(link, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(f.opener->openedUrls().isEmpty());

  // Press and release both land inside, so the address is opened once and, with bClickURLtoClose
  // set, the box closes.
  QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  ASSERT_EQ(f.opener->openedUrls().size(), 1);
  EXPECT_EQ(f.opener->openedUrls().first(), QUrl(QStringLiteral("https://example.org/decoder")));
  EXPECT_FALSE(f.box.isVisible());
}

TEST(WarningBoxTest, UnsafeOrInvalidAddressesOpenNothingButTheBoxStillCloses) {
  BoxFixture f;
  // Text that is no address, two schemes other than web ones, and a web address without a host.
  for (const char* address :
       {"not an address", "file:///etc/passwd", "javascript:alert(1)", "http://"}) {
    SCOPED_TRACE(address);
    WarningBoxParameter p = BoxFixture::record();
    p.bClickURLtoClose = true;
    p.str_url_c = address;
    ASSERT_EQ(ov_show_warningbox(&p), 0);
    ASSERT_TRUE(f.shownActive());
    QTest::mouseClick(f.box.textCField(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(f.box.isVisible());
    // Shown again because the click closed it; the space key has to behave like the click.
    ASSERT_EQ(ov_show_warningbox(&p), 0);
    ASSERT_TRUE(f.shownActive());
    QTest::keyClick(&f.box, Qt::Key_Space);
    EXPECT_FALSE(f.box.isVisible());
  }
  EXPECT_TRUE(f.opener->openedUrls().isEmpty());

  // A field without an address does nothing at all.
  OVTextFieldURL field;
  field.resize(100, 20);
  // A null record leaves the field without an address, and a click on it must not reach the
  // opener.
  field.setParameter(nullptr);
  QTest::mouseClick(&field, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_TRUE(f.opener->openedUrls().isEmpty());
}

TEST(WarningBoxTest, ClosesOnLosingActivationOnlyWhenAsked) {
  BoxFixture f;
  f.parent.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.parent));
  for (bool resignClose : {false, true}) {
    SCOPED_TRACE(resignClose);
    WarningBoxParameter p = BoxFixture::record(&f.parent);
    p.bResignClose = resignClose;
    ASSERT_EQ(ov_show_warningbox(&p), 0);
    ASSERT_TRUE(f.shownActive());
    // Activating the parent is what takes activation from the box.
    f.parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.parent));
    // Gives a close that runs from the event loop time to happen before visibility is read.
    QTest::qWait(20);
    EXPECT_EQ(f.box.isVisible(), !resignClose);
  }
  // Showing a new warning over one still shown and active does not close the
  // new one, even when it closes on losing activation.
  WarningBoxParameter p = BoxFixture::record();
  p.bResignClose = true;
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  ASSERT_TRUE(f.shownActive());
  p.str_header = "Another warning";
  ASSERT_EQ(ov_show_warningbox(&p), 0);
  // The deactivation of the hidden warning arrives after the new one shows.
  QEvent late(QEvent::WindowDeactivate);
  QApplication::sendEvent(&f.box, &late);
  QTest::qWait(50);
  EXPECT_TRUE(f.box.isVisible());
  EXPECT_EQ(f.box.headerField()->text(), QStringLiteral("Another warning"));
}

}  // namespace
