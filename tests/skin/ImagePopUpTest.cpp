// Pop-up buttons drawn from images: title and image rectangles, the
// three-part bezel, the standard fallback, arrow clicks and choosing items.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QTest>

#include "CustomPopUpButton.h"
#include "CustomPopUpButtonCell.h"
#include "ImageNamed.h"
#include "ImagePopUpButton.h"
#include "ImagePopUpButtonCell.h"
#include "ImagePopupButton.h"
#include "PopupBackgroundView.h"
#include "TestSupport.h"
#include "TextCellTestAtlas.h"

using namespace textcelltest;

TEST(ImagePopUpCustomCell, TitleAndImageRectangles) {
  CustomPopUpButtonCell cell;
  const QRectF b(0, 0, 200, 24);
  const QRectF standard = CustomPopUpButtonCell::standardTitleRectForBounds(b, 0);
  // Without an image the title starts 10 in and is 30 narrower than the bounds; the cell's own
  // version then sits one point lower.
  EXPECT_EQ(standard, QRectF(10, 0, 170, 24));
  EXPECT_EQ(cell.titleRectForBounds(b), standard.translated(0, 1));
  EXPECT_TRUE(cell.imageRectForFrame(b).isEmpty());

  cell.setImage(solid(16, 16, kRed));
  // The image moves the title right by its 16 points plus 4, and takes the same 20 from the width:
  // 170 - 20 = 150.
  EXPECT_EQ(cell.titleRectForBounds(b), QRectF(30, 1, 150, 24));
  // The image sits two points above the centre: (24 - 16) / 2 - 2 = 2. For the 25-high frame below
  // the same sum is 2.5, which comes out as 3.
  EXPECT_EQ(cell.imageRectForFrame(b), QRectF(10, 2, 16, 16));
  EXPECT_EQ(cell.imageRectForFrame(QRectF(0, 0, 200, 25)), QRectF(10, 3, 16, 16));

  // A title image takes the place of the ordinary image in imageRectForFrame, although the
  // ordinary image is still set.
  cell.setTitleImage(solid(12, 20, kBlue));
  // After the title image and 7 points; the standard y; 10 points narrower.
  EXPECT_EQ(cell.titleRectForBounds(b), QRectF(19, 0, 140, 24));
  // The image spans x 5 to 17. The title's x is 12 + 7 = 19, without the inset of 5, so only two
  // points separate them.
  EXPECT_EQ(cell.imageRectForFrame(b), QRectF(5, 0, 12, 20));

  // System drawing drops both the title image and the one-point shift; only the ordinary image's
  // width of 16 still counts.
  cell.setUseSystemDraw(true);
  EXPECT_EQ(cell.titleRectForBounds(b), CustomPopUpButtonCell::standardTitleRectForBounds(b, 16));

  // Narrow bounds never give a negative width.
  EXPECT_GE(CustomPopUpButtonCell::standardTitleRectForBounds(QRectF(0, 0, 12, 20), 16).width(), 0);
}

TEST(ImagePopUpCustomCell, ThreePartBezelFromTheCellsImages) {
  CustomPopUpButtonCell cell;
  cell.setLeftImage(solid(6, 20, kRed));
  cell.setMiddleImage(solid(2, 20, kGreen));
  cell.setRightImage(solid(8, 20, kBlue));
  const QVector<QRectF> r =
      CustomPopUpButtonCell::bezelRects(QRectF(0, 0, 100, 30), cell.bezelImages());
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0], QRectF(0, 0, 6, 20));  // the frame takes the left image's height
  // The end pieces keep their widths and the middle fills the rest: 100 - 6 - 8 = 86, with the
  // right piece at 100 - 8 = 92.
  EXPECT_EQ(r[1], QRectF(6, 0, 86, 20));
  EXPECT_EQ(r[2], QRectF(92, 0, 8, 20));

  QImage img = canvas(100, 30);
  QPainter p(&img);
  cell.drawBezelWithFrame(&p, QRectF(0, 0, 100, 30));
  p.end();
  EXPECT_TRUE(near(img.pixelColor(2, 10), kRed));
  EXPECT_TRUE(near(img.pixelColor(50, 10), kGreen));
  EXPECT_TRUE(near(img.pixelColor(96, 10), kBlue));
  // The bezel is 20 high in a 30-high frame, so y 25 lies below it and keeps the canvas colour.
  EXPECT_EQ(img.pixelColor(50, 25), QColor(Qt::white));

  // With one of the cell's images missing the fallback set is used whole,
  // or nothing when the application has none.
  cell.setMiddleImage(QImage());
  // Which outcome is right depends on the application's resources, so the fallback set is looked
  // up first. It counts as present only if none of its three images is null.
  const QVector<QImage> fallback = CustomPopUpButtonCell::fallbackImages();
  const bool haveFallback = !fallback[0].isNull() && !fallback[1].isNull() && !fallback[2].isNull();
  const QVector<QImage> used = cell.bezelImages();
  if (haveFallback) {
    ASSERT_EQ(used.size(), 3);
    EXPECT_EQ(used[0].size(), fallback[0].size());
  } else {
    EXPECT_TRUE(used.isEmpty());
  }
}

TEST(ImagePopUpCustomCell, ShippedFallbackImagesResolve) {
  // The build paints these into its resources: a missing one is a fault.
  for (const char* name : {"Big_PopUpLeft", "Big_PopUpMiddle", "Big_PopUpRight"}) {
    const QImage image = platform::imageNamed(QString::fromLatin1(name));
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_GT(image.width(), 0);
  }
  const QVector<QImage>& f = CustomPopUpButtonCell::fallbackImages();
  EXPECT_FALSE(f[0].isNull());
  // Heights are compared in device-independent units, so images with different pixel ratios still
  // match when they draw equally tall.
  EXPECT_EQ(f[0].deviceIndependentSize().height(), f[2].deviceIndependentSize().height());
}

TEST(ImagePopUpCustomButton, ChoosingAnItemShowsItsTitle) {
  CustomPopUpButton button;
  button.setLeftImage(solid(6, 22, kRed));
  button.setMiddleImage(solid(2, 22, kGreen));
  button.setRightImage(solid(8, 22, kBlue));
  button.addItems({QStringLiteral("MP4"), QStringLiteral("MKV"), QStringLiteral("WebM")});
  button.resize(160, 22);
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  int chosen = -1;
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex on the
  // box. That is why the item is picked below with a key press in the open list.
  QObject::connect(&button, &QComboBox::activated, [&](int i) { chosen = i; });

  button.showPopup();
  QAbstractItemView* view = button.view();
  // Opening the list may take some turns of the event loop, so the test waits up to three seconds
  // before sending it a key.
  ASSERT_TRUE(testsupport::waitFor([&] { return view->isVisible(); }, 3000));
  view->setCurrentIndex(button.model()->index(2, 0));
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(button.currentText(), QStringLiteral("WebM"));

  const QImage shot = button.grab().toImage();
  // The sample is near the bottom edge of the 22-high button, away from the text, so it shows the
  // bezel.
  EXPECT_TRUE(near(shot.pixelColor(80, 20), kGreen));  // the middle image behind the title
  // Brings the cell up to date with the button's current item before its title is read.
  button.syncCell();
  EXPECT_EQ(button.cell()->title(), QStringLiteral("WebM"));

  // The standard look when asked: the three images are not used.
  button.setUseSystemDraw(true);
  EXPECT_TRUE(button.cell()->useSystemDraw());
  const QImage standard = button.grab().toImage();
  // This fails only if both samples still show the images' colours; the exact look of the standard
  // style is left open.
  EXPECT_FALSE(near(standard.pixelColor(2, 11), kRed) && near(standard.pixelColor(80, 20), kGreen));
}

TEST(ImagePopUpCell, ArrowAndTitleRectangles) {
  const QRectF f(0, 0, 90, 30);
  // With no arrow image the arrow area is a square as high as the frame, at its right end: 90 - 30
  // = 60. With a 16 x 20 image it takes the image's size, from 90 - 16 = 74, at the top.
  EXPECT_EQ(ImagePopUpButtonCell::arrowRect(f, QSizeF(0, 0)), QRectF(60, 0, 30, 30));
  EXPECT_EQ(ImagePopUpButtonCell::arrowRect(f, QSizeF(16, 20)), QRectF(74, 0, 16, 20));
  EXPECT_EQ(ImagePopUpButtonCell::titleRect(f, QSizeF(20, 20), 16), QRectF(30, 0, 54, 30));
  // A default QSizeF is invalid, -1 by -1, and no room is left for it: the title starts at the
  // left edge.
  EXPECT_EQ(ImagePopUpButtonCell::titleRect(f, QSizeF(), 16), QRectF(0, 0, 72, 30));

  ImagePopUpButtonCell cell;
  // x 80 lies in the arrow area under either rule above, yet the default mode answers
  // StandardMenu. The arrow matters only once setShowsMenuWhenArrowClicked is on.
  EXPECT_EQ(cell.pressAt(QPointF(80, 10), f), ImagePopUpButtonCell::Press::StandardMenu);
  cell.setShowsMenuWhenArrowClicked(true);
  EXPECT_EQ(cell.pressAt(QPointF(80, 10), f), ImagePopUpButtonCell::Press::OpenMenuAtArrow);
  EXPECT_EQ(cell.pressAt(QPointF(20, 10), f), ImagePopUpButtonCell::Press::TrackButton);
  // The menu's place is fixed the first time it is needed.
  EXPECT_EQ(cell.resolveMenuShowLocation(QPointF(40, 100)), QPointF(40, 95));
  // The first call stored 100 - 5 = 95, so the different point passed here has no effect.
  EXPECT_EQ(cell.resolveMenuShowLocation(QPointF(0, 0)), QPointF(40, 95));
}

TEST(ImagePopUpCell, FaceHalfTransparentWhenDisabled) {
  ImagePopUpButtonCell cell;
  cell.setArrowAndBgImage(solid(10, 10, kBlue));
  cell.setIconImage(solid(8, 8, kRed));
  QImage face = cell.faceImage(QSizeF(60, 20));
  EXPECT_TRUE(near(face.pixelColor(40, 5), kBlue));
  // The 8 x 8 icon covers x 10 to 17 and y 12 to 19 of the 20-high face. The next sample, at y 5,
  // is above it and shows the background.
  EXPECT_TRUE(near(face.pixelColor(13, 16), kRed));  // icon on the bottom edge at x 10
  EXPECT_TRUE(near(face.pixelColor(13, 5), kBlue));
  cell.setEnabled(false);
  face = cell.faceImage(QSizeF(60, 20));
  // The face is an image with its own alpha channel, so disabling shows up as an alpha of about
  // 255 / 2 instead of a blended colour.
  EXPECT_NEAR(face.pixelColor(40, 5).alpha(), 128, 3);
}

TEST(ImagePopUpButton, ArrowOpensMenuElsewhereRunsFirstItem) {
  QWidget window;
  window.resize(300, 200);
  ImagePopUpButton button(&window);
  button.setGeometry(20, 30, 90, 24);
  button.setArrowAndBgImage(solid(10, 10, kBlue));
  int first = 0, second = 0;
  button.addItem(QStringLiteral("Add files"), [&] { ++first; });
  button.addItem(QStringLiteral("Add folder"), [&] { ++second; });
  button.setShowsMenuWhenArrowClicked(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(button.menu()->isVisible());

  // Only a press is sent, and it must return with the menu open; a menu run in a blocking loop
  // would hold the test here.
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(85, 12));
  EXPECT_TRUE(button.menu()->isVisible());
  // The y value counts upwards from the window's bottom. The button ends at 30 + 24 = 54 from the
  // top, which is 200 - 54 = 146 up, and the menu goes 5 below that, at 141.
  EXPECT_EQ(button.menuShowLocation(), QPointF(20, 200 - 54 - 5));
  // Choosing the second item selects it and runs its action.
  button.menu()->actions().at(1)->trigger();
  // Triggering an action from code does not close the menu, so it is hidden by hand before the
  // next click.
  button.menu()->hide();
  EXPECT_EQ(second, 1);
  EXPECT_EQ(button.indexOfSelectedItem(), 1);
  EXPECT_EQ(button.titleOfSelectedItem(), QStringLiteral("Add folder"));
  // A click on the face still runs the first item only.
  QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_EQ(first, 2);
  // Running the first item from the face does not select it; the earlier choice from the menu
  // stays.
  EXPECT_EQ(button.indexOfSelectedItem(), 1);
  // A key press does nothing in this mode.
  button.setFocus();
  QTest::keyClick(&button, Qt::Key_Space);
  EXPECT_EQ(first, 2);
  EXPECT_FALSE(button.menu()->isVisible());

  // The standard pop-up: a press anywhere opens the menu, nothing runs.
  button.setShowsMenuWhenArrowClicked(false);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(20, 12));
  EXPECT_TRUE(button.menu()->isVisible());
  // The release is sent as well, to show that a full click on the face in this mode runs neither
  // action.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(20, 12));
  button.menu()->hide();
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 1);
}

TEST(ImagePopUpBackground, TitleShorteningAndDelegateArea) {
  const QFont font = ImagePopupButton::titleFont();
  const QString longTitle = QStringLiteral("A very long device name that will not fit");
  // The width only decides whether to shorten. A title that does not fit is cut to its first 15
  // characters plus dots, whatever the width, so the result can still be too wide. A 12-character
  // title that does not fit loses nothing and just gains the dots.
  EXPECT_EQ(ImagePopupButton::shownTitle(longTitle, font, 60),
            QStringLiteral("A very long dev..."));
  EXPECT_EQ(ImagePopupButton::shownTitle(QStringLiteral("Short"), font, 500),
            QStringLiteral("Short"));
  EXPECT_EQ(ImagePopupButton::shownTitle(QStringLiteral("Twelve chars"), font, 5),
            QStringLiteral("Twelve chars..."));
  // The area is the width less the 30-point menu strip, 100 - 30 = 70, and it stops at zero for a
  // 20-wide button, where the difference would be -10.
  EXPECT_EQ(ImagePopupButton::delegateRect(QRectF(0, 0, 100, 24)), QRectF(0, 0, 70, 24));
  EXPECT_EQ(ImagePopupButton::delegateRect(QRectF(0, 0, 20, 24)), QRectF(0, 0, 0, 24));
}

TEST(ImagePopUpBackground, TilesAndLayout) {
  // 50 x 30 with 20 x 20 tiles: rows start at the bottom.
  const QVector<QRect> tiles = PopupBackgroundView::tileRects(QSize(50, 30), QSize(20, 20));
  // Three columns at x 0, 20 and 40 cover the width of 50, and two rows at y 30 - 20 = 10 and -10
  // cover the height. Tiles run left to right, bottom row first, and may reach past the right and
  // top edges.
  ASSERT_EQ(tiles.size(), 6);
  EXPECT_EQ(tiles[0], QRect(0, 10, 20, 20));
  EXPECT_EQ(tiles[2], QRect(40, 10, 20, 20));
  EXPECT_EQ(tiles[3], QRect(0, -10, 20, 20));
  // A tile with a zero side could never cover the area, so the answer is an empty list.
  EXPECT_TRUE(PopupBackgroundView::tileRects(QSize(50, 30), QSize(0, 20)).isEmpty());

  // 200 x 200, image 40 x 30: image bottom at 85 + 25 = 110 up, i.e. top at
  // 200 - 110 - 30 = 60; pop-up 100 x 20 with its bottom at 135 up.
  const auto l = PopupBackgroundView::layoutFor(QSizeF(200, 200), QSizeF(40, 30), QSizeF(100, 20));
  EXPECT_EQ(l.imageRect, QRect(80, 60, 40, 30));
  // Centred across at (200 - 100) / 2 = 50, with its top at 45. It ends at y 65, five points below
  // the image's top edge at 60.
  EXPECT_EQ(l.popupTopLeft, QPointF(50, 200 - 135 - 20));
}

TEST(ImagePopUpBackground, ViewPaintsAndForwardsPopupClicks) {
  PopupBackgroundView view;
  view.resize(120, 100);
  view.setBgImage(solid(10, 10, kGreen));
  QImage shot = view.grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(60, 50), kGreen));
  // The background image is still set; the colour now takes precedence over it.
  view.setBgColor(kRed);
  shot = view.grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(60, 50), kRed));

  view.setInSertImage(solid(20, 10, kBlue));
  ASSERT_NE(view.imageView(), nullptr);
  // x is (120 - 20) / 2 = 50. The bottom is (100 - 10) / 2 + 25 = 70 up, so the top is 100 - 70 -
  // 10 = 20.
  EXPECT_EQ(view.imageView()->geometry(), QRect(50, 20, 20, 10));
  EXPECT_FALSE(view.popupButton()->isVisible());

  int clicks = 0;
  QObject::connect(&view, &PopupBackgroundView::popupButtonClicked, [&] { ++clicks; });
  view.show();
  // At 100 wide the forwarding area is x 0 to 69, so the clicks at 69 and 70 test both sides of
  // its edge.
  view.popupButton()->resize(100, 24);
  view.popupButton()->show();
  QTest::mouseClick(view.popupButton(), Qt::LeftButton, {}, QPoint(10, 12));
  EXPECT_EQ(clicks, 1);
  QTest::mouseClick(view.popupButton(), Qt::LeftButton, {}, QPoint(69, 12));
  EXPECT_EQ(clicks, 2);
  // The menu strip: the last 30 points, from x 70 on.
  for (int x : {70, 71, 90}) {
    QTest::mouseClick(view.popupButton(), Qt::LeftButton, {}, QPoint(x, 12));
    EXPECT_EQ(clicks, 2) << x;
    // Closes the list this click may have opened, so the next click starts with none showing.
    view.popupButton()->hidePopup();
  }
}

namespace {
// A cell of the kind the media rows use: its own title position.
class IndentedPopUpCell : public CustomPopUpButtonCell {
 public:
  QRectF titleRectForBounds(const QRectF& bounds) const override {
    // Only the left edge moves by 30; the right edge stays, so the title also becomes 30 narrower.
    return CustomPopUpButtonCell::titleRectForBounds(bounds).adjusted(30, 0, 0, 0);
  }
  // Replaces the three-part bezel completely, so no images are needed and a green corner proves
  // that the button paints through this override.
  void drawBezelWithFrame(QPainter* painter, const QRectF& frame) const override {
    painter->fillRect(frame, kGreen);
  }
};
}  // namespace

TEST(ImagePopUpCustomButton, SubclassedCellDrawsTheButton) {
  CustomPopUpButton button;
  button.addItem(QStringLiteral("English"));
  button.resize(120, 22);
  button.setCell(std::make_unique<IndentedPopUpCell>());
  // The cell set before must survive this call, which the dynamic_cast below confirms.
  button.setCell(nullptr);  // ignored
  ASSERT_NE(dynamic_cast<IndentedPopUpCell*>(button.cell()), nullptr);
  const QImage shot = button.grab().toImage();
  EXPECT_TRUE(near(shot.pixelColor(5, 5), kGreen));
  // The standard inset of 10 plus the subclass's 30.
  EXPECT_EQ(button.cell()->titleRectForBounds(QRectF(0, 0, 120, 22)).x(), 40);
}

namespace {
// Refuses the last entry, as a cell of the subtitle rows does.
class NotLastPopUpCell : public CustomPopUpButtonCell {
 public:
  bool acceptsSelectionOfItemAtIndex(int index, int count) const override {
    // With three items, index 1 gives 3 <= 3 and is accepted, while index 2 gives 4 and is
    // refused. A lone item is refused too, since 0 + 2 > 1.
    return index + 2 <= count;
  }
};
}  // namespace

TEST(ImagePopUpCustomButton, StandardOperationsAndCellVeto) {
  CustomPopUpButton button;
  QMenu menu;
  menu.addAction(QStringLiteral("None"));
  menu.addSeparator();
  menu.addAction(QStringLiteral("English"));
  menu.addAction(QStringLiteral("Load subtitle..."));
  button.setMenu(&menu);
  // The separator is not counted, so button indices differ from menu positions: "English" is the
  // third entry of the menu but has index 1 here.
  ASSERT_EQ(button.count(), 3);
  EXPECT_EQ(button.indexOfItemWithTitle(QStringLiteral("English")), 1);
  EXPECT_EQ(button.indexOfItemWithTitle(QStringLiteral("French")), -1);
  button.selectItemWithTitle(QStringLiteral("English"));
  EXPECT_EQ(button.indexOfSelectedItem(), 1);
  button.selectItemAtIndex(7);  // out of range: ignored
  EXPECT_EQ(button.indexOfSelectedItem(), 1);

  button.setCell(std::make_unique<NotLastPopUpCell>());
  // Index 2 is in range, so it is the cell's refusal that leaves the selection at 1.
  button.selectItemAtIndex(2);
  EXPECT_EQ(button.indexOfSelectedItem(), 1);
  button.selectItemAtIndex(0);
  EXPECT_EQ(button.indexOfSelectedItem(), 0);
  // Unlike the out-of-range 7, which changed nothing, -1 clears the selection.
  button.selectItemAtIndex(-1);
  EXPECT_EQ(button.indexOfSelectedItem(), -1);
}

TEST(ImagePopUpButton, FocusedButtonShowsAFocusRing) {
  QWidget window;
  // Created before the button because the default tab order follows creation order; Tab from this
  // field must reach the button. The window owns both as their parent.
  auto* other = new QLineEdit(&window);
  auto* button = new ImagePopUpButton(&window);
  button->setGeometry(0, 30, 90, 24);
  button->setArrowAndBgImage(solid(10, 10, kBlue));
  button->addItem(QStringLiteral("Add files"));
  window.resize(120, 60);
  window.show();
  window.activateWindow();
  // hasFocus is true only in the active window, so being exposed would not be enough here.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  other->setFocus();
  ASSERT_FALSE(button->hasFocus());
  const QImage before = button->grab().toImage();
  // A Tab key press is used instead of setFocus so that the focus arrives with a keyboard reason.
  QTest::keyClick(other, Qt::Key_Tab);  // focus moved by the keyboard
  ASSERT_TRUE(button->hasFocus());
  const QImage after = button->grab().toImage();
  // The ring runs along the edges.
  EXPECT_NE(before.pixelColor(0, 12), after.pixelColor(0, 12));
  // The two samples are the middle of the left edge and the middle of the top edge of the 90 x 24
  // button.
  EXPECT_NE(before.pixelColor(45, 0), after.pixelColor(45, 0));
}
