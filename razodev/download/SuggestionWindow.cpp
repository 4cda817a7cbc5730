#include "SuggestionWindow.h"

#include <QApplication>
#include <QEvent>
#include <QWindow>

SuggestionWindow::SuggestionWindow(const QRect& contentRect, bool defer, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint) {
  (void)defer;
  setWindowFlag(Qt::NoDropShadowWindowHint, false);  // the pop-up casts a shadow
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating, false);
  if (contentRect.isValid()) setGeometry(contentRect);
}

SuggestionWindow::~SuggestionWindow() {
  if (monitoring_) qApp->removeEventFilter(this);
}

void SuggestionWindow::beginFakeMenu() {
  if (!monitoring_) {
    monitoring_ = true;
    qApp->installEventFilter(this);
  }
  show();
  raise();
  activateWindow();
}

void SuggestionWindow::endFakeMenu() {
  if (monitoring_) {
    monitoring_ = false;
    qApp->removeEventFilter(this);
  }
  close();
  emit fakeMenuEnded();
}

bool SuggestionWindow::event(QEvent* event) {
  // Another window became active: the pop-up has lost its point.
  if (event->type() == QEvent::WindowDeactivate && monitoring_ && isVisible()) {
    endFakeMenu();
    return true;
  }
  return QWidget::event(event);
}

bool SuggestionWindow::eventFilter(QObject* watched, QEvent* event) {
  if (!monitoring_) return false;
  switch (event->type()) {
    case QEvent::Wheel:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress: {
      // Events of this window pass; anything else ends the pop-up, unseen.
      if (auto* w = qobject_cast<QWidget*>(watched); w && (w == this || isAncestorOf(w)))
        return false;
      if (auto* win = qobject_cast<QWindow*>(watched); win && win == windowHandle()) return false;
      endFakeMenu();
      return true;
    }
    default:
      return false;
  }
}
