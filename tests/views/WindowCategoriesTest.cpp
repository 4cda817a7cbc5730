#include "ImageCrop.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

QColor px(const QImage& img, int x, int y) { return QColor::fromRgba(img.pixel(x, y)); }

// 10 x 10 points: top-left quadrant red, bottom-left blue, right half green
// with a half-transparent top-right quadrant.
QImage quadrants(qreal dpr) {
  const int n = int(10 * dpr), h = n / 2;
  QImage img(n, n, QImage::Format_ARGB32_Premultiplied);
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
  EXPECT_TRUE(imageFromRect(img, QRectF(0, 0, 1e9, 1e9)).isNull());
  // Partly outside: the outside comes out transparent.
  const QImage part = imageFromRect(img, QRectF(-5, 0, 10, 5));
  ASSERT_EQ(part.size(), QSize(10, 5));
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
  addViewToTitleBarEX(&window, strip, 0, 22);
  EXPECT_EQ(strip->parentWidget(), &window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(strip->geometry(), QRect(0, 0, 200, 22));
  EXPECT_GE(label->geometry().top(), 22);
  EXPECT_EQ(window.childAt(100, 5), strip);

  window.resize(300, 120);
  QTest::qWait(10);
  EXPECT_EQ(strip->geometry(), QRect(0, 0, 300, 22));

  // Added again with another height: the margin follows, it does not add up.
  addViewToTitleBarEX(&window, strip, 0, 30);
  EXPECT_EQ(window.contentsMargins().top(), 30);
  EXPECT_EQ(strip->height(), 30);
  delete strip;
  EXPECT_EQ(window.contentsMargins().top(), 0);
  addViewToTitleBarEX(nullptr, nullptr, 0, 22);  // nothing happens
}

TEST(WindowCommonTest, StandardButtonsFollowTheFlags) {
  QWidget window;
  window.show();
  closeButtonHidden(&window, true);
  EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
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
}

}  // namespace
