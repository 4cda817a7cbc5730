/*
 * Draws a button from one current image, which sizeHint and paintEvent read while the pointer and
 * enabled-state handling choose what it holds. setImage fills the normal, hover and disabled
 * images together, so a later state change only picks among them and loads nothing. mouseEntered
 * and mouseExited act on an enabled button only, and a null variant leaves the normal image
 * showing. The title is painted last, over the image.
 */
#include "ExtensionStateButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QEvent>
#include <QPainter>

#include "Bundle.h"
#include "ImageNamed.h"

namespace {

// "<name>" of an image name given with or without its ".png".
QString baseName(const QString& name) {
  // The check ignores case, so "play.PNG" and "play" both give "play".
  return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QSizeF pointSize(const QImage& image) {
  // A 40 x 40 pixel image with ratio 2 measures 20 x 20 points; a ratio of zero or less counts as
  // 1, which keeps the division valid.
  const qreal ratio = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
  return QSizeF(image.size()) / ratio;
}

}  // namespace

ExtensionStateButton::ExtensionStateButton(QWidget* parent) : LocalizableButton(parent) {
  setFlat(true);
  setMouseTracking(true);
  setAttribute(Qt::WA_Hover);
}

ExtensionStateButton::~ExtensionStateButton() = default;

void ExtensionStateButton::awakeFromNib() {
  if (!title().isEmpty()) setTitle(title());
  if (!_normalImage.isNull()) setImage(_normalImage, imageName_);
}

void ExtensionStateButton::setImage(const QImage& image, const QString& name) {
  _normalImage = image;
  imageName_ = name;
  const QString base = baseName(name);
  _hoverImage =
      base.isEmpty() ? QImage() : platform::imageNamed(base + QStringLiteral("_hover.png"));
  _disabledImage =
      base.isEmpty() ? QImage() : platform::imageNamed(base + QStringLiteral("_disable.png"));
  // A new image drops the hover state, so a pointer already inside gets the hover image only after
  // it enters again.
  _isMouseEntered = false;
  showImage(isEnabled() || _disabledImage.isNull() ? _normalImage : _disabledImage);
  updateGeometry();
}

void ExtensionStateButton::setImageNamed(const QString& name) {
  setImage(platform::imageNamed(baseName(name)), name);
}

void ExtensionStateButton::showImage(const QImage& image) {
  current_ = image;
  update();
}

void ExtensionStateButton::mouseEntered(const QPoint& position) {
  if (isEnabled() && !_hoverImage.isNull() && mousePointInButton(position)) {
    _isMouseEntered = true;
    showImage(_hoverImage);
  }
}

void ExtensionStateButton::mouseExited() {
  if (isEnabled() && !_hoverImage.isNull() && _isMouseEntered) {
    _isMouseEntered = false;
    showImage(_normalImage);
  }
}

void ExtensionStateButton::setEnabled(bool enabled) {
  LocalizableButton::setEnabled(enabled);
  showImage(enabled || _disabledImage.isNull() ? _normalImage : _disabledImage);
}

void ExtensionStateButton::changeEvent(QEvent* event) {
  // Catches changes that bypass setEnabled, such as a parent being disabled. The hover flag is
  // cleared here because mouseExited ignores a disabled button and would leave it set.
  if (event->type() == QEvent::EnabledChange) {
    if (!isEnabled()) _isMouseEntered = false;
    showImage(isEnabled() || _disabledImage.isNull() ? _normalImage : _disabledImage);
  }
  LocalizableButton::changeEvent(event);
}

void ExtensionStateButton::setButtonTitleColor(const QColor& color, int size,
                                               const QColor& alterColor, int alterSize) {
  const AttributedString title = attributString(attributedTitle(), color, size);
  AttributedString alternate = attributedAlternateTitle();
  if (alternate.text.isEmpty()) alternate = attributedTitle();
  setAttributedTitle(title);
  setAttributedAlternateTitle(attributString(alternate, alterColor, alterSize));
  update();
}

AttributedString ExtensionStateButton::attributString(const AttributedString& string,
                                                      const QColor& color, int size) {
  AttributedString out = string;
  out.attributes.color = color;
  // Starts from the application font, so the string's earlier font is dropped; a size of zero or
  // less keeps the application font's size.
  QFont font = QApplication::font();
  if (size > 0) font.setPointSize(size);
  out.attributes.font = font;
  return out;
}

bool ExtensionStateButton::mousePointInButton(const QPoint& position) const {
  return rect().contains(position);
}

QSize ExtensionStateButton::sizeHint() const {
  if (current_.isNull()) return LocalizableButton::sizeHint();
  return pointSize(current_).toSize().expandedTo(QSize(1, 1));
}

void ExtensionStateButton::paintEvent(QPaintEvent* event) {
  if (current_.isNull()) {
    LocalizableButton::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // The image at its own size, centred; one larger than the button is fitted.
  QSizeF size = pointSize(current_);
  // A 40 x 20 image on a 20 x 20 button becomes 20 x 10 and is drawn at y = 5; a smaller image is
  // not enlarged.
  if (size.width() > width() || size.height() > height())
    size.scale(QSizeF(this->size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
  painter.drawImage(target, current_);
  // Taken from the active palette group because the cell does its own dimming; the disabled
  // group's colour would be dimmed twice.
  const QColor fallback = palette().color(QPalette::Active, QPalette::ButtonText);
  stateCell_.drawTitle(&painter, shownTitle(), QRectF(rect()), isEnabled(), font(), fallback);
}

void ExtensionStateButton::enterEvent(QEnterEvent* event) {
  mouseEntered(event->position().toPoint());
  LocalizableButton::enterEvent(event);
}

void ExtensionStateButton::leaveEvent(QEvent* event) {
  mouseExited();
  LocalizableButton::leaveEvent(event);
}
