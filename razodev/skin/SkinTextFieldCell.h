#pragma once
// The plain text field cell the kit's text cells build on: a value, a
// placeholder, a font, a colour and an alignment, drawn into a frame of a
// widget's (top-down) coordinates. Subclasses change where the title goes,
// where the editor sits and what is painted behind the text.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

class SkinTextFieldCell {
 public:
  SkinTextFieldCell() = default;
  virtual ~SkinTextFieldCell() = default;

  QString stringValue() const { return value_; }
  void setStringValue(const QString& value) { value_ = value; }
  QString placeholderString() const { return placeholder_; }
  void setPlaceholderString(const QString& text) { placeholder_ = text; }
  // Colour of the placeholder; invalid means the standard grey.
  QColor placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const QColor& c) { placeholderColor_ = c; }
  QFont font() const { return font_; }
  void setFont(const QFont& font) { font_ = font; }
  virtual QColor textColor() const { return textColor_; }
  void setTextColor(const QColor& c) { textColor_ = c; }
  Qt::Alignment alignment() const { return alignment_; }
  void setAlignment(Qt::Alignment a) { alignment_ = a; }
  // Draws the single line of text centred in the height of the title
  // rectangle instead of at its top. Changes nothing else and does not
  // redraw (the owner repaints when it wants).
  bool isVerticalCentered() const { return verticalCentered_; }
  void setVerticalCentered(bool centered) { verticalCentered_ = centered; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  virtual bool drawsBackground() const { return drawsBackground_; }
  void setDrawsBackground(bool draws) { drawsBackground_ = draws; }
  QColor backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(const QColor& c) { backgroundColor_ = c; }

  // The horizontal inset of the standard title rectangle.
  static constexpr qreal kTitleInset = 2.0;

  // Where the title is drawn: the bounds narrowed by kTitleInset at each side.
  virtual QRectF titleRectForBounds(const QRectF& bounds) const;
  // Where the content lies; the same as the title rectangle here.
  virtual QRectF drawingRectForBounds(const QRectF& bounds) const;
  // The size the cell needs for its value (one line plus the insets), never
  // larger than the bounds' height.
  virtual QSizeF cellSizeForBounds(const QRectF& bounds) const;
  // The frame an editor is given when editing or selecting in `frame`.
  virtual QRectF editingFrameForFrame(const QRectF& frame) const;

  // Measures: the string's single-line size, and its size when laid out in
  // `constraint` (wrapping at the constraint's width).
  QSizeF sizeOfString(const QString& text) const;
  QSizeF boundingSizeOfString(const QString& text, const QSizeF& constraint) const;

  // The editor's insertion point colour; invalid means the standard one.
  virtual QColor insertionPointColor() const { return QColor(); }
  // Whether the focus ring is shown around the field while it is edited.
  virtual bool drawsFocusRing() const { return true; }
  // Fill behind a highlighted (selected) cell; invalid means none.
  virtual QColor highlightColor() const { return QColor(); }

  virtual void drawWithFrame(QPainter* painter, const QRectF& frame) const;
  // What is painted behind the interior; the background colour when the cell
  // draws its background.
  virtual void drawBackgroundWithFrame(QPainter* painter, const QRectF& frame) const;
  virtual void drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const;

 protected:
  // Draws `text` (value or placeholder) in `rect` with the cell's alignment,
  // on one line, clipped to the rectangle.
  void drawText(QPainter* painter, const QRectF& rect, const QString& text,
                const QColor& color) const;
  QColor effectivePlaceholderColor() const;

 private:
  QString value_;
  QString placeholder_;
  QColor placeholderColor_;
  QFont font_;
  QColor textColor_ = Qt::black;
  Qt::Alignment alignment_ = Qt::AlignLeft;
  bool enabled_ = true;
  bool verticalCentered_ = false;
  bool drawsBackground_ = false;
  QColor backgroundColor_ = Qt::white;
};
