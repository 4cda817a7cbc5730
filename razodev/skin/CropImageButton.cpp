/*
 * Draws a button in layers: background, icon, then title. The setters and mouse handlers only
 * change the stored images and request a repaint; paintEvent() fills in missing ones, cuts the
 * background if asked, and places icon and title through contentLayout(). That layout counts y
 * upwards, so its rectangles pass through toWidget() before drawing. The background on show is a
 * separate copy, chosen by awakeFromNib(), switchBackgroundImage() or the first paint.
 */
#include "CropImageButton.h"

#include "ImageCrop.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace {
// A rectangle with a bottom-left origin in bounds of height h, as the
// widget's own (top-left origin) rectangle.
QRectF toWidget(const QRectF& r, qreal h) { return QRectF(r.x(), h - r.y() - r.height(), r.width(), r.height()); }
}  // namespace

CropImageButton::CropImageButton(QWidget* parent) : QAbstractButton(parent) {}

void CropImageButton::setImage(const QImage& image) {
  image_ = image;
  update();
}
void CropImageButton::setAlternateImage(const QImage& image) {
  alternateImage_ = image;
  update();
}
void CropImageButton::setTitleAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}
void CropImageButton::setEditCropBgImage(const QImage& image) {
  editCropBgImage_ = image;
  update();
}
void CropImageButton::setIsThreePartMode(bool on) {
  isThreePartMode_ = on;
  update();
}
void CropImageButton::switchBackgroundImage(bool alternate) {
  // Copies the image as it is now, so the backgrounds must be set before the switch. If the chosen
  // one is null, the next paint falls back to backgroundImg_.
  currentBackground_ = alternate ? alternateBackgroundImg_ : backgroundImg_;
  update();
}

void CropImageButton::awakeFromNib() {
  // The text is copied here and a null text becomes a non-null string, so hasAttributedTitle() is
  // true afterwards. A later setText() does not reach the drawn title until this runs again.
  attributedTitle_ = text().isNull() ? QStringLiteral("") : text();
  currentBackground_ = backgroundImg_;
}

QVector<QRectF> CropImageButton::threePartCutRects(const QSizeF& s) {
  // For a width of 40 the pieces span 0 to 8, 10 to 30 and 32 to 40; the two columns beside each
  // end piece are left out. The middle piece has a positive width only for backgrounds wider than
  // 20.
  return {QRectF(0, 0, 8, s.height()), QRectF(10, 0, s.width() - 20, s.height()),
          QRectF(s.width() - 8, 0, 8, s.height())};
}

CropImageButton::ContentLayout CropImageButton::contentLayout(const QSizeF& b, const QSizeF& icon,
                                                              const QSizeF& title, int chars, bool rightAligned) {
  ContentLayout layout;
  if (rightAligned) {
    // Bounds 100 wide, icon 16 and title 40 give (100 - 16 - 40 - 10) * 0.5 = 17, so the title
    // starts at 43 and ends at 83, leaving 17 on both sides.
    const qreal ix = (b.width() - icon.width() - title.width() - 10) * 0.5;
    layout.icon = QRectF(ix, (b.height() - icon.height()) * 0.5, icon.width(), icon.height());
    layout.title = QRectF(ix + icon.width() + 10, (b.height() - title.height()) * 0.5, title.width(), title.height());
  } else {
    layout.icon = QRectF(0, 0, icon.width() + 1, icon.height());
    // Counts 5 points for each character whatever the font: an icon 40 wide with 4 characters
    // gives x = (40 - 20) * 0.5 - 0.5 = 9.5. Here y = 5 is measured from the bottom.
    layout.title = QRectF((icon.width() - 5.0 * chars) * 0.5 - 0.5, 5, icon.width(), icon.height() * 0.3);
  }
  return layout;
}

void CropImageButton::paintEvent(QPaintEvent*) {
  // Also covers a press without an alternate image, which leaves the icon null: the normal image
  // is drawn instead.
  if (editCropBgImage_.isNull()) editCropBgImage_ = image_;
  const QSizeF b = QSizeF(size());
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  if (currentBackground_.isNull()) currentBackground_ = backgroundImg_;
  if (!currentBackground_.isNull()) {
    if (isThreePartMode_) {
      const QVector<QRectF> cuts = threePartCutRects(currentBackground_.deviceIndependentSize());
      // The pieces are cut anew at each paint, so they match the current background; their getters
      // answer what the last three-part paint cut.
      leftPartImg_ = imageFromRect(currentBackground_, cuts[0]);
      middlePartImg_ = imageFromRect(currentBackground_, cuts[1]);
      rightPartImg_ = imageFromRect(currentBackground_, cuts[2]);
      // Horizontal three parts: the ends at their own width, the middle
      // stretched between them; all over the full height.
      const qreal lw = leftPartImg_.isNull() ? 0 : leftPartImg_.deviceIndependentSize().width();
      const qreal rw = rightPartImg_.isNull() ? 0 : rightPartImg_.deviceIndependentSize().width();
      if (!leftPartImg_.isNull()) painter.drawImage(QRectF(0, 0, lw, b.height()), leftPartImg_);
      // With ends of 8 each, a button 100 wide gets a middle of 84 starting at 8. At 16 or less
      // there is no room and only the ends are drawn.
      if (!middlePartImg_.isNull() && b.width() > lw + rw)
        painter.drawImage(QRectF(lw, 0, b.width() - lw - rw, b.height()), middlePartImg_);
      if (!rightPartImg_.isNull()) painter.drawImage(QRectF(b.width() - rw, 0, rw, b.height()), rightPartImg_);
    } else {
      painter.drawImage(QRectF(QPointF(0, 0), b), currentBackground_);
    }
  }

  const QSizeF iconSize = editCropBgImage_.isNull() ? QSizeF(0, 0) : editCropBgImage_.deviceIndependentSize();
  const QString title = attributedTitle_;
  const QFontMetricsF fm(font());
  const QSizeF titleSize = title.isEmpty() ? QSizeF(0, 0) : QSizeF(fm.horizontalAdvance(title), fm.height());
  const bool right = (alignment_ & Qt::AlignRight) != 0;
  const ContentLayout layout = contentLayout(b, iconSize, titleSize, int(title.size()), right);
  if (!editCropBgImage_.isNull()) painter.drawImage(toWidget(layout.icon, b.height()), editCropBgImage_);
  if (!title.isEmpty()) {
    painter.setPen(titleColor());
    painter.setFont(font());
    const QRectF r = toWidget(layout.title, b.height());
    // The label rectangle can be narrower than the text, so clipping is turned off to keep long
    // titles whole.
    painter.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, title);
  }
}

void CropImageButton::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  editCropBgImage_ = alternateImage_;
  update();
  if (!isEnabled()) return;
  // The action may destroy the button; the signal is emitted only if it still exists.
  QPointer<CropImageButton> self(this);
  if (action_) action_(this);
  if (self) emit clicked(false);
}

void CropImageButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  editCropBgImage_ = image_;
  update();
}
