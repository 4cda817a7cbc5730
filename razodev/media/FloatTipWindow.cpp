/*
 * Wraps a tip view in a frameless top-level panel, places it beside a control and fades it in. The
 * tip view is built first because its size decides the panel's rectangle; the panel then takes it
 * over through its layout. Closing the panel deletes it together with the view and any running
 * fade.
 */
#include "FloatTipWindow.h"

#include "FloatTipView.h"

#include <QPropertyAnimation>
#include <QTextBrowser>
#include <QVBoxLayout>

// A control at (100, 200) of size 80 x 30 with a tip 92 high gives x = 180 and y = 200 + 15 - 46 =
// 169.
QRect FloatTipWindow::panelRectForControl(const QRect& controlFrame, const QSize& tipSize) {
  const int x = controlFrame.x() + controlFrame.width();
  const int y = controlFrame.y() + controlFrame.height() / 2 - tipSize.height() / 2;
  return QRect(QPoint(x, y), tipSize);
}

FloatTipWindow::FloatTipWindow(FloatTipView* view)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), view_(view) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view);
  setFocusProxy(view);
}

FloatTipWindow::~FloatTipWindow() = default;

FloatTipWindow* FloatTipWindow::initWithView(FloatTipView* view, const QRect& windowRect) {
  if (!view) return nullptr;
  auto* panel = new FloatTipWindow(view);
  panel->setGeometry(windowRect);
  return panel;
}

FloatTipWindow* FloatTipWindow::showMessage(const QString& message, QWidget* control,
                                            const QMap<QString, QString>& linkInfo) {
  if (message.isNull() || !control) return nullptr;
  FloatTipView* view = FloatTipView::FloatTipViewWithMessage(message, linkInfo);
  if (!view) return nullptr;
  const QRect controlFrame(control->mapToGlobal(QPoint(0, 0)), control->size());
  FloatTipWindow* panel = initWithView(view, panelRectForControl(controlFrame, view->size()));
  if (view->messageView()) view->messageView()->setFocus();
  // Must come before show(), or the panel would flash at full opacity; the fade also takes its
  // start value from here.
  panel->setWindowOpacity(0.0);
  panel->show();
  panel->raise();
  panel->activateWindow();
  panel->fadeIn();
  return panel;
}

void FloatTipWindow::fadeIn() {
  auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
  fade->setDuration(kFadeInMs);
  fade->setStartValue(windowOpacity());
  fade->setEndValue(1.0);
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}
