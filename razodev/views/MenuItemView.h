#pragma once
// A row of a custom menu: an icon (a second icon while selected or hovered),
// a title, a blue background while the pointer is over it or while it is
// selected, and an action sent when it is pressed. The row marks itself
// selected on a press but never clears that; its owner clears the others.
//
// The geometry functions work in the row's own coordinates with y growing
// upwards from its bottom edge; painting converts at the boundary.
//
// The action is sent only for an enabled row that has a target (a row whose
// target has gone away sends nothing); the row itself is the sender.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "SkinTypes.h"

class MenuItemView : public QWidget {
  Q_OBJECT

 public:
  explicit MenuItemView(QWidget* parent = nullptr);
  // A row with that frame (parent coordinates).
  explicit MenuItemView(const QRect& frame, QWidget* parent = nullptr);
  ~MenuItemView() override;

  QString title() const { return title_; }
  void setTitle(const QString& title);
  QImage icon() const { return icon_; }
  void setIcon(const QImage& icon);
  QImage alterIcon() const { return alterIcon_; }
  void setAlterIcon(const QImage& icon);
  // The background used by the last drawing.
  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& color) { bgColor_ = color; }
  bool isSelected() const { return selected_; }
  void setIsSelected(bool selected);
  bool isEnable() const { return enabled_; }
  void setIsEnable(bool enable);
  bool isHover() const { return hover_; }
  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  SkinAction selector() const { return selector_; }
  void setSelector(SkinAction action) { selector_ = std::move(action); }
  int tagValue() const { return tagValue_; }
  void setTagValue(int tag) { tagValue_ = tag; }
  bool acceptsFirstResponder() const { return true; }

  // Sends the action to the target when the row is enabled.
  void sendTargetAction();

  // The background of a row in that state: blue (9, 141, 255) when enabled
  // and selected or hovered, else grey 221.
  static QColor backgroundColor(bool enabled, bool selected, bool hovered);
  // The title's colour in every state: (52, 49, 58).
  static QColor titleColor();
  // The title measured as the row measures it (11-point font, 200 by 26).
  static QSizeF measureTitle(const QString& title);
  // The icon's rectangle: x 10, centred in the row's height.
  static QRectF iconRect(qreal rowHeight, const QSizeF& iconSize);
  // The title's rectangle: after the normal icon's width + 16, centred.
  static QRectF titleRect(qreal rowHeight, qreal normalIconWidth, const QSizeF& textSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  QRectF toWidget(const QRectF& r) const;

  QString title_;
  QImage icon_;
  QImage alterIcon_;
  QColor bgColor_;
  bool selected_ = false;
  bool enabled_ = true;
  bool hover_ = false;
  QPointer<QObject> target_;
  SkinAction selector_;
  int tagValue_ = 0;
};
