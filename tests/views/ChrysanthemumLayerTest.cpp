#include <gtest/gtest.h>

#include <QPainter>
#include <QPropertyAnimation>
#include <QTest>

#include <cmath>
#include <memory>

#include "ChrysanthemumLayer.h"

namespace {

using Layer = ChrysanthemumLayer;

QImage paint(const QSize& size, double cycle) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Layer::drawInContext(painter, QRectF(QPointF(0, 0), QSizeF(size)), cycle);
  return image;
}

}  // namespace

TEST(ChrysanthemumLayerTest, SmallAndLargeSpinnersUseTheirOwnRadii) {
  struct Case {
    QSizeF size;
    qreal inner, outer;
  } cases[] = {
      {{20, 20}, 0.27 * 20, 0.48 * 20},
      {{31.9, 40}, 0.27 * 31.9, 0.48 * 31.9},  // the smaller side decides
      {{32, 32}, 0.23 * 32, 0.38 * 32},
      {{125, 125}, 0.23 * 125, 0.38 * 125},
  };
  for (const Case& c : cases) {
    const Layer::Geometry g = Layer::spokeGeometry(QRectF(QPointF(0, 0), c.size), 0);
    EXPECT_DOUBLE_EQ(g.innerRadius, c.inner) << c.size.width();
    EXPECT_DOUBLE_EQ(g.outerRadius, c.outer) << c.size.width();
    EXPECT_DOUBLE_EQ(g.lineWidth, 0.08 * std::min(c.size.width(), c.size.height()));
  }
}

TEST(ChrysanthemumLayerTest, TheLeadingSpokeTurnsClockwiseAndTheOthersFade) {
  const QRectF bounds(0, 0, 100, 100);
  // Cycle 0: the leading spoke points up; the next one 30 degrees further
  // counter-clockwise, i.e. behind it as the spinner turns clockwise.
  Layer::Geometry g = Layer::spokeGeometry(bounds, 0);
  EXPECT_EQ(g.step, 0);
  EXPECT_NEAR(g.spokes[0].outer.x(), 50, 1e-9);
  EXPECT_NEAR(g.spokes[0].outer.y(), 50 - 38, 1e-9);
  EXPECT_LT(g.spokes[1].outer.x(), 50);  // up-left
  EXPECT_DOUBLE_EQ(g.spokes[0].opacity, 1.0);
  EXPECT_DOUBLE_EQ(g.spokes[4].opacity, 1.0 - 0.2 * 2);
  EXPECT_NEAR(g.spokes[11].opacity, 1.0 - 0.2 * std::sqrt(11.0), 1e-12);
  // One step later (cycle 1/12) the leader stands 30 degrees clockwise: up-right.
  g = Layer::spokeGeometry(bounds, 1.0 / 12);
  EXPECT_EQ(g.step, 1);
  EXPECT_NEAR(g.spokes[0].outer.x(), 50 + 38 * std::sin(M_PI / 6), 1e-9);
  EXPECT_NEAR(g.spokes[0].outer.y(), 50 - 38 * std::cos(M_PI / 6), 1e-9);
  // Steps round to the nearest twelfth; a whole turn is back at the start.
  EXPECT_EQ(Layer::spokeGeometry(bounds, 0.54).step, 6);
  EXPECT_EQ(Layer::spokeGeometry(bounds, 1.0).step, 12);
  EXPECT_NEAR(Layer::spokeGeometry(bounds, 1.0).spokes[0].outer.y(), 12, 1e-9);
}

TEST(ChrysanthemumLayerTest, PaintsWhiteSpokesAndLeavesTheCentreClear) {
  const QImage image = paint(QSize(100, 100), 0);
  const QColor leader = image.pixelColor(50, 20);  // on the leading spoke (radius 23..38, up)
  EXPECT_EQ(leader.alpha(), 255);
  EXPECT_EQ(leader, QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(50, 50).alpha(), 0);  // the centre
  EXPECT_EQ(image.pixelColor(50, 5).alpha(), 0);   // beyond the outer radius
  // The spoke opposite the leader (i = 6) is fainter.
  const QColor opposite = image.pixelColor(50, 80);
  EXPECT_GT(opposite.alpha(), 0);
  EXPECT_LT(opposite.alpha(), 255);
  EXPECT_NEAR(opposite.alphaF(), 1.0 - 0.2 * std::sqrt(6.0), 0.03);
}

TEST(ChrysanthemumLayerTest, CycleRedrawsAndItsAnimationRunsForever) {
  std::unique_ptr<Layer> layer(Layer::layer());
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(Layer::needsDisplayForKey(QStringLiteral("cycle")));
  EXPECT_FALSE(Layer::needsDisplayForKey(QStringLiteral("opacity")));
  EXPECT_EQ(layer->cycle(), 0);
  layer->setCycle(1.5);
  EXPECT_EQ(layer->cycle(), 1.0);
  layer->setCycle(-2);
  EXPECT_EQ(layer->cycle(), 0.0);
  layer->setProperty("cycle", 0.25);  // animatable through the property system
  EXPECT_EQ(layer->cycle(), 0.25);

  layer->resize(40, 40);
  QPropertyAnimation* animation = layer->addCycleAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(layer->addCycleAnimation(), animation);  // one animation
  EXPECT_EQ(animation->objectName(), QStringLiteral("cycle"));
  EXPECT_EQ(animation->propertyName(), QByteArray("cycle"));
  EXPECT_EQ(animation->duration(), 1000);
  EXPECT_EQ(animation->loopCount(), -1);
  EXPECT_EQ(animation->startValue().toDouble(), 0.0);
  EXPECT_EQ(animation->endValue().toDouble(), 1.0);
  EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
  const double start = layer->cycle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return layer->cycle() != start; }, 3000));
  // It never takes a click from the view it stands on.
  EXPECT_TRUE(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
}
