#pragma once
// A standard button with an up or down icon drawn at a set point over it.
// The text rectangle and the text attributes are kept for the owner only.

#include "SkinTypes.h"

#include <QImage>
#include <QPointF>
#include <QPushButton>
#include <QRectF>
#include <QVariantMap>

class OVToolButton : public QPushButton {
  Q_OBJECT
 public:
  explicit OVToolButton(QWidget* parent = nullptr);

  void setAction(SkinAction action) { action_ = std::move(action); }

  void setUpIcon(const QImage& icon);
  void setDownIcon(const QImage& icon);
  // Top-left corner of the icon in the button.
  void setIconPoint(const QPointF& point);
  QPointF getIconPoint() const { return iconPoint_; }
  void setTextRect(const QRectF& rect) { textRect_ = rect; }
  QRectF getTextRect() const { return textRect_; }
  void setAttributesUp(const QVariantMap& attributes) { attributesUp_ = attributes; }
  QVariantMap attributesUp() const { return attributesUp_; }
  void setAttributesDown(const QVariantMap& attributes) { attributesDown_ = attributes; }
  QVariantMap attributesDown() const { return attributesDown_; }
  // The down state: the down icon is drawn.
  void setButtonStatus(bool down);
  bool buttonStatus() const { return down_; }

  // The icon of the current state.
  QImage currentIcon() const { return down_ ? downIcon_ : upIcon_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SkinAction action_;
  QImage upIcon_, downIcon_;
  QPointF iconPoint_;
  QRectF textRect_;
  QVariantMap attributesUp_, attributesDown_;
  bool down_ = false;
};
