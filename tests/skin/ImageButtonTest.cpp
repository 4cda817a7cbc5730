/*
 * Checks five image-drawn controls through their static geometry functions, sampled pixels and
 * simulated mouse input. The helpers make solid-colour images, render a widget onto a white canvas
 * and compare colours within a tolerance, so a sampled pixel tells which image was drawn there.
 * Tests that send mouse events to a widget first show it and wait for exposure, while those that
 * only look at drawing render it unshown. Actions count into a local variable, which shows both
 * that an action ran and that it did not run twice.
 */
#include "BackgroundButton.h"
#include "CropImageButton.h"
#include "MGHandCurButton.h"
#include "OVToolButton.h"
#include "PXImageCell.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

namespace {

// Compares red, green and blue only. The tolerance absorbs rounding from scaling and from blending
// at half opacity.
bool near(const QColor& a, const QColor& b, int tol = 3) {
  return std::abs(a.red() - b.red()) <= tol && std::abs(a.green() - b.green()) <= tol &&
         std::abs(a.blue() - b.blue()) <= tol;
}

QImage solid(const QColor& c, int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// DrawChildren is passed without DrawWindowBackground, so the widget's own background is not
// filled in and whatever it leaves unpainted stays white. The fill is needed because a new QImage
// holds uninitialised pixels.
QImage renderOnWhite(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32);
  img.fill(Qt::white);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

// --- MGHandCurButton --------------------------------------------------------

TEST(HandCurButton, ClickableRectangle) {
  // 200 wide, content 60: clicks count from x 132 on.
  EXPECT_EQ(MGHandCurButton::clickableRect(QSize(200, 30), 60), QRect(132, 0, 68, 30));
  // The rectangle is the content width plus 8, held against the right edge. With a button narrower
  // than that, 50 - 68 = -18: the left edge goes negative, the width stays 68 and the whole button
  // is clickable.
  EXPECT_EQ(MGHandCurButton::clickableRect(QSize(50, 20), 60), QRect(-18, 0, 68, 20));
}

TEST(HandCurButton, ClicksLeftOfTheContentAreIgnored) {
  MGHandCurButton b;
  b.setText(QStringLiteral("More"));
  b.resize(300, 30);
  int fired = 0;
  b.setAction([&fired](QObject*) { ++fired; });
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  // The content width depends on the font in use, so the boundary is computed here instead of
  // being written as a number.
  const QRect hit = MGHandCurButton::clickableRect(b.size(), b.intrinsicContentWidth());
  // Guards the click two pixels left of the boundary: it must still land inside the widget, or the
  // zero count would prove nothing.
  ASSERT_GT(hit.left(), 10);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(hit.left() - 2, 15));
  EXPECT_EQ(fired, 0);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(hit.left() + 1, 15));
  EXPECT_EQ(fired, 1);
}

// --- PXImageCell --------------------------------------------------------

TEST(PXImageCell, DrawsCentredAtItsSizeOnlyWithASize) {
  PXImageCell cell;
  cell.setImage(solid(QColor(0, 0, 255), 4, 4));
  QImage canvas(40, 40, QImage::Format_ARGB32);
  canvas.fill(Qt::white);
  {
    // The painter lives in its own block so that it has finished with the canvas before pixels are
    // read.
    QPainter p(&canvas);
    cell.drawWithFrame(&p, QRectF(0, 0, 40, 40));  // no image size: nothing
  }
  EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::white));
  cell.setImageSize(QSizeF(10, 20));
  // Centred in 40 x 40: (40 - 10) / 2 = 15 and (40 - 20) / 2 = 10. The 4 x 4 source is scaled to
  // the set size, and the samples below at x 14 and y 9 lie one pixel outside its left and top
  // edges.
  EXPECT_EQ(cell.drawRect(QRectF(0, 0, 40, 40)), QRectF(15, 10, 10, 20));
  {
    QPainter p(&canvas);
    cell.drawWithFrame(&p, QRectF(0, 0, 40, 40));
  }
  EXPECT_EQ(canvas.pixelColor(20, 20), QColor(0, 0, 255));
  EXPECT_EQ(canvas.pixelColor(14, 20), QColor(Qt::white));
  EXPECT_EQ(canvas.pixelColor(20, 9), QColor(Qt::white));
  // Without an image nothing either.
  PXImageCell empty;
  empty.setImageSize(QSizeF(10, 10));
  QImage blank(20, 20, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  QPainter p(&blank);
  empty.drawWithFrame(&p, QRectF(0, 0, 20, 20));
  p.end();
  EXPECT_EQ(blank.pixelColor(10, 10), QColor(Qt::white));
}

TEST(PXImageCell, ClickCountsOnceThePointerWasInside) {
  QObject target;
  PXImageCell cell;
  int fired = 0;
  QObject* sender = nullptr;
  cell.setTarget(&target);
  cell.setClickAction([&](QObject* s) {
    ++fired;
    sender = s;
  });
  const QRectF frame(10, 10, 30, 30);

  // Pressed outside, dragged in, released outside: the click counts.
  EXPECT_TRUE(cell.trackMousePress(QPointF(0, 0), frame));
  // A press outside the frame is still tracked, as the true result shows, but does not count as
  // down yet.
  EXPECT_FALSE(cell.mouseDown());
  cell.trackMouseDrag(QPointF(20, 20), frame);
  EXPECT_TRUE(cell.mouseDown());
  // Leaving the frame does not clear the down state; having been inside once is enough for the
  // release to fire.
  cell.trackMouseDrag(QPointF(100, 100), frame);
  EXPECT_TRUE(cell.trackMouseRelease(frame));
  EXPECT_EQ(fired, 1);
  // The action receives the cell as sender, not the target.
  EXPECT_EQ(sender, &cell);
  EXPECT_FALSE(cell.mouseDown());

  // Never inside: no click.
  cell.trackMousePress(QPointF(0, 0), frame);
  // The frame covers x 10 to 40 and y 10 to 40, so this point misses it on both axes.
  cell.trackMouseDrag(QPointF(50, 5), frame);
  cell.trackMouseRelease(frame);
  EXPECT_EQ(fired, 1);

  // No target: nothing is sent, the press still ends.
  cell.setTarget(nullptr);
  // This press is inside the frame and would fire with a target set, so the unchanged count is due
  // to the missing target alone.
  cell.trackMousePress(QPointF(20, 20), frame);
  cell.trackMouseRelease(frame);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(cell.mouseDown());
}

// --- BackgroundButton --------------------------------------------------------

TEST(BackgroundButton, DrawsImageAndCentredImage) {
  BackgroundButton b;
  b.resize(40, 20);
  b.setImage(solid(QColor(255, 0, 0), 10, 10));
  b.setAlternateImage(solid(QColor(0, 0, 255), 10, 10));
  b.setBackgroundImg(solid(QColor(0, 255, 0), 6, 4));
  // (40 - 6) / 2 = 17 and (20 - 4) / 2 = 8. The sample at x 16 further down is therefore the last
  // column left of the centred image.
  EXPECT_EQ(BackgroundButton::centredRect(QSizeF(40, 20), QSizeF(6, 4)), QRectF(17, 8, 6, 4));
  int fired = 0;
  b.setAction([&fired](QObject*) { ++fired; });
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  QImage img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(2, 2), QColor(255, 0, 0)));     // stretched over the bounds
  EXPECT_TRUE(near(img.pixelColor(38, 18), QColor(255, 0, 0)));
  EXPECT_TRUE(near(img.pixelColor(20, 10), QColor(0, 255, 0)));   // centred at its own size
  EXPECT_TRUE(near(img.pixelColor(16, 10), QColor(255, 0, 0)));

  // A press sends the action at once and shows the alternate image until release.
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(2, 2), QColor(0, 0, 255)));
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
  // Still one: the release restores the normal image but must not send the action a second time.
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(2, 2), QColor(255, 0, 0)));

  // Disabled: both at half opacity, clicks ignored.
  b.setEnabled(false);
  // Red at half opacity over white gives (255, 128, 128). Green at half over that gives 255 / 2 =
  // 128, (128 + 255) / 2 = 191 and 128 / 2 = 64.
  img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(2, 2), QColor(255, 128, 128), 2));
  // green at half over (red at half over white)
  EXPECT_TRUE(near(img.pixelColor(20, 10), QColor(128, 191, 64), 3)) << img.pixelColor(20, 10).name().toStdString();
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(fired, 1);
}

// --- OVToolButton --------------------------------------------------------

TEST(OVToolButton, IconOfTheStateAtThePoint) {
  OVToolButton b;
  b.resize(60, 40);
  b.setUpIcon(solid(QColor(255, 0, 0), 8, 8));
  b.setDownIcon(solid(QColor(0, 0, 255), 8, 8));
  // The point is the icon's top-left corner: an 8 x 8 icon covers x 30 to 37 and y 10 to 17, so
  // (34, 14) is inside it and (28, 14) is to its left.
  b.setIconPoint(QPointF(30, 10));
  b.setTextRect(QRectF(1, 2, 3, 4));
  b.setAttributesUp({{QStringLiteral("color"), QStringLiteral("white")}});
  EXPECT_EQ(b.getIconPoint(), QPointF(30, 10));
  EXPECT_EQ(b.getTextRect(), QRectF(1, 2, 3, 4));
  EXPECT_EQ(b.attributesUp().value(QStringLiteral("color")).toString(), QStringLiteral("white"));
  QImage img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(34, 14), QColor(255, 0, 0)));
  b.setButtonStatus(true);
  img = renderOnWhite(b);
  EXPECT_TRUE(near(img.pixelColor(34, 14), QColor(0, 0, 255)));
  EXPECT_FALSE(near(img.pixelColor(28, 14), QColor(0, 0, 255)));
}

// --- CropImageButton --------------------------------------------------------

TEST(CropImageButton, CutRectanglesAndLayout) {
  // The end pieces are 8 wide and the middle runs from 10 to 30, so the strips from 8 to 10 and
  // from 30 to 32 belong to no piece.
  const QVector<QRectF> cuts = CropImageButton::threePartCutRects(QSizeF(40, 12));
  EXPECT_EQ(cuts[0], QRectF(0, 0, 8, 12));
  EXPECT_EQ(cuts[1], QRectF(10, 0, 20, 12));
  EXPECT_EQ(cuts[2], QRectF(32, 0, 8, 12));

  // Right-aligned: one centred row, 10 points apart.
  auto row = CropImageButton::contentLayout(QSizeF(100, 40), QSizeF(20, 20), QSizeF(30, 14), 5, true);
  // Icon, gap and title take 20 + 10 + 30 = 60 of 100, so the row starts at 20 and the title at 20
  // + 20 + 10 = 50. Each is centred vertically by itself: (40 - 20) / 2 = 10 and (40 - 14) / 2 =
  // 13.
  EXPECT_EQ(row.icon, QRectF(20, 10, 20, 20));
  EXPECT_EQ(row.title, QRectF(50, 13, 30, 14));
  // Otherwise: icon at the origin, one point wider; the title a label below.
  auto label = CropImageButton::contentLayout(QSizeF(100, 40), QSizeF(40, 30), QSizeF(30, 14), 4, false);
  EXPECT_EQ(label.icon, QRectF(0, 0, 41, 30));
  // The two rectangles overlap in this mode: the label begins at x 9.5 while the icon reaches to
  // 41.
  EXPECT_EQ(label.title, QRectF(9.5, 5, 40, 9));
}

TEST(CropImageButton, DrawsBackgroundPiecesIconAndTitle) {
  CropImageButton b;
  b.resize(80, 30);
  // Background: left 8 red, then green, right 8 blue.
  QImage bg(40, 10, QImage::Format_ARGB32);
  bg.fill(QColor(0, 255, 0));
  {
    QPainter p(&bg);
    p.fillRect(0, 0, 8, 10, QColor(255, 0, 0));
    p.fillRect(32, 0, 8, 10, QColor(0, 0, 255));
  }
  b.setBackgroundImg(bg);
  b.setIsThreePartMode(true);
  b.setImage(solid(QColor(255, 255, 0), 10, 10));
  b.setTitleAlignment(Qt::AlignRight);
  b.setText(QStringLiteral("Crop"));
  QImage img = renderOnWhite(b);
  EXPECT_EQ(b.leftPartImg().size(), QSize(8, 10));
  EXPECT_EQ(b.middlePartImg().size(), QSize(20, 10));
  EXPECT_TRUE(near(img.pixelColor(3, 2), QColor(255, 0, 0)));
  // The right piece keeps its 8 pixels and covers x 72 to 79. Blue at y 27 also shows that the
  // 10-high piece is stretched to the button's height of 30.
  EXPECT_TRUE(near(img.pixelColor(76, 27), QColor(0, 0, 255)));
  EXPECT_TRUE(near(img.pixelColor(12, 2), QColor(0, 255, 0)));
  EXPECT_EQ(b.editCropBgImage().size(), QSize(10, 10));  // the button's image became the icon
  EXPECT_FALSE(b.hasAttributedTitle());
  // Without its set-up there is no title: the icon is centred alone.
  const auto lay = CropImageButton::contentLayout(QSizeF(80, 30), QSizeF(10, 10), QSizeF(0, 0), 0, true);
  EXPECT_TRUE(near(img.pixelColor(lay.icon.center().toPoint()), QColor(255, 255, 0)));

  // After the set-up the white title is drawn beside the icon.
  b.awakeFromNib();
  EXPECT_TRUE(b.hasAttributedTitle());
  img = renderOnWhite(b);
  // Glyph positions depend on the font, so the right half is searched for any nearly white pixel.
  // Red, green, blue and yellow cover the white canvas there, which leaves the title as the only
  // source of white.
  bool white = false;
  for (int y = 0; y < 30 && !white; ++y)
    for (int x = 40; x < 80 && !white; ++x) white = near(img.pixelColor(x, y), QColor(255, 255, 255), 20);
  EXPECT_TRUE(white);

  // switchBackgroundImage picks the alternate background.
  b.setAlternateBackgroundImg(solid(QColor(0, 0, 0), 40, 10));
  b.switchBackgroundImage(true);
  b.setIsThreePartMode(false);
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(3, 2), QColor(0, 0, 0)));
  b.switchBackgroundImage(false);
  // With three-part mode off the whole 40-wide image is stretched to 80, so x 40 falls on source
  // column 20, in the green part.
  EXPECT_TRUE(near(renderOnWhite(b).pixelColor(40, 2), QColor(0, 255, 0)));
}

TEST(CropImageButton, PressSwapsIconAndSendsAction) {
  CropImageButton b;
  b.resize(40, 40);
  const QImage up = solid(QColor(255, 0, 0), 8, 8);
  const QImage down = solid(QColor(0, 0, 255), 8, 8);
  b.setImage(up);
  b.setAlternateImage(down);
  int fired = 0;
  b.setAction([&fired](QObject*) { ++fired; });
  b.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(fired, 1);
  // QImage equality compares the pixels, so this tells the two icons apart although they have the
  // same size.
  EXPECT_EQ(b.editCropBgImage(), down);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(b.editCropBgImage(), up);
  EXPECT_EQ(fired, 1);
}

}  // namespace
