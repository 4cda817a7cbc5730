/*
 * Works out where a dialog sits over its parent, moves it there and gives it the shared look.
 */
#include "DialogPlacement.h"

#include "BackgroundView.h"
#include "WindowAccessoryView.h"
#include "WindowCommon.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>

QPointF dialogOriginOverParent(const QRectF& parent, const QSizeF& size) {
  // With y up, the parent's top edge is y + height. A parent at (100, 100) of 800 x 600 and a
  // dialog of 300 x 200 give x = 100 + 250 = 350 and y = 100 + 600 - 200 - 30 = 470.
  return QPointF(parent.x() + (parent.width() - size.width()) / 2,
                 parent.y() + parent.height() - size.height() - 30);
}

void placeDialogOverParent(QWidget* dialog, const QWidget* parent) {
  if (!dialog || !parent) return;
  const QRectF parentFrame = windowFrame(parent);
  const QSizeF size = dialog->size();
  setWindowFrame(dialog, QRectF(dialogOriginOverParent(parentFrame, size), size));
  dialog->update();
}

void setUpDialogChrome(QWidget* window, BackgroundView* strip, QLabel* title) {
  if (!window) return;
  window->setAutoFillBackground(true);
  QPalette pal = window->palette();
  pal.setColor(QPalette::Window, dialogBackgroundColor());
  window->setPalette(pal);
  if (strip) {
    strip->setBackgroundColor(dialogTitleBarColor());
    addViewToTitleBarEX(window, strip, 0, kTitleStripHeight);
    if (title) {
      title->setParent(strip);
      QPalette tp = title->palette();
      tp.setColor(QPalette::WindowText, Qt::white);
      title->setPalette(tp);
      QFont f = QApplication::font();
      f.setPixelSize(13);
      title->setFont(f);
      title->setAlignment(Qt::AlignCenter);
      // Lets mouse events pass through the label to the strip beneath it.
      title->setAttribute(Qt::WA_TransparentForMouseEvents);
      auto* layout = new QHBoxLayout(strip);
      layout->setContentsMargins(8, 0, 8, 0);
      layout->addWidget(title);
    }
  }
  zoomButtonHidden(window, true);
  miniButtonHidden(window, true);
}
