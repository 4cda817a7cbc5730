#pragma once

#include <QColor>
#include <QWidget>

class EditBackgroundViewDelegate;

// The grey container of the editing windows' player, bar and timeline: a
// plain fill that tells its delegate when the pointer enters or leaves it.
class EditBackgroundView : public QWidget {
 public:
  static QColor defaultColor() { return QColor(66, 66, 66); }

  explicit EditBackgroundView(QWidget* parent = nullptr);

  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& color);  // redraws
  // Not owned.
  EditBackgroundViewDelegate* delegate() const { return delegate_; }
  void setDelegate(EditBackgroundViewDelegate* delegate) { delegate_ = delegate; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  EditBackgroundViewDelegate* delegate_ = nullptr;
  QColor backgroundColor_ = defaultColor();
};
