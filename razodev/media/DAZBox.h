#pragma once
// The titled group box of the settings windows: it draws its own background
// (fill colour, gradient or pattern, as its draw option says), its title at
// a chosen x, a baseline along its bottom edge and an underline below the
// title. It draws no border; the controls inside draw themselves.
//
// The box is a title band at the top (one line of the title font, kept even
// when the title is empty) and a content view below it, inset by the content
// margins (setOffset). Controls of the group go into contentView(); a control
// that belongs to the title band (e.g. a check box standing in for the title)
// is a direct child of the box instead and is not touched by
// setGroupControlsEabled.

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

class DAZBox : public QWidget {
  Q_OBJECT

 public:
  // Bits of drawOption.
  enum DrawOption : quint32 {
    kDrawBaseline = 1,
    kDrawFillColor = 2,
    kDrawGradient = 4,
    kDrawPattern = 8,
    kDrawTitleUnderline = 16,
  };

  // Colour of the baseline while none is set.
  static QColor defaultBaselineColor() { return QColor(47, 43, 44); }
  // Colour of the title underline.
  static QColor titleUnderlineColor() { return QColor(45, 43, 45); }
  // Gap between the title's bottom and the underline's top, in points.
  static constexpr qreal kUnderlineGap = 7;

  // A box as loaded from an interface file: clear fill colour, draw option 0,
  // title offset 0, content margins 5 × 5.
  explicit DAZBox(QWidget* parent = nullptr);
  ~DAZBox() override;

  // ---- title ----
  QString title() const { return title_; }
  void setTitle(const QString& title);
  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& color);
  QFont titleFont() const { return titleFont_; }
  void setTitleFont(const QFont& font);
  // The title's rectangle in the box (top-down widget coordinates), with x
  // already replaced by the title offset: one line of the title font high at
  // the top edge, as wide as the title.
  QRectF titleRect() const;
  // Height of the title band above the content view.
  qreal titleBandHeight() const;

  // ---- content ----
  QWidget* contentView() const { return contentView_; }
  // The content view's margins (horizontal, vertical) inside the area below
  // the title band.
  void setOffset(const QSizeF& offset);
  QSizeF contentViewMargins() const { return margins_; }

  // Sends setEnabled with `enabled` to every direct child of the content
  // view that is a control (button, text field, label, pop-up, slider, spin
  // box); views nested deeper are not touched.
  void setGroupControlsEabled(bool enabled);

  // ---- drawing fields ----
  float titleOffset() const { return titleOffset_; }
  void setTitleOffset(float offset);
  float baselineWidth() const { return baselineWidth_; }     // kept; nothing reads it
  void setBaselineWidth(float width) { baselineWidth_ = width; }
  // An invalid colour means "unset": the default baseline colour is used.
  QColor baselineColor() const { return baselineColor_; }
  void setBaselineColor(const QColor& color);
  quint32 drawOption() const { return drawOption_; }
  void setDrawOption(quint32 option);
  QColor fillColor() const { return fillColor_; }
  void setFillColor(const QColor& color);
  QImage pattern() const { return pattern_; }
  void setPattern(const QImage& pattern);
  // Colour stops from the top edge (0) to the bottom edge (1); empty: none.
  QGradientStops gradient() const { return gradient_; }
  void setGradient(const QGradientStops& gradient);
  float titleUnderLineGap() const { return titleUnderLineGap_; }
  void setTitleUnderLineGap(float gap);

  // The two lines, as a drawing pass draws them. `rect` is in widget
  // coordinates; the baseline runs along its bottom edge.
  void drawBaseLineInRect(QPainter& painter, const QRectF& rect) const;
  void drawTitleUnderLine(QPainter& painter) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void layoutContent();

  QWidget* contentView_ = nullptr;
  QString title_;
  QColor titleColor_;
  QFont titleFont_;
  QSizeF margins_{5, 5};
  float titleOffset_ = 0;
  float baselineWidth_ = 0;
  QColor baselineColor_;
  quint32 drawOption_ = 0;
  QColor fillColor_{Qt::transparent};
  QImage pattern_;
  QGradientStops gradient_;
  float titleUnderLineGap_ = 0;
};
