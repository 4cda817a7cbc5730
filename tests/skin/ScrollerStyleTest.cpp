// The application's scroll bar look: plain scroll bars and the skinned
// scrollers that leave their knob to the platform show a knob darker than
// the track, at the end of the bar where the content is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <functional>
#include <memory>

#include "CustomizeScroller.h"
#include "KnobOnlyScroller.h"
#include "ScrollBarPixels.h"
#include "ScrollerStyle.h"

namespace {

struct Kind {
  const char* name;
  std::function<QScrollBar*()> make;
  Qt::Orientation orientation;
};

TEST(ScrollerStyle, KnobIsTheDarkPartAndFollowsTheValue) {
  ScrollerStyle style;
  const Kind kinds[] = {
      {"plain", [] { return new QScrollBar; }, Qt::Vertical},
      {"plain horizontal", [] { return new QScrollBar; }, Qt::Horizontal},
      // As the format selector sets its lists' scrollers up.
      {"customize, platform knob",
       [] {
         auto* s = new CustomizeScroller;
         s->setDrawSlot(true);
         s->setSlotColor(QColor(245, 245, 245));
         s->setDrawSystemKnob(true);
         return s;
       },
       Qt::Vertical},
      {"knob only",
       [] {
         auto* s = new KnobOnlyScroller;
         s->setBackgroundColor(Qt::white);
         return s;
       },
       Qt::Vertical},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    std::unique_ptr<QScrollBar> bar(kind.make());
    bar->setStyle(&style);
    bar->setOrientation(kind.orientation);
    bar->resize(kind.orientation == Qt::Vertical ? QSize(16, 220) : QSize(220, 16));
    bar->setRange(0, 100);
    bar->setPageStep(40);
    bar->show();

    bar->setValue(0);
    const testsupport::DarkRun start = testsupport::darkRunOf(bar.get());
    ASSERT_GE(start.first, 0);
    EXPECT_GE(start.lightest - start.darkest, 40) << start.lightest << " / " << start.darkest;
    EXPECT_LE(start.first - start.grooveStart, 2) << start.first;
    EXPECT_LT(start.middle(), 0.5);
    // The knob is about as long as the page's share of the bar.
    const int groove = start.grooveEnd - start.grooveStart;
    EXPECT_NEAR(start.last - start.first + 1, groove * 40.0 / 140.0, 6);

    bar->setValue(100);
    const testsupport::DarkRun end = testsupport::darkRunOf(bar.get());
    EXPECT_LE(end.grooveEnd - 1 - end.last, 2) << end.last;
    EXPECT_GT(end.middle(), 0.5);
  }
}

TEST(ScrollerStyle, NothingToScrollShowsNoKnob) {
  ScrollerStyle style;
  QScrollBar bar;
  bar.setStyle(&style);
  bar.resize(16, 220);
  bar.setRange(0, 0);
  bar.show();
  // The groove but for the arrows' outline at its ends is one even track.
  const testsupport::DarkRun run = testsupport::darkRunOf(&bar, 2);
  EXPECT_LT(run.lightest - run.darkest, 20) << run.lightest << " / " << run.darkest;
}

TEST(ScrollerStyle, InstallWrapsTheApplicationStyleOnce) {
  const QString base = QApplication::style()->name();
  ScrollerStyle::install();
  auto* installed = qobject_cast<ScrollerStyle*>(QApplication::style());
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(installed->baseStyle()->name(), base);
  ScrollerStyle::install();
  EXPECT_EQ(QApplication::style(), installed);
  QScrollBar bar;
  EXPECT_EQ(bar.style(), installed);
}

}  // namespace
