/*
 * Paints a grab of the primary screen under a dark shade and turns a left-button drag over it into
 * a rectangle in screen pixels. The mouse handlers keep the drag in anchor_, current_ and
 * dragging_, which paintEvent() reads through selection(). A large enough drag, a double click or
 * Enter ends in finish(); Esc or a close from outside ends in closeEvent(). Both look at done_, so
 * one window reports either a choice or a cancellation, and only once.
 */
#include "RecordAreaWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "Bundle.h"

namespace {

// A drag smaller than this is a click, not an area.
constexpr int kMinSide = 16;

}  // namespace

RecordAreaWindow::RecordAreaWindow(std::function<void(const QRect&)> chosen,
                                   std::function<void()> cancelled)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      chosen_(std::move(chosen)),
      cancelled_(std::move(cancelled)) {
  setObjectName(QStringLiteral("RecordAreaWindow"));
  setAttribute(Qt::WA_TranslucentBackground);
  // close() also deletes the object, so the window has to be created with new.
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::CrossCursor);
  setMouseTracking(true);
}

void RecordAreaWindow::showOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen) {
    // Grabbed before show(), or the picture would hold this window too.
    background_ = screen->grabWindow(0);
    setGeometry(screen->geometry());
  }
  show();
  raise();
  activateWindow();
  setFocus();
}

QRect RecordAreaWindow::selection() const { return QRect(anchor_, current_).normalized(); }

void RecordAreaWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect sel = dragging_ ? selection() : QRect();
  if (!background_.isNull()) p.drawPixmap(rect(), background_);
  QRegion shade(rect());
  if (!sel.isEmpty()) shade -= sel;
  p.setClipRegion(shade);
  p.fillRect(rect(), QColor(0, 0, 0, 110));
  p.setClipping(false);
  if (!sel.isEmpty()) {
    // Nearly clear inside, so the window still takes the pointer there.
    p.fillRect(sel, QColor(255, 255, 255, 1));
    p.setPen(QPen(QColor(0x2f, 0x9b, 0xff), 2));
    p.drawRect(sel.adjusted(0, 0, -1, -1));
    const qreal dpr = devicePixelRatioF();
    p.setPen(Qt::white);
    p.drawText(
        sel.bottomLeft() + QPoint(4, 16),
        QStringLiteral("%1 × %2").arg(qRound(sel.width() * dpr)).arg(qRound(sel.height() * dpr)));
  }
  p.setPen(Qt::white);
  QFont f = font();
  f.setPointSize(14);
  p.setFont(f);
  p.drawText(
      rect().adjusted(0, 40, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
      platform::LocalizedString(QStringLiteral(
          "Drag over the area to record. Enter or double-click: the whole screen. Esc: cancel.")));
}

void RecordAreaWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  anchor_ = current_ = event->position().toPoint();
  dragging_ = true;
  update();
}

void RecordAreaWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  current_ = event->position().toPoint();
  update();
}

void RecordAreaWindow::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  current_ = event->position().toPoint();
  dragging_ = false;
  const QRect sel = selection();
  // Both end points count: a drag from (10, 10) to (25, 25) is 16 by 16 and accepted, one to (24,
  // 24) is 15 by 15 and only clears the selection, the window staying open for another try.
  if (sel.width() < kMinSide || sel.height() < kMinSide) {
    update();
    return;
  }
  // Widget points to screen pixels.
  const qreal dpr = devicePixelRatioF();
  // At a ratio of 1.5, an origin of (100, 40) and a size of 200 by 101 become (150, 60) and 300 by
  // 152, since 151.5 rounds up.
  const QPoint origin = mapToGlobal(sel.topLeft());
  finish(QRect(qRound(origin.x() * dpr), qRound(origin.y() * dpr), qRound(sel.width() * dpr),
               qRound(sel.height() * dpr)));
}

// The pair's first click is too small a drag to finish anything, so the window is still open here.
// The empty rectangle means the whole screen.
void RecordAreaWindow::mouseDoubleClickEvent(QMouseEvent*) { finish(QRect()); }

void RecordAreaWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      finish(QRect());
      return;
    case Qt::Key_Escape:
      close();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void RecordAreaWindow::closeEvent(QCloseEvent* event) {
  if (!done_) {
    done_ = true;
    if (cancelled_) cancelled_();
  }
  event->accept();
}

void RecordAreaWindow::finish(const QRect& area) {
  if (done_) return;
  // Set before close(), whose closeEvent() would otherwise report a cancellation after the choice.
  done_ = true;
  // Off the screen before the capture starts, so it is not recorded.
  hide();
  if (chosen_) chosen_(area);
  close();
}
