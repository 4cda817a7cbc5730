/*
 * Shows a borderless tip that fades in and out and takes a place in a column of slots shared by
 * all tip windows. The constructor claims the lowest free slot and starts the fade in. Closing
 * fades to zero first, then finishClose() frees the slot, lets the windows above move down and
 * emits tipsClosed. The slot table is a plain static without a lock, so it belongs to the GUI
 * thread.
 */
#include "TipsWindow.h"

#include <QPainter>
#include <QToolButton>
#include <cmath>

// The table does not own the windows; each one removes itself in finishClose(), which the
// destructor also runs if needed.
std::array<TipsWindow*, TipsWindow::kSlotCount>& TipsWindow::slotTable() {
  static std::array<TipsWindow*, kSlotCount> table{};
  return table;
}

TipsWindow* TipsWindow::windowInSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return slotTable()[size_t(slot)];
}

TipsWindow::TipsWindow(const QSize& size, QWidget* parent)
    : OVHPPopupWindow(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint, parent) {
  btn_ = new QToolButton(this);
  btn_->setObjectName(QStringLiteral("tipsCloseButton"));
  btn_->setText(QStringLiteral("\u00d7"));
  btn_->setToolTip(tr("Close"));
  btn_->setFocusPolicy(Qt::NoFocus);
  btn_->setCursor(Qt::PointingHandCursor);
  btn_->setFixedSize(20, 20);
  btn_->setStyleSheet(QStringLiteral(
      "QToolButton { border: none; border-radius: 10px; background: rgba(0, 0, 0, 110);"
      " color: white; font-size: 15px; font-weight: bold; padding: 0 0 2px 0; }"
      "QToolButton:hover { background: rgba(0, 0, 0, 170); }"
      "QToolButton:pressed { background: rgba(0, 0, 0, 220); }"));
  connect(btn_, &QToolButton::clicked, this, &TipsWindow::closeTips);
  // Must precede placeInSlot(), which works from the window's size.
  resize(size);
  auto& table = slotTable();
  // When every slot is taken, the window is left without one and this loop does not position it.
  for (int i = 0; i < kSlotCount; ++i) {
    if (table[size_t(i)] == nullptr) {
      table[size_t(i)] = this;
      placeInSlot(i);
      break;
    }
  }
  connect(this, &OVHPPopupWindow::fadeFinished, this, [this] {
    // The end of the fade in arrives here too; closing_ tells the two apart.
    if (closing_ && !closed_) finishClose();
  });
  fadeBy(1);
}

TipsWindow::~TipsWindow() {
  if (!closed_) finishClose();
}

void TipsWindow::placeButton() {
  btn_->move(width() - btn_->width() - 6 - kEdge, 6 + kEdge);
  btn_->raise();  // over the page put in after it
}

void TipsWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  placeButton();
}

void TipsWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeButton();
}

void TipsWindow::paintEvent(QPaintEvent* event) {
  (void)event;
  QPainter p(this);
  p.setPen(QPen(QColor(150, 150, 156), kEdge));
  p.setBrush(Qt::white);
  // The pen is centred on the outline, so moving it in by half its width keeps the whole border
  // inside the window.
  p.drawRect(QRectF(rect()).adjusted(kEdge / 2.0, kEdge / 2.0, -kEdge / 2.0, -kEdge / 2.0));
}

// A window 200 pixels high in slot 2 sits 400 pixels above the place of slot 0.
void TipsWindow::placeInSlot(int slot) {
  tipsIndex_ = slot;
  // Slot 0 at the bottom right corner, each next one a window's height above.
  move(cornerPosition(availableArea(), size(), Qt::BottomRightCorner) -
       QPoint(0, slot * height()));
}

// The argument is the alpha to end at, not a difference. The duration follows the distance, so
// closing at alpha 0.5 takes about half as long as closing at 1.
void TipsWindow::fadeBy(double target) {
  // One step a tick, as many ticks as steps lie between here and the target.
  const int ticks = int(std::lround(std::abs(target - alpha()) / kFadeStep));
  fadeTo(target, ticks * kFadeTickMs, QEasingCurve::Linear, kFadeStep);
}

void TipsWindow::closeTips() {
  if (closed_) return;
  // An invisible window has nothing to fade and closes at once. Calls during a running fade out do
  // not restart it.
  if (alpha() > 0.001) {
    if (!closing_) {
      closing_ = true;
      fadeBy(0);
    }
    return;
  }
  closing_ = true;
  finishClose();
}

void TipsWindow::finishClose() {
  // Set first, so that a fadeFinished raised from here on cannot enter this method again.
  closed_ = true;
  stopFade();
  setAlpha(0);
  const int slot = tipsIndex_;
  auto& table = slotTable();
  // Only the window that holds a slot frees it.
  if (slot >= 0 && table[size_t(slot)] == this) {
    table[size_t(slot)] = nullptr;
    tipsIndex_ = -1;
    assertTips(slot);
  }
  hide();
  // Emitted last, when the slot is already free and the window hidden.
  emit tipsClosed();
}

// Closes the gap from the bottom up. If A, B and C hold slots 0, 1 and 2 and A closes, B moves to
// 0, which frees 1 for C, and slot 2 ends up free.
void TipsWindow::assertTips(int slot) {
  auto& table = slotTable();
  for (int i = slot + 1; i < kSlotCount; ++i) {
    TipsWindow* window = table[size_t(i)];
    if (window == nullptr || table[size_t(i - 1)] != nullptr) continue;
    table[size_t(i - 1)] = window;
    table[size_t(i)] = nullptr;
    window->placeInSlot(i - 1);
  }
}
