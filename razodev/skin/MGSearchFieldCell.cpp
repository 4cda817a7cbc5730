#include "MGSearchFieldCell.h"

#include <QFontMetricsF>
#include <algorithm>

#include "Bundle.h"
#include "SkinTypes.h"
#include "SliceAssistant.h"
#include "UIManager.h"

namespace {

QColor darkText() { return QColor(kSkinDarkTextRed, kSkinDarkTextGreen, kSkinDarkTextBlue); }

void drawCentred(QPainter* painter, const QRectF& rect, const QImage& image) {
  if (image.isNull() || rect.isEmpty()) return;
  const QSizeF s = image.deviceIndependentSize();
  const QRectF target(rect.x() + (rect.width() - s.width()) * 0.5, rect.y() + (rect.height() - s.height()) * 0.5,
                      s.width(), s.height());
  painter->drawImage(target, image);
}

}  // namespace

MGSearchFieldCell::MGSearchFieldCell() : background_(std::make_unique<MGTextFieldCell>()) {
  setDrawsBackground(false);
  imageName_ = QStringLiteral("MainSlice");
  searchImage_ = UIManager::sliceNamedInMain(QStringLiteral("SearchBtn_normal_"));
  searchAlternateImage_ = UIManager::sliceNamedInMain(QStringLiteral("SearchBtn_Hover_"));
  cancelImage_ = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-27_"));
  cancelAlternateImage_ = UIManager::sliceNamedInMain(QStringLiteral("Slice-picture-29_"));
  drawMode_ = 1;
  setPlaceholderString(platform::Bundle::main().localizedString(QStringLiteral("Search"), QString()));
  setPlaceholderColor(darkText());
  setTextColor(darkText());
}

MGSearchFieldCell::~MGSearchFieldCell() = default;

void MGSearchFieldCell::setSearchButtonImages(const QImage& normal, const QImage& alternate) {
  searchImage_ = normal;
  searchAlternateImage_ = alternate;
}

void MGSearchFieldCell::setCancelButtonImages(const QImage& normal, const QImage& alternate) {
  cancelImage_ = normal;
  cancelAlternateImage_ = alternate;
}

QRectF MGSearchFieldCell::searchButtonRectForBounds(const QRectF& b) {
  return QRectF(b.x(), b.y(), std::clamp(b.width(), 0.0, kButtonWidth), std::max(0.0, b.height()));
}

QRectF MGSearchFieldCell::cancelButtonRectForBounds(const QRectF& b) {
  const qreal w = std::clamp(b.width(), 0.0, kButtonWidth);
  return QRectF(b.x() + std::max(0.0, b.width()) - w, b.y(), w, std::max(0.0, b.height()));
}

QRectF MGSearchFieldCell::standardSearchTextRectForBounds(const QRectF& b) {
  return QRectF(b.x() + kButtonWidth, b.y(), std::max(0.0, b.width() - 2 * kButtonWidth), std::max(0.0, b.height()));
}

QRectF MGSearchFieldCell::searchTextRectForBounds(const QRectF& b) {
  const QRectF s = standardSearchTextRectForBounds(b);
  return QRectF(s.x() + 5, s.y(), std::max(0.0, s.width() - 8), s.height());
}

QColor MGSearchFieldCell::insertionPointColor() const { return darkText(); }

void MGSearchFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  // The background cell paints even though this cell draws no background of
  // its own.
  background_->drawBackgroundWithFrame(painter, frame);
  drawInteriorWithFrame(painter, frame);
}

void MGSearchFieldCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  const QRectF t = searchTextRectForBounds(frame);
  const QString text = stringValue().isEmpty() ? placeholderString() : stringValue();
  if (!text.isEmpty()) {
    const qreal h = QFontMetricsF(font()).lineSpacing();
    const QRectF line(t.x(), t.y() + (t.height() - h) * 0.5, t.width(), h);
    drawText(painter, line, text, stringValue().isEmpty() ? effectivePlaceholderColor() : textColor());
  }
  drawButtonsWithFrame(painter, frame);
}

void MGSearchFieldCell::drawButtonsWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  painter->save();
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  drawCentred(painter, searchButtonRectForBounds(frame),
              searchPressed_ && !searchAlternateImage_.isNull() ? searchAlternateImage_ : searchImage_);
  if (showsCancelButton())
    drawCentred(painter, cancelButtonRectForBounds(frame),
                cancelPressed_ && !cancelAlternateImage_.isNull() ? cancelAlternateImage_ : cancelImage_);
  painter->restore();
}

void MGSearchFieldCell::drawWithSliceName(QPainter* painter, const QString& sliceName, const QRectF& frame) const {
  if (!painter || sliceName.isEmpty() || imageName_.isEmpty() || frame.isEmpty()) return;
  UIManager::ensureRegistered();
  if (drawMode_ == 1) {
    SliceAssistant::draw3PartImage(painter, frame, sliceName, imageName_, 2, 1.0, false);
  } else if (drawMode_ == 0) {
    const QImage slice = UIManager::sliceNamed(sliceName, imageName_);
    if (slice.isNull()) return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(frame, slice);
    painter->restore();
  } else {
    SliceAssistant::draw9PartImage(painter, frame, sliceName, imageName_, 2, 1.0, false);
  }
}
