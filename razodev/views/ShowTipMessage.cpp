#include "ShowTipMessage.h"

#include <QApplication>
#include <QGuiApplication>
#include <cmath>

#include "MAAttachedWindow.h"
#include "MiddleTextFieldCell.h"
#include "SkinTextField.h"

namespace {

// The bubble's look for a text.
constexpr qreal kTextBorderWidth = 8;
constexpr qreal kTextCornerRadius = 8;

QSize fieldSizeFor(const SkinTextField& field, const QString& text, const QSizeF& bounds) {
  const QSizeF measured = field.cell()->boundingSizeOfString(text, bounds);
  return QSize(int(std::ceil(measured.width() + 12)), int(std::ceil(measured.height() + 6)));
}

}  // namespace

ShowTipMessage* ShowTipMessage::share() {
  static ShowTipMessage* instance = new ShowTipMessage();  // lives for the whole process
  return instance;
}

ShowTipMessage::ShowTipMessage() {
  ownedField_ = std::make_unique<SkinTextField>(std::make_unique<MiddleTextFieldCell>());
  tipTextField_ = ownedField_.get();
  SkinTextField* field = tipTextField_;
  field->setGeometry(0, 0, 50, 20);
  QFont font = QApplication::font();
  font.setPixelSize(12);
  field->setFont(font);
  field->setFrame(false);
  field->setAlignment(Qt::AlignHCenter);
  field->cell()->setAlignment(Qt::AlignHCenter);
  // Dark text on a white field, as the bubble is white too.
  field->cell()->setTextColor(Qt::black);
  field->cell()->setBackgroundColor(Qt::white);
  field->cell()->setDrawsBackground(true);
  field->setEnabled(false);
}

ShowTipMessage::~ShowTipMessage() = default;

void ShowTipMessage::ensureWindow() {
  if (tipWindow_) return;
  tipWindow_ = MAAttachedWindow::initWithView(tipTextField_, QPointF(0, 0), nullptr,
                                              MAAttachedWindow::MAPositionTopLeft, 10.0);
  ownedField_.release();  // the bubble owns the field now
  MAAttachedWindow* w = tipWindow_.get();
  w->setBackgroundColor(Qt::white);
  w->setBorderWidth(10);
  w->setCornerRadius(10);
  w->setArrowBaseWidth(16);
  w->setArrowHeight(6);
  w->setHasArrow(true);
  // Above ordinary windows, like a menu; shown without taking the focus
  // unless asked.
  w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  // It hides while the application is not active.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, w,
                   [w](Qt::ApplicationState state) {
                     if (state != Qt::ApplicationActive) w->hide();
                   });
}

MAAttachedWindow* ShowTipMessage::aim(const QPointF& point, QWidget* window) {
  ensureWindow();
  MAAttachedWindow* w = tipWindow_.get();
  w->hide();
  w->setInWindow(window);
  w->setPoint(point);
  return w;
}

void ShowTipMessage::present(QWidget* view, bool takeFocus) {
  MAAttachedWindow* w = tipWindow_.get();
  if (foreignView_ && foreignView_ != view) {
    foreignView_->hide();
    foreignView_->deleteLater();
  }
  foreignView_ = view == tipTextField_ ? nullptr : view;
  tipTextField_->setVisible(view == tipTextField_);
  if (view->parentWidget() != w) view->setParent(w);
  view->show();
  w->setTipView(view);
  w->setPointSide(w->point(), MAAttachedWindow::MAPositionBottom);
  w->setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
  w->show();
  w->raise();
  if (takeFocus) w->activateWindow();
}

void ShowTipMessage::showTipWithStringPoint(const QString& text, const QPointF& point,
                                            QWidget* window) {
  MAAttachedWindow* w = aim(point, window);
  w->setBorderWidth(kTextBorderWidth);
  w->setCornerRadius(kTextCornerRadius);
  tipTextField_->setText(text);
  tipTextField_->resize(fieldSizeFor(*tipTextField_, text, QSizeF(1000, 20)));
  present(tipTextField_, false);
}

QPointF ShowTipMessage::anchorUnderControl(QWidget* control) {
  QWidget* window = control->window();
  const QPointF inWindow =
      control->mapTo(window, QPointF(control->width() / 2.0, control->height()));
  return QPointF(inWindow.x(), window->height() - inWindow.y());
}

void ShowTipMessage::showTipWithStringSendControl(const QString& text, QWidget* control) {
  if (!control) return;
  aim(anchorUnderControl(control), control->window());
  tipTextField_->setText(text);
  tipTextField_->resize(fieldSizeFor(*tipTextField_, text, QSizeF(50, 20)));
  present(tipTextField_, true);
}

void ShowTipMessage::showTipWithView(QWidget* view, QWidget* control) {
  if (!view || !control) return;
  aim(anchorUnderControl(control), control->window());
  present(view, true);
}

void ShowTipMessage::closeTipWindow() {
  if (tipWindow_) tipWindow_->hide();
}
