#pragma once
// A label that sends an action to a target on a single click.

#include "SkinTypes.h"

#include <QLabel>
#include <QPointer>

class TWClickTextField : public QLabel {
  Q_OBJECT

 public:
  explicit TWClickTextField(QWidget* parent = nullptr);

  // Target (not owned; forgotten when it is destroyed) and action sent with
  // the field as sender.
  void setClickTarget(QObject* target, SkinAction action);
  bool enableClick() const { return enableClick_; }
  void setEnableClick(bool enable) { enableClick_ = enable; }

  QString stringValue() const { return text(); }
  void setStringValue(const QString& value);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  QPointer<QObject> target_;
  SkinAction action_;
  bool enableClick_ = true;
};
