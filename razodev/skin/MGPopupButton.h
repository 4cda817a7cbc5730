#pragma once
// A skinned push button with two actions: a click on its body sends the
// ordinary action; a click on the 30-point strip at its right end sends the
// popup action to the popup target (the owner opens its own menu there).
// It draws itself: a background stretched from three pieces per state, an
// icon slice near the left edge and the title after it.
//
// Geometry and the click rules are static functions working in the button's
// own bottom-up coordinates (origin at the bottom left, y upwards); the
// widget converts at its paint and mouse boundary.

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "SkinTypes.h"

class CMMenu;

class MGPopupButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr qreal kPopupStripWidth = 30;

  explicit MGPopupButton(QWidget* parent = nullptr);
  ~MGPopupButton() override;

  // The default look: icon slices "Slice-picture-72_" / "Slice-picture-74_"
  // of "MainSlice" when showIcon, none otherwise; the background pieces cut
  // from the three state slices with caps 2, 1 and 0 (arrow shown) or 4
  // (no arrow); the title font at 11 points.
  void initDefaultImages(bool showArrow, bool showIcon);
  void changeShowArrow(bool showArrow);
  void changeShowArrow(bool showArrow, bool showIcon);

  // Left, centre, right background pieces of the current state; empty when
  // the list holds fewer than three images.
  QVector<QImage> currentBgImage() const;
  QImage currentIconImage() const;

  // Gives the whole title that colour (nothing for an invalid colour or an
  // empty title).
  void changeTextColor(const QColor& color);
  QColor textColor() const { return titleColor_; }

  // The title (the button's text).
  QString title() const { return text(); }
  void setTitle(const QString& title) { setText(title); }

  // Ordinary action (sent with this button as sender) and its target; the
  // popup action and its target (not owned). An action runs without a
  // target too (it is bound to its receiver); the popup action is dropped
  // once its target has been destroyed.
  QObject* target() const { return target_; }
  void setTarget(QObject* target) { target_ = target; }
  SkinAction action() const { return action_; }
  void setAction(SkinAction action) { action_ = std::move(action); }
  QObject* popTarget() const { return popTarget_; }
  void setPopTarget(QObject* target) {
    popTarget_ = target;
    hasPopTarget_ = target != nullptr;
  }
  SkinAction popupAction() const { return popupAction_; }
  void setPopupAction(SkinAction action) { popupAction_ = std::move(action); }

  QVector<QImage> bgImages() const { return bgImages_; }
  void setBgImages(const QVector<QImage>& images) {
    bgImages_ = images;
    update();
  }

  // Held for the owner; the button itself does not use it.
  std::shared_ptr<CMMenu> popupMenu() const { return popupMenu_; }
  void setPopupMenu(std::shared_ptr<CMMenu> menu) { popupMenu_ = std::move(menu); }

  QString iconImageName() const { return iconImageName_; }
  void setIconImageName(const QString& name) {
    iconImageName_ = name;
    update();
  }
  QString normalIconName() const { return normalIconName_; }
  void setNormalIconName(const QString& name) {
    normalIconName_ = name;
    update();
  }
  QString highlightIconName() const { return highlightIconName_; }
  void setHighlightIconName(const QString& name) {
    highlightIconName_ = name;
    update();
  }
  QString downIconName() const { return downIconName_; }
  void setDownIconName(const QString& name) {
    downIconName_ = name;
    update();
  }

  bool isHighlight() const { return isHighlight_; }
  bool isPressed() const { return isPressed_; }
  // The popup strip worked out at the last mouse-up inside the button.
  QRectF popupRect() const { return popupRect_; }

  QSize sizeHint() const override;

  // ---- rules, in bottom-up coordinates of a button of size `bounds` ----

  // (width - 30, 0, 30, height).
  static QRectF popupRectForBounds(const QSizeF& bounds);
  // Inside a rectangle as the mouse sees it in bottom-up coordinates:
  // x in [minX, maxX), y in (minY, maxY].
  static bool mouseInRect(const QPointF& point, const QRectF& rect);

  enum class ClickResult { Nothing, PopupAction, Action };
  // What a mouse-up at `point` sends: nothing outside the bounds; the popup
  // action inside the strip when the button has an ordinary target and a
  // popup action; the ordinary action otherwise.
  static ClickResult clickResultAt(const QSizeF& bounds, const QPointF& point, bool hasTarget,
                                   bool hasPopupAction);

  // First index of the state's three background images, or -1 when the
  // list cannot give them: fewer than three images draw nothing; a state
  // whose three images are missing draws the normal ones.
  static int backgroundStartIndex(int imageCount, bool enabled, bool highlight, bool pressed);
  static QString iconNameFor(bool highlight, bool pressed, const QString& normal,
                             const QString& highlightName, const QString& down);
  // The nine default background pieces, cut from the three state slices
  // that `slice` answers (a missing slice adds nothing).
  static QVector<QImage> defaultBackgroundImages(
      bool showArrow, const std::function<QImage(const QString& name)>& slice);

  struct Layout {
    QRectF left, centre, right;  // background pieces
    QRectF icon;                 // empty when there is no icon
    QRectF title;
  };
  static Layout layoutFor(const QSizeF& bounds, const QSizeF& leftSize, const QSizeF& centreSize,
                          const QSizeF& rightSize, const QSizeF& iconSize, const QSizeF& titleSize);
  // A bottom-up rectangle of a button `height` high in top-down coordinates.
  static QRectF toWidget(const QRectF& rect, qreal height);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void sendAction();

  QPointer<QObject> popTarget_;
  bool hasPopTarget_ = false;
  SkinAction popupAction_;
  QPointer<QObject> target_;
  SkinAction action_;
  bool isHighlight_ = false;
  bool isPressed_ = false;
  QRectF popupRect_;
  QString iconImageName_;
  QString normalIconName_, highlightIconName_, downIconName_;
  QVector<QImage> bgImages_;
  std::shared_ptr<CMMenu> popupMenu_;
  QColor titleColor_;
};
