#pragma once
// The drawing cell of the hover button: the background slice of the state
// (normal, pointer over, pressed, disabled) from an atlas, drawn whole or in
// three or nine parts, a title whose colour follows the state, an optional
// icon slice beside the title and an optional badge in the top-right corner.
//
// A plain object: the button keeps its state flags and copies its title,
// font and enabled state in before drawing, so the cell's rules can be used
// (and tested) without a window. Geometry is in the coordinates of the view
// the cell draws into; hover buttons are flipped (y grows downwards).

#include "SkinTypes.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;

class MGHoverButtonCell {
 public:
  MGHoverButtonCell() = default;
  virtual ~MGHoverButtonCell() = default;
  MGHoverButtonCell(const MGHoverButtonCell&) = delete;
  MGHoverButtonCell& operator=(const MGHoverButtonCell&) = delete;

  // --- fields ------------------------------------------------------------
  int drawMode() const { return drawMode_; }
  void setDrawMode(int mode) { drawMode_ = mode; }
  QString imageName() const { return imageName_; }
  void setImageName(const QString& atlas) { imageName_ = atlas; }
  QString normalSliceName() const { return normalSliceName_; }
  void setNormalSliceName(const QString& name) { normalSliceName_ = name; }
  QString hoverSliceName() const { return hoverSliceName_; }
  void setHoverSliceName(const QString& name) { hoverSliceName_ = name; }
  QString downSliceName() const { return downSliceName_; }
  void setDownSliceName(const QString& name) { downSliceName_ = name; }
  QString disableSliceName() const { return disableSliceName_; }
  void setDisableSliceName(const QString& name) { disableSliceName_ = name; }

  QColor overTextColor() const { return overTextColor_; }
  void setOverTextColor(const QColor& c) { overTextColor_ = c; }
  QColor downTextColor() const { return downTextColor_; }
  void setDownTextColor(const QColor& c) { downTextColor_ = c; }
  // The normal title colour; the control text colour while none is set.
  QColor normalColor() const;
  bool hasNormalColor() const { return normalColor_.isValid(); }
  void setNormalColor(const QColor& c) { normalColor_ = c; }
  QColor disableColor() const { return disableColor_; }
  void setDisableColor(const QColor& c) { disableColor_ = c; }
  QColor bgColor() const { return bgColor_; }
  void setBgColor(const QColor& c) { bgColor_ = c; }

  bool mouseOver() const { return mouseOver_; }
  void setMouseOver(bool on) { mouseOver_ = on; }
  bool mouseDown() const { return mouseDown_; }
  void setMouseDown(bool on) { mouseDown_ = on; }
  // 1 latches the button when pressed; 0 an ordinary button. Only stored here.
  int buttonType() const { return buttonType_; }
  void setButtonType(int type) { buttonType_ = type; }
  bool lockButtonState() const { return lockButtonState_; }
  void setLockButtonState(bool on) { lockButtonState_ = on; }
  bool drawRedOval() const { return drawRedOval_; }
  void setDrawRedOval(bool on) { drawRedOval_ = on; }

  // When set, the title and icon are laid out in this rectangle instead of
  // the cell frame.
  std::optional<QRectF> textDrawRect() const { return textDrawRect_; }
  void setTextDrawRect(const std::optional<QRectF>& rect) { textDrawRect_ = rect; }

  QString iconImageName() const { return iconImageName_; }
  void setIconImageName(const QString& atlas) { iconImageName_ = atlas; }
  QString iconSliceName() const { return iconSliceName_; }
  void setIconSliceName(const QString& name) { iconSliceName_ = name; }
  QString hoverIconSliceName() const { return hoverIconSliceName_; }
  void setHoverIconSliceName(const QString& name) { hoverIconSliceName_ = name; }
  QString downIconSliceName() const { return downIconSliceName_; }
  void setDownIconSliceName(const QString& name) { downIconSliceName_ = name; }
  unsigned iconTitleSpace() const { return iconTitleSpace_; }
  void setIconTitleSpace(unsigned space) { iconTitleSpace_ = space; }
  QPointF iconOffset() const { return iconOffset_; }
  void setIconOffset(const QPointF& offset) { iconOffset_ = offset; }

  // What the platform's button cell holds: title, its current foreground
  // colour (invalid: the control text colour), font, enabled state.
  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  QColor titleColor() const { return titleColor_; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }

  // --- state rules -------------------------------------------------------
  struct Look {
    SkinCellState state = SkinCellState::Normal;
    QString sliceName;
    QColor titleColor;  // invalid: the title keeps its colour
  };
  // The look of the current flags: enabled and pointer over wins over
  // enabled and pressed, then normal; disabled uses the disabled slice (the
  // normal one when that is empty) and the disabled colour (else normal).
  Look currentLook() const;
  // The background slice of the current state; gives the title its colour.
  QString currentSliceNameWithSetTextColor();
  // The icon slice of the current state (pressed before hover).
  virtual QString curIconImageName() const;
  // The whole title takes this foreground colour.
  void changeTextColor(const QColor& color) { titleColor_ = color; }

  // --- geometry ----------------------------------------------------------
  struct TitleLayout {
    bool intoFrame = false;  // the title is drawn into `titleRect` (too wide)
    QRectF titleRect;        // origin: where the title's box starts; size: the title's
    bool hasIcon = false;
    QRectF iconRect;         // at the icon's own size
    QRectF answer;           // the title's origin with the frame's size
  };
  // Title (size `titleSize`) and, when `withIcon`, an icon of `iconSize`,
  // laid out in `frame`.
  static TitleLayout titleLayout(const QRectF& frame, const QSizeF& titleSize, bool withIcon, const QSizeF& iconSize,
                                 unsigned iconTitleSpace, const QPointF& iconOffset);
  // The badge: 7 x 7 at (frame width - 12, frame y + 5) in a flipped view,
  // (frame width - 12, frame height - 12) otherwise.
  static QRectF badgeRect(const QRectF& frame, bool flipped);
  static QColor badgeColor() { return QColor(255, 113, 0); }

  // Size of the title as drawn with the cell's font.
  QSizeF titleSize() const;

  // --- drawing -----------------------------------------------------------
  // Background, badge and title into `frame` (flipped view coordinates).
  virtual void drawWithFrame(QPainter* painter, const QRectF& frame, bool flipped = true);
  // Answers the rectangle the title was drawn at (its origin, frame's size).
  QRectF drawTitle(QPainter* painter, const QRectF& frame, bool flipped = true);

 private:
  int drawMode_ = 0;
  QString imageName_;
  QString normalSliceName_, hoverSliceName_, downSliceName_, disableSliceName_;
  QColor overTextColor_, downTextColor_, normalColor_, disableColor_, bgColor_;
  bool mouseOver_ = false;
  bool mouseDown_ = false;
  int buttonType_ = 0;
  bool lockButtonState_ = false;
  bool drawRedOval_ = false;
  std::optional<QRectF> textDrawRect_;
  QString iconImageName_, iconSliceName_, hoverIconSliceName_, downIconSliceName_;
  unsigned iconTitleSpace_ = 0;
  QPointF iconOffset_;

  QString title_;
  QColor titleColor_;
  QFont font_;
  bool enabled_ = true;
};
