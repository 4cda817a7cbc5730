/*
 * Sends synthetic enter and leave events to a HoverButton and checks which image it holds, which
 * it paints and which it sets aside as the origin. Both helpers deliver through sendEvent, so the
 * widget has handled the event by the time the next assertion reads it, and no real pointer
 * movement is needed. Painted results are read from the centre pixel of a grab.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>

#include "HoverButton.h"

namespace {

QImage filled(QColor colour) {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

void enter(QWidget* w) {
  QEnterEvent event(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
  QApplication::sendEvent(w, &event);
}

void leave(QWidget* w) {
  QEvent event(QEvent::Leave);
  QApplication::sendEvent(w, &event);
}

}  // namespace

TEST(HoverButtonOriginTest, WithoutAHoverImageEnteringKeepsTheImage) {
  HoverButton button;
  button.resize(24, 24);
  button.setImage(filled(Qt::gray));
  enter(&button);
  EXPECT_TRUE(button.mouseInside());
  EXPECT_EQ(button.currentImage(), filled(Qt::gray));
  EXPECT_TRUE(button.originImage().isNull());  // nothing was swapped
  EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), QColor(Qt::gray));
  leave(&button);
  EXPECT_FALSE(button.mouseInside());
  EXPECT_EQ(button.currentImage(), filled(Qt::gray));
}

TEST(HoverButtonOriginTest, EnteringTwiceKeepsTheFirstOriginImage) {
  HoverButton button;
  button.resize(24, 24);
  button.setImage(filled(Qt::gray));
  button.setHoverImage(filled(Qt::blue));
  enter(&button);
  EXPECT_EQ(button.originImage(), filled(Qt::gray));
  EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), QColor(Qt::blue));
  // A second enter without a leave: the hover image must not become the origin.
  enter(&button);
  // Sets the state directly instead of through an event. The button is already inside, so the
  // origin must still be gray and not the blue image on show.
  button.setMouseInside(true);
  EXPECT_EQ(button.originImage(), filled(Qt::gray));
  leave(&button);
  EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), QColor(Qt::gray));
  // An image given while the pointer is inside is the one shown after it leaves.
  enter(&button);
  button.setImage(filled(Qt::green));
  EXPECT_EQ(button.currentImage(), filled(Qt::blue));
  leave(&button);
  EXPECT_EQ(button.grab().toImage().pixelColor(12, 12), QColor(Qt::green));
}
