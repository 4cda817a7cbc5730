// Customizable scroller: cap lengths, slot and knob pieces, the 8-point
// knob threshold, the slot colour, the lit knob under the pointer and the
// style's knob on request.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollArea>

#include "CustomizeScroller.h"
#include "PullDownTestAtlas.h"
#include "UIManager.h"

namespace {

QImage solid(const QSize& size, const QColor& color) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

using Piece = CustomizeScroller::Piece;

void expectPieces(const QVector<Piece>& got, const QVector<Piece>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (int i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].source, want[i].source) << "piece " << i;
    EXPECT_EQ(got[i].target, want[i].target) << "piece " << i;
  }
}

const QColor kSlot(245, 245, 245), kKnob(200, 0, 0), kKnobLit(0, 0, 200);

}  // namespace

TEST(ScrollerCustomize, CapLengths) {
  const std::pair<qreal, qreal> cases[] = {{15, 7}, {16, 7}, {1, 0}, {2, 0}, {3, 1}, {0, 0}};
  for (const auto& [length, cap] : cases)
    EXPECT_EQ(CustomizeScroller::capLength(length), cap) << length;
}

TEST(ScrollerCustomize, SlotPieces) {
  // Vertical: 15-point track gives caps of 7 and a 1-point middle.
  expectPieces(CustomizeScroller::slotPieces({11, 15}, {11, 170}, false, 40),
               {{{0, 0, 11, 7}, {0, 0, 11, 7}},
                {{0, 8, 11, 7}, {0, 163, 11, 7}},
                {{0, 7, 11, 1}, {0, 7, 11, 156}}});
  expectPieces(CustomizeScroller::slotPieces({16, 11}, {170, 13}, true, 40),
               {{{0, 0, 7, 11}, {0, 0, 7, 13}},
                {{9, 0, 7, 11}, {163, 0, 7, 13}},
                {{7, 0, 2, 11}, {7, 0, 156, 13}}});
  // A horizontal bar with no knob stretches the middle over the whole slot.
  expectPieces(CustomizeScroller::slotPieces({16, 11}, {170, 13}, true, 0),
               {{{7, 0, 2, 13}, {0, 0, 170, 13}}});
  EXPECT_TRUE(CustomizeScroller::slotPieces({16, 11}, {0, 13}, true, 10).isEmpty());
  EXPECT_TRUE(CustomizeScroller::slotPieces({16, 11}, {170, 0}, true, 10).isEmpty());
  EXPECT_TRUE(CustomizeScroller::slotPieces({}, {170, 13}, true, 10).isEmpty());
}

TEST(ScrollerCustomize, KnobPiecesAndThreshold) {
  EXPECT_TRUE(CustomizeScroller::knobPieces({9, 15}, {0, 10, 7.9, 40}, false).isEmpty());
  EXPECT_TRUE(CustomizeScroller::knobPieces({9, 15}, {0, 10, 15, 7.9}, false).isEmpty());
  EXPECT_TRUE(CustomizeScroller::knobPieces({15, 9}, {10, 0, 7.9, 15}, true).isEmpty());
  EXPECT_EQ(CustomizeScroller::knobPieces({9, 15}, {0, 10, 8, 8}, false).size(), 3);
  // Vertical: centred across the bar at the image's width.
  expectPieces(CustomizeScroller::knobPieces({9, 15}, {0, 10, 15, 40}, false),
               {{{0, 0, 9, 7}, {3, 10, 9, 7}},
                {{0, 8, 9, 7}, {3, 43, 9, 7}},
                {{0, 7, 9, 1}, {3, 17, 9, 26}}});
  // Horizontal: 16-point image, caps of 7 and a 2-point middle.
  expectPieces(CustomizeScroller::knobPieces({16, 8}, {20, 0, 50, 15}, true),
               {{{0, 0, 7, 8}, {20, 3.5, 7, 8}},
                {{9, 0, 7, 8}, {63, 3.5, 7, 8}},
                {{7, 0, 2, 8}, {27, 3.5, 36, 8}}});
}

TEST(ScrollerCustomize, SlotColourKnobAndHover) {
  CustomizeScroller s;
  s.resize(15, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  s.setBkImage(solid({11, 15}, Qt::transparent));
  s.setKnobImage(solid({9, 15}, kKnob));
  s.setKnobHightlightImage(solid({9, 15}, kKnobLit));
  s.setDrawSlot(true);
  s.setSlotColor(kSlot);
  s.show();
  const QRectF k = s.partRect(QStyle::SC_ScrollBarSlider);
  const QRectF slot = s.partRect(QStyle::SC_ScrollBarGroove);
  ASSERT_GT(k.height(), 20);
  QImage img = s.grab().toImage();
  EXPECT_TRUE(pulltest::near(img.pixelColor(k.center().toPoint()), kKnob));
  const QRectF inc = s.partRect(QStyle::SC_ScrollBarAddLine);
  ASSERT_GT(inc.top() - k.bottom(), 10);
  ASSERT_TRUE(slot.contains(QPointF(7, (k.bottom() + inc.top()) / 2)));
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPoint(7, int((k.bottom() + inc.top()) / 2))), kSlot));
  // Outside the 9-point knob image, across the bar, the slot shows.
  EXPECT_TRUE(pulltest::near(img.pixelColor(QPoint(1, int(k.center().y()))), kSlot));

  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), s.mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(&s, &enter);
  EXPECT_TRUE(s.isHighlighted());
  img = s.grab().toImage();
  EXPECT_TRUE(pulltest::near(img.pixelColor(k.center().toPoint()), kKnobLit));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&s, &leave);
  EXPECT_FALSE(s.isHighlighted());

  // The style's knob replaces the image knob.
  s.setDrawSystemKnob(true);
  img = s.grab().toImage();
  bool styleKnob = false, imageKnob = false;
  for (int y = int(k.top()); y <= int(k.bottom()); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      if (!pulltest::near(c, kSlot)) styleKnob = true;
      if (pulltest::near(c, kKnob) || pulltest::near(c, kKnobLit)) imageKnob = true;
    }
  }
  EXPECT_TRUE(styleKnob);
  EXPECT_FALSE(imageKnob);
}

TEST(ScrollerCustomize, TinyKnobIsNotPainted) {
  CustomizeScroller s;
  s.resize(6, 200);  // knob thinner than 8 points
  s.setRange(0, 100);
  s.setPageStep(50);
  s.setBkImage(solid({11, 15}, Qt::transparent));
  s.setKnobImage(solid({9, 15}, kKnob));
  s.setDrawSlot(true);
  s.setSlotColor(kSlot);
  s.show();
  const QRectF k = s.partRect(QStyle::SC_ScrollBarSlider);
  ASSERT_LT(k.width(), 8);
  const QImage img = s.grab().toImage();
  EXPECT_TRUE(pulltest::near(img.pixelColor(k.center().toPoint()), kSlot));
}

TEST(ScrollerCustomize, SlicesOfTheWindowAtlas) {
  CustomizeScroller vertical;
  ASSERT_FALSE(vertical.knobImage().isNull());
  EXPECT_EQ(vertical.knobImage(), UIManager::sliceNamedInWindow(QStringLiteral("scroller_knob_")));
  EXPECT_EQ(vertical.knobHightlightImage(),
            UIManager::sliceNamedInWindow(QStringLiteral("scroller_knob_hightlight_")));
  EXPECT_EQ(vertical.bkImage(), UIManager::sliceNamedInWindow(QStringLiteral("v_background_")));
  EXPECT_FALSE(vertical.bkImage().isNull());

  // Made before it is placed, then put in as the horizontal bar: the track
  // is the horizontal slice, not the vertical one it was made with.
  QScrollArea area;
  auto* horizontal = new CustomizeScroller(QRect(0, 0, 100, 15));
  area.setHorizontalScrollBar(horizontal);
  EXPECT_EQ(horizontal->bkImage(), UIManager::sliceNamedInWindow(QStringLiteral("h_background_")));
  EXPECT_FALSE(horizontal->bkImage().isNull());
}

TEST(ScrollerCustomize, NothingToScrollStretchesTheTrackMiddleAndShowsNoKnob) {
  // A 16 x 11 track: red caps of 7, a 2-point blue middle.
  QImage track = solid({16, 11}, Qt::red);
  for (int y = 0; y < 11; ++y) {
    track.setPixelColor(7, y, Qt::blue);
    track.setPixelColor(8, y, Qt::blue);
  }
  CustomizeScroller s;
  s.setOrientation(Qt::Horizontal);
  s.resize(200, 15);
  s.setRange(0, 0);
  s.setBkImage(track);
  s.setKnobImage(solid({15, 9}, kKnob));
  s.show();
  EXPECT_TRUE(s.partRect(QStyle::SC_ScrollBarSlider).isEmpty());
  const QRectF slot = s.partRect(QStyle::SC_ScrollBarGroove);
  const QImage img = s.grab().toImage();
  // Across the whole slot, which starts after the style's left arrow, only
  // the middle shows (the arrows may draw their outline over the slot's two
  // outermost pixels, as Qt 6.8's Fusion does).
  ASSERT_GT(slot.x(), 4);
  for (int x : {int(slot.x()) + 2, 80, int(slot.right()) - 2})
    EXPECT_TRUE(pulltest::near(img.pixelColor(x, 7), Qt::blue)) << x;
  for (int x = 0; x < img.width(); ++x)
    EXPECT_FALSE(pulltest::near(img.pixelColor(x, 7), kKnob)) << x;
}

TEST(ScrollerCustomize, TrackFollowsOrientationOfItsPlace) {
  const QImage owner = solid({5, 5}, Qt::red);
  QScrollArea area;
  auto* made = new CustomizeScroller(QRect(0, 0, 15, 100));  // before it has a scroll area
  EXPECT_FALSE(made->isHorizontal());
  area.setHorizontalScrollBar(made);
  EXPECT_TRUE(made->isHorizontal());
  made->setBkImage(owner);
  EXPECT_EQ(made->bkImage(), owner);
}

namespace {

// A style that paints no part of a scroll bar itself.
class SilentScrollBarStyle : public QProxyStyle {
 public:
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                          QPainter* painter, const QWidget* widget) const override {
    if (control == CC_ScrollBar) return;
    QProxyStyle::drawComplexControl(control, option, painter, widget);
  }
};

}  // namespace

TEST(ScrollerCustomize, TrackGoesInTheSlotOnlyAndTheStyleDrawsTheRest) {
  SilentScrollBarStyle style;
  const QColor kMagenta(255, 0, 255);
  CustomizeScroller s;
  s.setStyle(&style);
  s.resize(15, 200);
  s.setRange(0, 100);
  s.setPageStep(50);
  s.setBkImage(solid({11, 15}, Qt::red));
  s.setKnobImage(solid({9, 15}, kKnob));
  QImage img(s.size(), QImage::Format_ARGB32_Premultiplied);
  img.fill(kMagenta);
  s.render(&img, QPoint(), QRegion(), QWidget::RenderFlags());
  const QRectF dec = s.partRect(QStyle::SC_ScrollBarSubLine);
  const QRectF inc = s.partRect(QStyle::SC_ScrollBarAddLine);
  const QRectF slot = s.partRect(QStyle::SC_ScrollBarGroove);
  const QRectF k = s.partRect(QStyle::SC_ScrollBarSlider);
  ASSERT_FALSE(dec.isEmpty());
  ASSERT_GT(inc.top() - k.bottom(), 10);
  // The arrows are the style's to paint (here: nothing); no track under them.
  EXPECT_TRUE(pulltest::near(img.pixelColor(dec.center().toPoint()), kMagenta));
  EXPECT_TRUE(pulltest::near(img.pixelColor(inc.center().toPoint()), kMagenta));
  // The slot has the track, the knob its image.
  const QPoint free(int(slot.center().x()), int((k.bottom() + inc.top()) / 2));
  EXPECT_TRUE(pulltest::near(img.pixelColor(free), Qt::red));
  EXPECT_TRUE(pulltest::near(img.pixelColor(k.center().toPoint()), kKnob));
}
