/*
 * Checks helpers that read and set widget geometry with y counted up from the parent's bottom
 * edge, where Qt counts down from the top. Most tests share a fixture whose parent is 100 high, so
 * an unflipped y is 100 minus the Qt y minus the height. The others follow the same frames through
 * centring, removal of children and fitting a button to its title.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "ViewFrame.h"

namespace {

// A 200 x 100 parent; the child sits at Qt (10, 30), 50 x 20, so its
// unflipped frame is (10, 50, 50, 20).
struct Fixture {
  QWidget parent;
  QWidget* child;
  QWidget* other;
  Fixture() {
    parent.resize(200, 100);
    child = new QWidget(&parent);
    child->setGeometry(10, 30, 50, 20);
    other = new QWidget(&parent);
    other->setGeometry(100, 0, 80, 40);  // unflipped (100, 60, 80, 40)
  }
};

TEST(ViewFrameTest, EdgesAreReadUnflippedInTheParent) {
  Fixture f;
  EXPECT_EQ(unflippedFrame(f.child), QRectF(10, 50, 50, 20));
  EXPECT_EQ(width(f.child), 50);
  EXPECT_EQ(height(f.child), 20);
  EXPECT_EQ(minX(f.child), 10);
  EXPECT_EQ(minY(f.child), 50);
  // The far edge is x plus width, 10 + 50 = 60, not the 59 that QRect::right() would give.
  EXPECT_EQ(maxX(f.child), 60);
  EXPECT_EQ(maxY(f.child), 70);
  EXPECT_EQ(midX(f.child), 35);
  EXPECT_EQ(midY(f.child), 60);
  // A window is read in unflipped screen coordinates.
  QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
  window.setGeometry(0, 100, 300, 50);
  // The window's lower edge lies 100 + 50 = 150 below the top of the screen.
  EXPECT_EQ(minY(&window), mainScreenBottom() - 150);
  EXPECT_EQ(maxY(&window), mainScreenBottom() - 100);
  EXPECT_EQ(unflippedFrame(nullptr), QRectF());
}

TEST(ViewFrameTest, CentresOnRectanglesAndViews) {
  Fixture f;
  EXPECT_EQ(frameCenterX(f.child, QRectF(0, 0, 30, 40)), 20);  // 10 + |50 - 30| / 2
  // The absolute difference matters here: a signed one would give 50 - 10 = 40.
  EXPECT_EQ(frameCenterY(f.child, QRectF(0, 0, 30, 40)), 60);  // 50 + |20 - 40| / 2
  EXPECT_EQ(frameCenterPoint(f.child, QRectF(0, 0, 70, 20)), QPointF(20, 50));
  EXPECT_EQ(viewCenterX(f.child, f.other), 115);  // 100 + |50 - 80| / 2
  EXPECT_EQ(viewCenterY(f.child, f.other), 70);   // 60 + |20 - 40| / 2
  EXPECT_EQ(viewCenterPoint(f.child, f.other), QPointF(115, 70));
  // Without another view the result is the view's own centre, as midX and midY give it.
  EXPECT_EQ(viewCenterPoint(f.child, nullptr), QPointF(35, 60));
}

TEST(ViewFrameTest, MoveToViewCenterNeverGoesBelowTheOrigin) {
  struct Case {
    QSizeF size, other;
    QPointF origin;
  } cases[] = {
      {{50, 20}, {200, 100}, {75, 40}},
      {{300, 150}, {200, 100}, {0, 0}},
      {{300, 20}, {200, 100}, {0, 40}},
      {{51, 21}, {200, 100}, {74.5, 39.5}},
  };
  // Each axis is held at 0 on its own: 300 in 200 would give -50 and becomes 0, while 20 in 100
  // still gives 40. Halves are kept: (200 - 51) / 2 = 74.5.
  for (const Case& c : cases) EXPECT_EQ(viewCenterOrigin(c.size, c.other), c.origin);

  Fixture f;
  moveToViewCenter(f.child, &f.parent);
  EXPECT_EQ(f.child->geometry(), QRect(75, 40, 50, 20));
  f.child->resize(300, 150);
  moveToViewCenter(f.child, &f.parent);
  EXPECT_EQ(minX(f.child), 0);
  // Unflipped 0 puts the lower edges together, so the 50 points too many stick out at the top.
  EXPECT_EQ(minY(f.child), 0);
  EXPECT_EQ(f.child->size(), QSize(300, 150));
  moveToViewCenter(f.child, nullptr);  // nothing happens
  EXPECT_EQ(minY(f.child), 0);
}

TEST(ViewFrameTest, RemoveAllSubViewsDestroysEveryChildWidget) {
  Fixture f;
  auto* grandChild = new QWidget(f.child);
  // Declared after the fixture, so it is destroyed before its parent.
  QObject helper(&f.parent);
  QPointer<QWidget> a = f.child, b = f.other, c = grandChild;
  removeAllSubViews(&f.parent);
  // QPointer turns null when its object dies; no events run in between, so the widgets are deleted
  // within the call.
  EXPECT_TRUE(a.isNull());
  EXPECT_TRUE(b.isNull());
  EXPECT_TRUE(c.isNull());
  EXPECT_TRUE(f.parent.findChildren<QWidget*>().isEmpty());
  EXPECT_EQ(helper.parent(), &f.parent);  // not a view: stays
  removeAllSubViews(nullptr);
}

TEST(ViewFrameTest, FrameToFitKeepsTheRightEdge) {
  // 10 is added to the title width: 60 + 10 = 70. The right edge stays at 100 + 40 = 140, so x
  // becomes 70. The narrower title below shrinks the frame the same way.
  EXPECT_EQ(frameToFitTitle(QRectF(100, 5, 40, 20), 60), QRectF(70, 5, 70, 20));
  EXPECT_EQ(frameToFitTitle(QRectF(100, 5, 40, 20), 20), QRectF(110, 5, 30, 20));

  QWidget parent;
  parent.resize(300, 60);
  auto* button = new QPushButton(QStringLiteral("Convert all files"), &parent);
  button->setGeometry(100, 5, 40, 20);
  frameToFit(button);
  const int titleWidth =
      int(std::ceil(QFontMetricsF(button->font()).horizontalAdvance(button->text())));
  EXPECT_EQ(button->width(), titleWidth + 10);
  EXPECT_EQ(button->x() + button->width(), 140);
  EXPECT_EQ(button->y(), 5);
  EXPECT_EQ(button->height(), 20);

  auto* empty = new QPushButton(&parent);
  empty->setGeometry(10, 5, 40, 20);
  auto* label = new QLabel(QStringLiteral("A label with a title"), &parent);
  label->setGeometry(10, 30, 40, 20);
  // A button without a title and a widget that is no button both keep their frames.
  frameToFit(empty);
  frameToFit(label);
  frameToFit(nullptr);
  EXPECT_EQ(empty->geometry(), QRect(10, 5, 40, 20));
  EXPECT_EQ(label->geometry(), QRect(10, 30, 40, 20));
}

}  // namespace
