#include "WindowCommon.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

const char* const kShakeName = "razodev-window-shake";
const char* const kShakeStartProperty = "razodev-shake-start";

void setButtonHint(QWidget* window, Qt::WindowType hint, bool hidden) {
  if (!window) return;
  QWidget* top = window->window();
  Qt::WindowFlags flags = top->windowFlags();
  // A frameless window has no standard buttons to show or hide.
  if (flags & Qt::FramelessWindowHint) return;
  if (!(flags & Qt::CustomizeWindowHint)) {
    // Once customised, only the hints named are shown: start from what the
    // window shows by default.
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
             Qt::WindowCloseButtonHint;
    if ((flags & Qt::WindowType_Mask) == Qt::Window) flags |= Qt::WindowMinMaxButtonsHint;
  }
  flags.setFlag(hint, !hidden);
  if (flags == top->windowFlags()) return;
  const bool visible = top->isVisible();
  top->setWindowFlags(flags);  // hides the window
  if (visible) top->show();
}

// trunc(difference) / 2 with an integer division toward zero.
qreal halfDifference(qreal whole, qreal part) {
  const qreal d = whole - part;
  if (!std::isfinite(d)) return 0;
  const long long cut = (long long)std::trunc(std::clamp(d, -1.0e15, 1.0e15));
  return qreal(cut / 2);
}

}  // namespace

int toWholePoints(qreal v) {
  if (!std::isfinite(v)) return 0;
  return int(std::lround(std::clamp(v, -1.0e7, 1.0e7)));
}

void standardWinBtnHidden(QWidget* window, int kind, bool hidden) {
  switch (kind) {
    case kWindowCloseButton:
      setButtonHint(window, Qt::WindowCloseButtonHint, hidden);
      break;
    case kWindowMiniaturizeButton:
      setButtonHint(window, Qt::WindowMinimizeButtonHint, hidden);
      break;
    case kWindowZoomButton:
      setButtonHint(window, Qt::WindowMaximizeButtonHint, hidden);
      break;
    default:
      break;
  }
}

void closeButtonHidden(QWidget* window, bool hidden) {
  standardWinBtnHidden(window, kWindowCloseButton, hidden);
}
void miniButtonHidden(QWidget* window, bool hidden) {
  standardWinBtnHidden(window, kWindowMiniaturizeButton, hidden);
}
void zoomButtonHidden(QWidget* window, bool hidden) {
  standardWinBtnHidden(window, kWindowZoomButton, hidden);
}

qreal width(const QWidget* widget) { return widget ? widget->width() : 0; }
qreal height(const QWidget* widget) { return widget ? widget->height() : 0; }

QRectF flipScreenRect(const QRectF& rect, qreal bottom) {
  return QRectF(rect.x(), bottom - rect.y() - rect.height(), rect.width(), rect.height());
}

qreal mainScreenBottom() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return 0;
  const QRect g = screen->geometry();
  return g.y() + g.height();
}

QRectF mainScreenFrame() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return QRectF();
  return flipScreenRect(QRectF(screen->geometry()), mainScreenBottom());
}

QRectF windowFrame(const QWidget* window) {
  if (!window) return QRectF();
  return flipScreenRect(QRectF(window->geometry()), mainScreenBottom());
}

void setWindowFrameOrigin(QWidget* window, const QPointF& origin) {
  if (!window) return;
  setWindowFrame(window, QRectF(origin, QSizeF(window->size())));
}

void setWindowFrame(QWidget* window, const QRectF& frame) {
  if (!window) return;
  const QRectF qt = flipScreenRect(frame, mainScreenBottom());
  const int w = std::max(0, toWholePoints(qt.width()));
  const int h = std::max(0, toWholePoints(qt.height()));
  window->setGeometry(toWholePoints(qt.x()), toWholePoints(qt.y()), w, h);
}

QPointF centeredOrigin(const QRectF& reference, const QSizeF& size) {
  return QPointF(reference.x() + halfDifference(reference.width(), size.width()),
                 reference.y() + halfDifference(reference.height(), size.height()));
}

void moveToWindowCenter(QWidget* window, const QWidget* other) {
  if (!window || !other) return;
  setWindowFrameOrigin(window, centeredOrigin(windowFrame(other), QSizeF(window->size())));
}

void moveWindowToCenter(QWidget* window, const QRectF& rect) {
  if (!window) return;
  if (rect == QRectF()) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    QRect g = window->geometry();
    g.moveCenter(area.center());
    window->setGeometry(g);
    return;
  }
  setWindowFrameOrigin(window, centeredOrigin(rect, QSizeF(window->size())));
}

QVector<QRectF> shakeFrames(const QRectF& frame) {
  const qreal a = 0.02 * frame.width();
  return {frame, frame.translated(-a, 0), frame.translated(a, 0), frame};
}

QAbstractAnimation* shakeWindow(QWidget* window) {
  if (!window) return nullptr;
  if (auto* running = window->findChild<QPropertyAnimation*>(QLatin1String(kShakeName),
                                                             Qt::FindDirectChildrenOnly)) {
    const QPoint start = running->property(kShakeStartProperty).toPoint();
    running->stop();
    delete running;
    window->move(start);
  }
  const QPoint start = window->pos();
  const QVector<QRectF> frames = shakeFrames(QRectF(QPointF(start), QSizeF(window->size())));
  auto* animation = new QPropertyAnimation(window, "pos", window);
  animation->setObjectName(QLatin1String(kShakeName));
  animation->setProperty(kShakeStartProperty, start);
  animation->setDuration(kShakeDurationMs);
  animation->setLoopCount(kShakeRepeatCount);
  for (int i = 0; i < frames.size(); ++i) {
    animation->setKeyValueAt(qreal(i) / (frames.size() - 1), frames[i].topLeft().toPoint());
  }
  QObject::connect(animation, &QAbstractAnimation::finished, window, [window, start] {
    window->move(start);
    window->update();
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
  return animation;
}
