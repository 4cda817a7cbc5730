#pragma once
// A button whose normal and pressed pictures are rendered from head, body
// and tail images at the button's size, with a styled title, and which can
// resize itself to fit a title.
//
// The title keeps the font, alignment and colours in force when setTitle
// ran; changing them afterwards takes effect at the next setTitle.
// Alignment values: 0 left, 1 right, 2 centred, 3 justified, 4 natural.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>

class MTThreePartButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit MTThreePartButton(QWidget* parent = nullptr);
  ~MTThreePartButton() override;

  // The title with the stored font, alignment and colours.
  void setTitle(const QString& title);
  QString title() const { return text(); }
  // Renders the normal picture from three images at the button's size.
  void setHeadImg(const QImage& head, const QImage& body, const QImage& tail);
  // Renders the pressed picture the same way.
  void setAlterHead(const QImage& head, const QImage& body, const QImage& tail);
  QImage normalImage() const { return normalImg_; }
  QImage alternateImage() const { return alternateImg_; }

  // Resizes the button to the title's width plus a gap (3 when 0) on each
  // side, keeping its left edge (orientation 0), centre (1) or right edge
  // (2); any other orientation keeps the frame. Then sets the title.
  // Nothing when the button's current title is empty.
  void scaleToFitTitle(const QString& title, int orientation, qreal gap);

  // Stored only.
  QFont textFont() const { return textFont_; }
  void setTextFont(const QFont& font) { textFont_ = font; }
  unsigned textAlignment() const { return textAlignment_; }
  void setTextAlignment(unsigned alignment) { textAlignment_ = alignment; }
  QColor foreColor() const { return foreColor_; }
  void setForeColor(const QColor& color) { foreColor_ = color; }
  QColor backColor() const { return backColor_; }
  void setBackColor(const QColor& color) { backColor_ = color; }

  // The frame after fitting a title of that width (parent coordinates).
  static QRectF scaledFrame(const QRectF& frame, qreal titleWidth, int orientation, qreal gap);
  static Qt::Alignment alignmentFor(unsigned textAlignment);
  // The style of the title now shown.
  QFont titleFont() const { return titleStyle_.font; }
  QColor titleForeColor() const { return titleStyle_.fore; }
  QColor titleBackColor() const { return titleStyle_.back; }
  unsigned titleAlignment() const { return titleStyle_.alignment; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage renderParts(const QImage& head, const QImage& body, const QImage& tail) const;

  struct TitleStyle {
    QFont font;
    QColor fore;
    QColor back;
    unsigned alignment = 2;
  };

  QImage normalImg_;
  QImage alternateImg_;
  bool bVertical_ = false;
  bool bFlipped_ = false;
  QFont textFont_;
  QColor foreColor_ = Qt::white;
  QColor backColor_ = Qt::transparent;
  unsigned textAlignment_ = 2;
  TitleStyle titleStyle_;
};
