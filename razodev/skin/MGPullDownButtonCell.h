#pragma once
// The look of a pull-down button: a background slice, an icon slice at the
// left, an arrow slice at the right and the title between them, each chosen
// by the cell's state. Built-in icon styles answer the slice names of the
// application's standard pull-downs.
//
// The cell is a plain object so that its rules (state, slice names, colours,
// component rectangles) can be used and checked without a window; the
// button (MGPullDownButton) holds one and paints through it.
//
// Draw modes of the background: 0 the whole slice stretched over the frame,
// 1 three parts, any other value nine parts.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

class MGPullDownButtonCell {
 public:
  enum Component { IconComponent = 0, ArrowComponent = 1, TitleComponent = 2 };
  enum class State { Normal, Hovered, Pressed, Disabled };

  // Draw mode 1, icon style 4, arrow shown, title drawn.
  MGPullDownButtonCell();
  virtual ~MGPullDownButtonCell() = default;

  // Background drawing mode; answers 2 for icon styles 4 and 5.
  qint64 drawMode() const;
  void setDrawMode(qint64 mode) { drawMode_ = mode; }

  // Atlas of every slice of the cell.
  QString imageName() const;
  void setImageName(const QString& name) { imageName_ = name; }

  QString normalIconSliceName() const;
  QString hoveredIconSliceName() const;
  QString highlightIconSliceName() const;
  QString disabledIconSliceName() const;
  void setNormalIconSliceName(const QString& name) { normalIcon_ = name; }
  void setHoveredIconSliceName(const QString& name) { hoveredIcon_ = name; }
  void setHighlightIconSliceName(const QString& name) { highlightIcon_ = name; }
  void setDisabledIconSliceName(const QString& name) { disabledIcon_ = name; }

  QString normalArrowSliceName() const;
  QString hoveredArrowSliceName() const;
  QString highlightArrowSliceName() const;
  QString disabledArrowSliceName() const;
  void setNormalArrowSliceName(const QString& name) { normalArrow_ = name; }
  void setHoveredArrowSliceName(const QString& name) { hoveredArrow_ = name; }
  void setHighlightArrowSliceName(const QString& name) { highlightArrow_ = name; }
  void setDisabledArrowSliceName(const QString& name) { disabledArrow_ = name; }

  QString normalBGImageSliceName() const;
  QString hoveredBGImageSliceName() const;
  QString highlightBGImageSliceName() const;
  QString disabledBGImageSliceName() const;
  void setNormalBGImageSliceName(const QString& name) { normalBG_ = name; }
  void setHoveredBGImageSliceName(const QString& name) { hoveredBG_ = name; }
  void setHighlightBGImageSliceName(const QString& name) { highlightBG_ = name; }
  void setDisabledBGImageSliceName(const QString& name) { disabledBG_ = name; }

  qint64 iconStyle() const { return iconStyle_; }
  void setIconStyle(qint64 style) { iconStyle_ = style; }
  void setIconStyleLink(qint64 style) { setIconStyle(style); }

  // Title colours (an invalid colour means none); icon style 4 answers the
  // kit's dark text colour for all three.
  QColor titleColor() const;
  QColor highlightTitleColor() const;
  QColor disabledTitleColor() const;
  void setTitleColor(const QColor& c) { titleColor_ = c; }
  void setHighlightTitleColor(const QColor& c) { highlightTitleColor_ = c; }
  void setDisabledTitleColor(const QColor& c) { disabledTitleColor_ = c; }

  bool isHovered() const { return hovered_; }
  bool hovered() const { return hovered_; }
  void setHovered(bool hovered) { hovered_ = hovered; }

  bool showArrow() const { return showArrow_; }
  void setShowArrow(bool show) { showArrow_ = show; }

  bool isIconOnly() const { return iconOnly_; }
  void setIconOnly(bool iconOnly) { iconOnly_ = iconOnly; }

  // What every button cell has: title, font, alignment, enabled and
  // pressed ("highlighted") state.
  QString title() const { return title_; }
  void setTitle(const QString& title) { title_ = title; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment a) { alignment_ = a; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { highlighted_ = highlighted; }

  // The state, decided in the order disabled, pressed, hovered, normal.
  static State stateFor(bool enabled, bool highlighted, bool hovered);
  State state() const { return stateFor(enabled_, highlighted_, hovered_); }

  // The name of `state` among the four per-state names.
  static QString nameForState(State state, const QString& normal, const QString& hovered,
                              const QString& highlight, const QString& disabled);
  QString currentIconSliceName() const;
  QString currentArrowSliceName() const;
  QString currentBGImageSliceName() const;

  // Slices of the current state from the atlas `imageName()` (null when the
  // name is empty or unknown).
  QImage currentIconImage() const;
  QImage currentArrowImage() const;
  // Title colour of the current state; white when the chosen colour is none.
  QColor currentTitleColor() const;
  static QColor titleColorFor(State state, const QColor& normal, const QColor& highlight,
                              const QColor& disabled);

  // Rectangle of a component (icon 0, arrow 1, title 2, others empty) in a
  // cell frame, for icon and arrow of the given sizes (zero when there is no
  // image). The arrow lies just outside the cell when it is not shown.
  static QRectF componentFrame(int component, const QRectF& cellFrame, const QSizeF& iconSize,
                               const QSizeF& arrowSize, bool showArrow);
  // The same with the current icon and arrow.
  QRectF frameForComponents(int component, const QRectF& cellFrame) const;

  // Painting into a widget's (top-down) coordinates. drawWithFrame draws the
  // whole cell; when disabled it leaves the painter's opacity at 0.5.
  void drawWithFrame(QPainter* painter, const QRectF& cellFrame) const;
  void drawBackgroundWithFrame(QPainter* painter, const QRectF& cellFrame) const;
  void drawIconWithFrame(QPainter* painter, const QRectF& iconFrame) const;
  void drawArrowWithFrame(QPainter* painter, const QRectF& arrowFrame) const;
  void drawTitleWithFrame(QPainter* painter, const QRectF& titleFrame) const;
  void drawBackgroundWithSliceName(QPainter* painter, const QString& sliceName,
                                   const QString& imageName, const QRectF& frame) const;

  // A slice of an atlas as the cell sees it (the skin registry's answer).
  static QImage sliceImage(const QString& sliceName, const QString& imageName);

 private:
  qint64 drawMode_ = 1;
  QString imageName_;
  QString normalIcon_, hoveredIcon_, highlightIcon_, disabledIcon_;
  QString normalArrow_, hoveredArrow_, highlightArrow_, disabledArrow_;
  QString normalBG_, hoveredBG_, highlightBG_, disabledBG_;
  qint64 iconStyle_ = 4;
  QColor titleColor_, highlightTitleColor_, disabledTitleColor_;
  bool hovered_ = false;
  bool showArrow_ = true;
  bool iconOnly_ = false;

  QString title_;
  QFont font_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  bool enabled_ = true;
  bool highlighted_ = false;
};
