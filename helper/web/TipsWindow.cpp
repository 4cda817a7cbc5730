#include "TipsWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QToolButton>

namespace {

QRect visibleArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

}  // namespace

std::array<TipsWindow*, TipsWindow::kSlotCount>& TipsWindow::slotTable() {
  static std::array<TipsWindow*, kSlotCount> table{};
  return table;
}

TipsWindow* TipsWindow::windowInSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return slotTable()[size_t(slot)];
}

TipsWindow::TipsWindow(const QSize& size, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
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
  resize(size);
  setAlpha(0);
  auto& table = slotTable();
  for (int i = 0; i < kSlotCount; ++i) {
    if (table[size_t(i)] == nullptr) {
      table[size_t(i)] = this;
      placeInSlot(i);
      break;
    }
  }
  fadeIn_.setInterval(100);
  connect(&fadeIn_, &QTimer::timeout, this, &TipsWindow::fadeEffect);
  fadeIn_.start();
  fadeOut_.setInterval(100);
  connect(&fadeOut_, &QTimer::timeout, this, &TipsWindow::fadingEffect);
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
  p.drawRect(QRectF(rect()).adjusted(kEdge / 2.0, kEdge / 2.0, -kEdge / 2.0, -kEdge / 2.0));
}

void TipsWindow::placeInSlot(int slot) {
  const QRect area = visibleArea();
  tipsIndex_ = slot;
  move(area.x() + area.width() - width(), area.y() + area.height() - (slot + 1) * height());
}

void TipsWindow::setAlpha(double alpha) {
  alpha_ = std::clamp(alpha, 0.0, 1.0);
  setWindowOpacity(alpha_);
}

void TipsWindow::fadeEffect() {
  if (closing_) return;
  setAlpha(alpha_ + 0.1);
  if (alpha_ >= 0.999) {
    setAlpha(1);
    fadeIn_.stop();
  }
}

void TipsWindow::closeTips() {
  if (closed_) return;
  closing_ = true;
  fadeIn_.stop();
  if (alpha_ > 0.001) {
    if (!fadeOut_.isActive()) fadeOut_.start();
    return;
  }
  finishClose();
}

void TipsWindow::fadingEffect() {
  setAlpha(alpha_ - 0.1);
  if (alpha_ <= 0.001) {
    setAlpha(0);
    fadeOut_.stop();
    finishClose();
  }
}

void TipsWindow::finishClose() {
  closed_ = true;
  fadeIn_.stop();
  fadeOut_.stop();
  const int slot = tipsIndex_;
  auto& table = slotTable();
  // Only the window that holds a slot frees it.
  if (slot >= 0 && table[size_t(slot)] == this) {
    table[size_t(slot)] = nullptr;
    tipsIndex_ = -1;
    assertTips(slot);
  }
  hide();
  emit tipsClosed();
}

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
