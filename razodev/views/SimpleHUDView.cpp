#include "SimpleHUDView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "IM_Logger.h"
#include "ProgressIndicatorColor.h"

SimpleHUDView::SimpleHUDView(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }

QRectF SimpleHUDView::roundRectFrameForBounds(const QSizeF& bounds) {
  if (bounds.width() * 0.5 < kRoundRectSide) return QRectF();
  return QRectF((bounds.width() - kRoundRectSide) * 0.5, (bounds.height() - kRoundRectSide) * 0.5,
                kRoundRectSide, kRoundRectSide);
}

int SimpleHUDView::indicatorSide(SpinningProgressIndicator::ControlSize size) {
  return size == SpinningProgressIndicator::RegularControlSize ? 32 : 16;
}

QRectF SimpleHUDView::indicatorFrameForBounds(const QSizeF& bounds, int side) {
  return QRectF((bounds.width() - side) * 0.5, (bounds.height() - side) * 0.5, side, side);
}

QRectF SimpleHUDView::labelFrame(const QRectF& roundRect, const QRectF& indicatorFrame) {
  return QRectF(roundRect.x() + 8, indicatorFrame.y() - 42, 112, 34);
}

QRectF SimpleHUDView::toWidget(const QRectF& r) const {
  return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

SpinningProgressIndicator* SimpleHUDView::progressIndicator() {
  if (!progressIndicator_) {
    progressIndicator_ = new SpinningProgressIndicator(this);
    progressIndicator_->setControlSize(SpinningProgressIndicator::RegularControlSize);
    progressIndicator_->setDisplayedWhenStopped(false);
  }
  const int side = indicatorSide(progressIndicator_->controlSize());
  progressIndicator_->setGeometry(toWidget(indicatorFrameForBounds(size(), side)).toRect());
  changeToLightColor(progressIndicator_);
  return progressIndicator_;
}

void SimpleHUDView::setProgressIndicator(SpinningProgressIndicator* indicator) {
  if (indicator == progressIndicator_) return;
  delete progressIndicator_.data();
  progressIndicator_ = indicator;
  if (indicator) indicator->setParent(this);
}

QLabel* SimpleHUDView::lable() {
  if (!label_) {
    const QRectF indicator =
        indicatorFrameForBounds(size(), indicatorSide(progressIndicator()->controlSize()));
    label_ = new QLabel(this);
    label_->setGeometry(toWidget(labelFrame(roundRectFrame(), indicator)).toRect());
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label_->setAutoFillBackground(false);
    label_->setTextInteractionFlags(Qt::NoTextInteraction);
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    label_->setFont(font);
    setTitleColor(Qt::white);
    label_->hide();
  }
  return label_;
}

void SimpleHUDView::setTitle(const QString& title) { lable()->setText(title); }

void SimpleHUDView::setTitleColor(const QColor& color) {
  QLabel* label = lable();
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}

void SimpleHUDView::startAnimation() {
  progressIndicator()->startAnimation();
  lable()->show();
  lable()->raise();
}

void SimpleHUDView::stopAnimation() {
  progressIndicator()->stopAnimation();
  lable()->hide();
}

void SimpleHUDView::setDrawRoundRect(bool draw) {
  drawRoundRect_ = draw;
  update();
}

void SimpleHUDView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, 0.2));
  if (drawRoundRect_ && width() >= 2 * kRoundRectSide) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(toWidget(roundRectFrame()), kRoundRectRadius, kRoundRectRadius);
    p.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.4));
  }
}

void SimpleHUDView::mousePressEvent(QMouseEvent* event) {
  IM_Logger::share().info("mouseDown");
  event->accept();
}

void SimpleHUDView::keyPressEvent(QKeyEvent* event) {
  IM_Logger::share().info("keyDown");
  event->accept();
}
