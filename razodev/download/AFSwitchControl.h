#pragma once
// An on/off slide switch. Its value lives behind the binding "value": either
// bound to a property of another object (with an optional value transformer
// between the two) or, unbound, kept by the switch itself. The knob slides
// between the off end (offset 0) and the on end (offset 1); the look is one
// of two skin pictures that carry the knob.
//
// A delegate hears of every change and may take over the switching-on click
// (it then decides and calls setState()).
//
// Main thread only.

#include <QHash>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class AFSwitchControl;
class QPropertyAnimation;

class AFSwitchControlDelegate {
 public:
  virtual ~AFSwitchControlDelegate() = default;
  // Whether switchWillChangeStatus() is answered: a delegate that answers it
  // decides about every click on the switch while it is off.
  virtual bool answersSwitchWillChangeStatus() const { return false; }
  virtual void switchWillChangeStatus(AFSwitchControl* control) { (void)control; }
  // After every setState().
  virtual void switchChangedStatus(AFSwitchControl* control) { (void)control; }
};

// Converts between the bound object's value and the switch's value.
struct AFValueTransformer {
  std::function<QVariant(const QVariant&)> transformedValue;
  std::function<QVariant(const QVariant&)> reverseTransformedValue;
};

class AFSwitchControl : public QWidget {
  Q_OBJECT
  Q_PROPERTY(double offset READ offset WRITE setOffset)

 public:
  static constexpr const char* kValueBinding = "value";
  static constexpr const char* kUnboundValueKey = "AFUnboundValue";
  static constexpr double kKnobWidth = 38;
  static constexpr double kKnobHeight = 23;
  static constexpr int kAnimationMs = 150;

  explicit AFSwitchControl(QWidget* parent = nullptr);
  ~AFSwitchControl() override;

  AFSwitchControlDelegate* delegate() const { return delegate_; }
  void setDelegate(AFSwitchControlDelegate* delegate) { delegate_ = delegate; }

  // 1 when the value is true, else 0.
  int state() const;
  // Stores the value through the binding, then tells the delegate.
  void setState(int state);

  double offset() const { return offset_; }
  void setOffset(double offset);
  // Slides the knob to the offset over kAnimationMs.
  void animateOffsetTo(double offset);
  bool isAnimating() const;

  // Binds "value" to the property `keyPath` of `object` (which should have a
  // notify signal for the switch to follow it). Replaces an earlier binding;
  // the knob jumps to the current value.
  void bind(const QString& binding, QObject* object, const QByteArray& keyPath,
            std::shared_ptr<AFValueTransformer> transformer = nullptr);
  void unbind(const QString& binding);
  bool isBound(const QString& binding) const;
  QObject* controllerForBinding(const QString& binding) const;
  QByteArray keyPathForBinding(const QString& binding) const;
  std::shared_ptr<AFValueTransformer> valueTransformerForBinding(const QString& binding) const;
  // The bound value (transformed), or the switch's own when unbound.
  QVariant valueForBinding(const QString& binding) const;
  void setValueForBinding(const QVariant& value, const QString& binding);

  // The track the knob moves in, and the knob at the current offset.
  QRectF trackRect() const;
  QRectF knobRect() const;
  // The skin slice drawn for the current state.
  QString sliceName() const;

  QSize sizeHint() const override { return QSize(75, 23); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private slots:
  void boundValueChanged();

 private:
  struct BindingInfo {
    QPointer<QObject> observedObject;
    QByteArray keyPath;
    std::shared_ptr<AFValueTransformer> transformer;
    QMetaObject::Connection connection;
    QVariant unboundValue;
    bool bound = false;
  };
  void valueDidChange(bool animate);

  AFSwitchControlDelegate* delegate_ = nullptr;
  QHash<QString, BindingInfo> bindingInfo_;
  double offset_ = 0;
  QPropertyAnimation* animation_ = nullptr;
  // Tracking a press on the knob.
  bool tracking_ = false;
  bool dragged_ = false;
  double threshold_ = 0.25;
  double grabDistance_ = 0;
};
