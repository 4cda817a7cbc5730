// Boxes, rounded and image backdrops, the click image, the editing
// container and the bubble border: their geometry in their own coordinates
// and a few painted pixels.

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <optional>

#include "ATBorderView.h"
#include "BackgroundView.h"
#include "ClickImageView.h"
#include "CustomBox.h"
#include "EditBackgroundView.h"
#include "EditBackgroundViewDelegate.h"
#include "GradientBackgroundBox.h"
#include "ImageBackgroundView.h"
#include "RoundBackgroundView.h"
#include "ThreePartImageDrawer.h"
#include "ViewsLogCapture.h"
#include "Workspace.h"

namespace {

QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }
QImage shot(QWidget& w) { return w.grab().toImage(); }
// The view alone on a transparent page: what it leaves unpainted stays clear.
QImage clearShot(QWidget& w) {
  QImage img(w.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  w.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
  return img;
}

QImage solid(const QSize& size, const QColor& color) {
  QImage img(size, QImage::Format_ARGB32_Premultiplied);
  img.fill(color);
  return img;
}

// Bounds 100 x 40, y up from the bottom edge.
TEST(CustomBoxTest, LayoutSquaresStripsEvenForMaskThree) {
  struct Case {
    const char* label;
    quint32 mask;
    qreal radius;
    bool topLine;
    bool rounded;
    qreal wantRadius;
    std::optional<QRectF> patch;
    std::optional<QRectF> line;
  };
  const QRectF line(0.5, 39.5, 100, 1);
  const Case cases[] = {
      {"plain", 0, 0, false, false, 0, {}, {}},
      {"plain with top line", 0, 0, true, false, 0, {}, line},
      {"mask 3 squares the top strip", 3, 0, false, true, 4, QRectF(0, 36, 100, 4), {}},
      {"mask 15 stays fully rounded", 15, 6, true, true, 6, {}, line},
      {"mask 1 squares the bottom", 1, -2, false, true, 4, QRectF(0, 0, 100, 4), {}},
      {"mask 1+4: one corner", 5, 5, false, true, 5, QRectF(95, 0, 5, 5), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const CustomBox::Layout l = CustomBox::boxLayout({100, 40}, c.mask, c.radius, c.topLine);
    EXPECT_EQ(l.area, QRectF(0, 0, 100, 40));
    EXPECT_EQ(l.rounded, c.rounded);
    if (c.rounded) {
      EXPECT_EQ(l.radius, c.wantRadius);
    }
    EXPECT_EQ(l.patch, c.patch);
    EXPECT_EQ(l.topLine, c.line);
  }
}

TEST(CustomBoxTest, MaskThreeSquaresTheTopWhereBackgroundViewRoundsAll) {
  CustomBox box;
  box.resize(60, 30);
  box.setBackgroundColor(QColor(255, 0, 0));
  box.setBoundsToMask(3);
  QImage img = shot(box);
  EXPECT_EQ(box.cornerRadius(), 4.f);           // stored back
  EXPECT_EQ(px(img, 0, 0), QColor(255, 0, 0));  // top corners squared
  EXPECT_EQ(px(img, 59, 0), QColor(255, 0, 0));
  EXPECT_NE(px(img, 0, 29), QColor(255, 0, 0));  // bottom corners rounded
  EXPECT_NE(px(img, 59, 29), QColor(255, 0, 0));

  BackgroundView view;
  view.resize(60, 30);
  view.setBackgroundColor(QColor(255, 0, 0));
  view.setBoundsToMask(3);
  img = shot(view);
  EXPECT_NE(px(img, 0, 0), QColor(255, 0, 0));
  EXPECT_NE(px(img, 0, 29), QColor(255, 0, 0));

  // The top line along the top edge; the default grey without a colour.
  CustomBox plain;
  plain.resize(60, 30);
  plain.setTopLineColor(QColor(0, 0, 255));
  img = shot(plain);
  EXPECT_EQ(px(img, 30, 0), QColor(0, 0, 255));
  EXPECT_EQ(px(img, 30, 1), QColor(221, 221, 221));
  EXPECT_EQ(px(img, 30, 29), QColor(221, 221, 221));
}

TEST(CustomBoxTest, GradientBoxOnlyFills) {
  GradientBackgroundBox box;
  box.resize(40, 20);
  box.setBoundsToMask(15);
  box.setTopLineColor(QColor(0, 0, 255));
  QImage img = shot(box);
  EXPECT_EQ(px(img, 0, 0), QColor(70, 66, 67));
  EXPECT_EQ(px(img, 20, 0), QColor(70, 66, 67));
  box.setBackgroundColor(QColor(1, 2, 3));
  img = shot(box);
  EXPECT_EQ(px(img, 39, 19), QColor(1, 2, 3));
}

TEST(RoundBackgroundViewTest, DefaultsAndInnerOutline) {
  RoundBackgroundView v;
  EXPECT_EQ(v.bordValue(), 1.f);
  EXPECT_EQ(v.cornerRadius(), 4.f);
  EXPECT_EQ(v.bordColor(), QColor(9, 141, 255));
  EXPECT_EQ(v.bgColor(), QColor(9, 141, 255));
  v.resize(40, 30);
  v.setBgColor(QColor(255, 0, 0));
  v.setBordColor(QColor(0, 255, 0));
  v.setCornerRadius(8);
  const QImage img = clearShot(v);
  EXPECT_EQ(px(img, 20, 15), QColor(255, 0, 0));
  EXPECT_GT(px(img, 0, 15).green(), 100);  // the inner half of the outline
  EXPECT_LT(px(img, 0, 15).red(), 160);
  EXPECT_EQ(px(img, 0, 0).alpha(), 0);  // outside the rounded corner
}

TEST(ImageBackgroundViewTest, GeometryOfTheImageAndTheStrip) {
  EXPECT_EQ(ImageBackgroundView::imageRect({50, 20}, {10, 8}, true), QRectF(0, 0, 50, 20));
  EXPECT_EQ(ImageBackgroundView::imageRect({50, 20}, {10, 8}, false), QRectF(20, 6, 10, 8));
  // Larger than the view: centred, overflowing on both sides.
  EXPECT_EQ(ImageBackgroundView::imageRect({20, 20}, {40, 30}, false), QRectF(-10, -5, 40, 30));

  // The strip is the shared horizontal three-part drawing over the bounds.
  auto parts = ThreePartImageDrawer::pieceRects({0, 0, 100, 20}, {10, 20}, {6, 20}, false);
  EXPECT_EQ(parts[0], QRectF(0, 0, 10, 20));
  EXPECT_EQ(parts[1], QRectF(10, 0, 84, 20));
  EXPECT_EQ(parts[2], QRectF(94, 0, 6, 20));
  parts = ThreePartImageDrawer::pieceRects({0, 0, 8, 20}, {10, 20}, {6, 20},
                                           false);  // caps narrowed alike
  EXPECT_DOUBLE_EQ(parts[0].width() + parts[2].width(), 8);
  EXPECT_DOUBLE_EQ(parts[1].width(), 0);
}

TEST(ImageBackgroundViewTest, ThreePartStripAndMissingPiece) {
  ImageBackgroundView v;
  v.resize(60, 20);
  EXPECT_TRUE(v.isSourceOverMode());
  EXPECT_FALSE(v.isThreePartMode());
  v.setBackgroundColor(QColor(0, 0, 0));
  v.setBackgroundImage(solid({10, 10}, QColor(255, 255, 255)));
  v.setLeftPartImg(solid({5, 20}, QColor(255, 0, 0)));
  v.setMiddlePartImg(solid({1, 20}, QColor(0, 255, 0)));
  v.setRightPartImg(solid({7, 20}, QColor(0, 0, 255)));
  v.setIsThreePartMode(true);
  QImage img = shot(v);
  EXPECT_EQ(px(img, 2, 10), QColor(255, 0, 0));
  EXPECT_EQ(px(img, 30, 10), QColor(0, 255, 0));
  EXPECT_EQ(px(img, 56, 10), QColor(0, 0, 255));

  // One piece missing: only the colour, never the background image.
  v.setMiddlePartImg(QImage());
  img = shot(v);
  for (int x : {2, 30, 56}) EXPECT_EQ(px(img, x, 10), QColor(0, 0, 0)) << x;

  // Out of three-part mode the image is stretched over the view.
  v.setIsThreePartMode(false);
  img = shot(v);
  EXPECT_EQ(px(img, 0, 0), QColor(255, 255, 255));
  EXPECT_EQ(px(img, 59, 19), QColor(255, 255, 255));
}

TEST(ImageBackgroundViewTest, NaturalSizeCentredOverflowing) {
  QImage halves(40, 40, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&halves);
    p.fillRect(0, 0, 20, 40, QColor(255, 0, 0));
    p.fillRect(20, 0, 20, 40, QColor(0, 0, 255));
  }
  ImageBackgroundView v;
  v.resize(20, 20);
  v.setBackgroundImage(halves);
  v.setIsSourceOverMode(false);
  const QImage img = shot(v);
  // The middle 20 x 20 of the picture: red left half, blue right half.
  EXPECT_EQ(px(img, 5, 10), QColor(255, 0, 0));
  EXPECT_EQ(px(img, 15, 10), QColor(0, 0, 255));
}

class ClickImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opener_ = std::make_shared<platform::Workspace::RecordingOpener>();
    platform::Workspace::setOpener(opener_);
  }
  void TearDown() override { platform::Workspace::setOpener(nullptr); }
  QString log() const { return log_.text(); }
  std::shared_ptr<platform::Workspace::RecordingOpener> opener_;
  ViewsLogCapture log_;
};

TEST_F(ClickImageViewTest, OpensOnlyWebAddressesThroughTheDesktop) {
  ClickImageView v;
  v.resize(80, 40);
  EXPECT_EQ(v.cursor().shape(), Qt::PointingHandCursor);

  // No address: only the mouse-up line, nothing opened.
  QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_TRUE(opener_->openedUrls().isEmpty());
  EXPECT_TRUE(log().contains(QStringLiteral("mouseUp:")));
  EXPECT_FALSE(log().contains(QStringLiteral("open url")));

  // Addresses that are not on the web, or that try to break out of a
  // command line, are refused.
  for (const char* url :
       {"file:///etc/passwd", "\"; touch /tmp/x; \"", "javascript:alert(1)", "example.org"}) {
    v.setUrl(QString::fromLatin1(url));
    QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(opener_->openedUrls().isEmpty()) << url;
  }

  v.setUrl(QStringLiteral("https://example.org/offer?a=1&b=\"2\""));
  QTest::mouseClick(&v, Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_EQ(opener_->openedUrls().size(), 1);
  EXPECT_EQ(opener_->openedUrls().first().host(), QStringLiteral("example.org"));
  EXPECT_TRUE(log().contains(QStringLiteral("mouseUp:https://example.org/offer")));
  // Only the left button opens.
  QTest::mouseClick(&v, Qt::RightButton, {}, QPoint(10, 10));
  EXPECT_EQ(opener_->openedUrls().size(), 1);
}

TEST(ClickImageViewPaintTest, ImageScaledDownToFit) {
  ClickImageView v;
  v.resize(40, 20);
  v.setImage(solid({80, 20}, QColor(255, 0, 0)));  // fits as 40 x 10, centred
  const QImage img = clearShot(v);
  EXPECT_EQ(px(img, 20, 10), QColor(255, 0, 0));
  EXPECT_EQ(px(img, 20, 2).alpha(), 0);
  EXPECT_EQ(px(img, 20, 17).alpha(), 0);
}

struct RecordingEditDelegate : EditBackgroundViewDelegate {
  QList<QPair<EditBackgroundView*, QEvent::Type>> calls;
  void viewMouseEntered(EditBackgroundView* view, QEvent* event) override {
    calls.append({view, event->type()});
  }
  void viewMouseExited(EditBackgroundView* view, QEvent* event) override {
    calls.append({view, event->type()});
  }
};

TEST(EditBackgroundViewTest, TellsTheDelegateOnEnterAndExit) {
  EditBackgroundView v;
  v.resize(30, 30);
  EXPECT_EQ(px(shot(v), 15, 15), QColor(66, 66, 66));
  v.setBackgroundColor(QColor(10, 20, 30));
  EXPECT_EQ(px(shot(v), 15, 15), QColor(10, 20, 30));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&v, &enter);  // no delegate: nothing happens
  RecordingEditDelegate delegate;
  v.setDelegate(&delegate);
  QApplication::sendEvent(&v, &enter);
  QApplication::sendEvent(&v, &leave);
  ASSERT_EQ(delegate.calls.size(), 2);
  EXPECT_EQ(delegate.calls[0], qMakePair(&v, QEvent::Enter));
  EXPECT_EQ(delegate.calls[1], qMakePair(&v, QEvent::Leave));

  // A delegate with neither operation is simply not told.
  EditBackgroundViewDelegate silent;
  v.setDelegate(&silent);
  QApplication::sendEvent(&v, &enter);
  EXPECT_EQ(delegate.calls.size(), 2);
  v.setDelegate(nullptr);
}

TEST(ATBorderViewTest, BubbleWithPointerUnderItsCentre) {
  const QPainterPath path = ATBorderView::bubblePath({100, 50});
  EXPECT_TRUE(path.contains(QPointF(50, 30)));  // body
  EXPECT_TRUE(path.contains(QPointF(50, 2)));   // near the tip (px 40, tip at 50)
  EXPECT_FALSE(path.contains(QPointF(42, 2)));  // beside the tip
  EXPECT_FALSE(path.contains(QPointF(5, 5)));   // below the body, away from the pointer
  EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 50));

  QWidget parent;
  struct WheelCounter : QObject {
    int wheels = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Wheel) ++wheels;
      return false;
    }
  } counter;
  parent.installEventFilter(&counter);
  ATBorderView v(&parent);
  v.resize(100, 50);
  const QImage img = clearShot(v);
  EXPECT_EQ(px(img, 50, 20), QColor(9, 141, 255));  // body
  EXPECT_EQ(px(img, 50, 47), QColor(9, 141, 255));  // pointer, near its tip
  EXPECT_EQ(px(img, 5, 47).alpha(), 0);

  QWheelEvent wheel(QPointF(50, 20), QPointF(50, 20), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&v, &wheel);
  EXPECT_TRUE(wheel.isAccepted());
  EXPECT_EQ(counter.wheels, 0);  // the parent never sees it
}

}  // namespace
