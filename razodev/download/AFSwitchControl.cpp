/*
 * Keeps an on/off value behind a named binding and draws it as a sliding switch. Reads and writes
 * go through valueForBinding() and setValueForBinding(), which pick either the bound object's
 * property or a value stored in the binding's own entry. A change comes back through
 * valueDidChange(), from the bound object's notify signal or by a direct call, and moves the knob
 * offset there. The mouse handlers work on that same offset: a press on the knob starts tracking,
 * moves set the offset directly, and the release turns it into a state.
 */
#include "AFSwitchControl.h"

#include <QMetaProperty>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

#include "UIManager.h"

AFSwitchControl::AFSwitchControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  resize(sizeHint());
  animation_ = new QPropertyAnimation(this, "offset", this);
  animation_->setDuration(kAnimationMs);
}

AFSwitchControl::~AFSwitchControl() {
  animation_->stop();
  // The names are copied first because unbind() erases from the hash, which would upset a loop
  // running over it.
  const QStringList names = bindingInfo_.keys();
  for (const QString& name : names) unbind(name);
  bindingInfo_.clear();
}

int AFSwitchControl::state() const {
  return valueForBinding(QLatin1String(kValueBinding)).toBool() ? 1 : 0;
}

void AFSwitchControl::setState(int state) {
  setValueForBinding(QVariant(state), QLatin1String(kValueBinding));
  if (delegate_) delegate_->switchChangedStatus(this);
}

void AFSwitchControl::setOffset(double offset) {
  offset_ = offset;
  update();
}

void AFSwitchControl::animateOffsetTo(double offset) {
  animation_->stop();
  animation_->setStartValue(offset_);
  animation_->setEndValue(offset);
  animation_->start();
}

bool AFSwitchControl::isAnimating() const {
  return animation_->state() == QAbstractAnimation::Running;
}

// ---- bindings ----

void AFSwitchControl::bind(const QString& binding, QObject* object, const QByteArray& keyPath,
                           std::shared_ptr<AFValueTransformer> transformer) {
  // An entry that only holds an unbound value is not "bound", so it skips this step and is
  // overwritten by the insert below, losing its stored value.
  if (isBound(binding)) unbind(binding);
  BindingInfo info;
  info.observedObject = object;
  info.keyPath = keyPath;
  info.transformer = std::move(transformer);
  info.bound = object != nullptr;
  if (object) {
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfProperty(keyPath.constData());
    // Without a notify signal the connection stays empty. setValueForBinding() tests for that and
    // then moves the knob itself.
    if (index >= 0 && meta->property(index).hasNotifySignal()) {
      const int slot = metaObject()->indexOfSlot("boundValueChanged()");
      info.connection =
          QMetaObject::connect(object, meta->property(index).notifySignalIndex(), this, slot);
    }
  }
  bindingInfo_.insert(binding, info);
  if (binding == QLatin1String(kValueBinding)) {
    animation_->stop();
    setOffset(state() ? 1.0 : 0.0);
  }
  update();
}

void AFSwitchControl::unbind(const QString& binding) {
  auto it = bindingInfo_.find(binding);
  if (it == bindingInfo_.end()) return;
  if (it->connection) QObject::disconnect(it->connection);
  bindingInfo_.erase(it);
  update();
}

bool AFSwitchControl::isBound(const QString& binding) const {
  auto it = bindingInfo_.constFind(binding);
  return it != bindingInfo_.constEnd() && it->bound;
}

QObject* AFSwitchControl::controllerForBinding(const QString& binding) const {
  return bindingInfo_.value(binding).observedObject;
}

QByteArray AFSwitchControl::keyPathForBinding(const QString& binding) const {
  return bindingInfo_.value(binding).keyPath;
}

std::shared_ptr<AFValueTransformer> AFSwitchControl::valueTransformerForBinding(
    const QString& binding) const {
  return bindingInfo_.value(binding).transformer;
}

QVariant AFSwitchControl::valueForBinding(const QString& binding) const {
  auto it = bindingInfo_.constFind(binding);
  if (it == bindingInfo_.constEnd()) return QVariant();
  if (!it->bound) return it->unboundValue;
  if (!it->observedObject) return QVariant();
  const QVariant raw = it->observedObject->property(it->keyPath.constData());
  if (it->transformer && it->transformer->transformedValue)
    return it->transformer->transformedValue(raw);
  return raw;
}

void AFSwitchControl::setValueForBinding(const QVariant& value, const QString& binding) {
  // The [] operator creates an entry for an unknown name. It starts with bound false, so the value
  // lands in unboundValue, where valueForBinding() finds it.
  BindingInfo& info = bindingInfo_[binding];
  QVariant stored = value;
  if (info.transformer && info.transformer->reverseTransformedValue)
    stored = info.transformer->reverseTransformedValue(value);
  if (info.bound) {
    // The bound object's notify signal moves the knob; without one it moves
    // here.
    if (info.observedObject) info.observedObject->setProperty(info.keyPath.constData(), stored);
    // tracking_ is true while the pointer holds the knob; the value then changes without an
    // animation that would pull against the drag.
    if (!info.connection && binding == QLatin1String(kValueBinding)) valueDidChange(!tracking_);
    return;
  }
  info.unboundValue = stored;
  if (binding == QLatin1String(kValueBinding)) valueDidChange(!tracking_);
}

void AFSwitchControl::boundValueChanged() { valueDidChange(!tracking_); }

void AFSwitchControl::valueDidChange(bool animate) {
  const double target = state() ? 1.0 : 0.0;
  if (animate && isVisible())
    animateOffsetTo(target);
  else {
    // A running animation is stopped first, or its next step would overwrite the offset set here.
    animation_->stop();
    setOffset(target);
  }
  update();
}

// ---- geometry and drawing ----

QRectF AFSwitchControl::trackRect() const { return QRectF(rect()); }

QRectF AFSwitchControl::knobRect() const {
  const QRectF t = trackRect();
  // The knob travels the track width less its own. At 75 wide, offset 0 puts its left edge at 0,
  // offset 0.5 at 18.5 and offset 1 at 37.
  return QRectF(t.left() + (t.width() - kKnobWidth) * offset_, t.center().y() - kKnobHeight / 2,
                kKnobWidth, kKnobHeight);
}

QString AFSwitchControl::sliceName() const {
  return state() ? QStringLiteral("mainform-73") : QStringLiteral("mainform-75");
}

void AFSwitchControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QImage image = UIManager::sliceNamedInMain(sliceName());
  if (!image.isNull()) p.drawImage(QRectF(rect()), image);
}

// ---- the mouse ----

void AFSwitchControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  const int was = state();
  // The delegate takes the press before any hit test, so while the switch is off neither a drag
  // nor a track click starts here.
  if (!was && delegate_ && delegate_->answersSwitchWillChangeStatus()) {
    delegate_->switchWillChangeStatus(this);
    return;
  }
  const QRectF k = knobRect();
  const QPointF p = event->position();
  if (k.contains(p)) {
    tracking_ = true;
    dragged_ = false;
    // A quarter of the way is enough to flip: an on knob dragged to 0.7 turns off, an off knob
    // dragged to 0.3 turns on.
    threshold_ = was ? 0.75 : 0.25;
    grabDistance_ = p.x() - (k.x() + kKnobWidth / 2);
    animation_->stop();
    return;
  }
  // A press beside the knob counts only on the side it would move to; elsewhere it does nothing.
  if (was && k.x() > p.x())
    setState(0);
  else if (!was && p.x() > k.x() + kKnobWidth)
    setState(1);
}

void AFSwitchControl::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return QWidget::mouseMoveEvent(event);
  const QRectF t = trackRect();
  const double c = event->position().x() - grabDistance_;
  const double lo = t.left() + kKnobWidth / 2;
  // lo and hi bound the knob's centre. At 75 wide they are 19 and 56, so a centre at 37.5 gives
  // offset 0.5.
  const double hi = t.right() - kKnobWidth / 2;
  double offset = 0;
  if (c <= lo)
    offset = 0;
  else if (c >= hi)
    offset = 1;
  else
    offset = (c - lo) / (hi - lo);
  setOffset(offset);
  dragged_ = true;
}

void AFSwitchControl::mouseReleaseEvent(QMouseEvent* event) {
  if (!tracking_) return QWidget::mouseReleaseEvent(event);
  // Cleared before setState(), so that the resulting change is animated.
  tracking_ = false;
  if (!dragged_) {
    setState(state() ? 0 : 1);
    return;
  }
  const int next = offset_ >= threshold_ ? 1 : 0;
  setState(next);
  // A drag that ends where it started leaves the knob where the pointer put it.
  valueDidChange(true);
}

void AFSwitchControl::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) update();
  QWidget::changeEvent(event);
}
