/*
 * Keeps a main and an alternate title with their attributes; shownTitle picks the one that both
 * sizeHint and paintEvent use, so measuring and drawing agree. Setting a title stores it and then
 * refits the button through adjustSize, which asks sizeHint. While there is no cell and the main
 * title is plain, QPushButton does the measuring and painting. Otherwise the style draws the
 * button without text and the title is drawn over it.
 */
#include "LocalizableButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <cmath>

#include "Bundle.h"
#include "IM_Logger.h"
#include "LocalizableButtonCell.h"

LocalizableButton::LocalizableButton(QWidget* parent) : QPushButton(parent) {
  // Checking the button can swap the title for one of another width, so the layout is told as well
  // as the painting.
  connect(this, &QPushButton::toggled, this, [this] {
    updateGeometry();
    update();
  });
}

// Defined here because deleting the cell through unique_ptr needs its complete type, which the
// header only declares.
LocalizableButton::~LocalizableButton() = default;

void LocalizableButton::awakeFromNib() {
  // The text itself is the key, so this is meant to run once: a second call would look up the
  // translated text.
  if (!text().isEmpty()) setTitle(text());
  if (!toolTip().isEmpty()) setToolTip(toolTip());
}

void LocalizableButton::setTitle(const QString& title) {
  // Starts from the stored title so that its font, colour and other attributes survive a change of
  // text.
  AttributedString t = attributedTitle_;
  t.text = platform::LocalizedString(title);
  setAttributedTitle(t);
}

void LocalizableButton::setAlternateTitle(const QString& title) {
  AttributedString t = alternateTitle_;
  t.text = platform::LocalizedString(title);
  setAttributedAlternateTitle(t);
}

void LocalizableButton::setToolTip(const QString& tip) {
  // The base class must be named: an unqualified call would find this method again and never end.
  QPushButton::setToolTip(platform::LocalizedString(tip));
}

void LocalizableButton::setAttributedTitle(const AttributedString& title) {
  attributedTitle_ = title;
  applyTitle(title);
  autoAdjustSizeToFitTitle();
}

void LocalizableButton::setAttributedAlternateTitle(const AttributedString& title) {
  alternateTitle_ = title;
  updateGeometry();
  update();
  autoAdjustSizeToFitTitle();
}

AttributedString LocalizableButton::attributedTitle() const {
  AttributedString title = attributedTitle_;
  title.text = text();  // also a text set on the button directly
  return title;
}

bool LocalizableButton::showsAlternateTitle() const {
  return isCheckable() && isChecked() && !alternateTitle_.text.isEmpty();
}

AttributedString LocalizableButton::shownTitle() const {
  return showsAlternateTitle() ? alternateTitle_ : attributedTitle();
}

void LocalizableButton::applyTitle(const AttributedString& title) {
  QPushButton::setText(title.text);
  updateGeometry();
  update();
}

void LocalizableButton::autoAdjustSizeToFitTitle() {
  const QRect before = geometry();
  adjustSize();
  // Example: a button of 80 x 24 whose title needs 120 x 30 becomes 120 x 24; one that needs only
  // 60 gets its 80 x 24 back below.
  if (width() > before.width()) {
    // Only the width grows: the button keeps the height it was laid out with.
    if (before.height() > 0) resize(width(), before.height());
    IM_Logger::share().info(
        QStringLiteral("------One Button controller change frame, button title is:%1----------")
            .arg(title()));
    return;
  }
  setGeometry(before);
}

void LocalizableButton::setCell(std::unique_ptr<LocalizableButtonCell> cell) {
  cell_ = std::move(cell);
  updateGeometry();
  update();
}

QSize LocalizableButton::sizeHint() const {
  const AttributedString t = shownTitle();
  // Only a font changes the measure; a title with just a colour or an underline fits the normal
  // hint. The alternate title is excluded because QPushButton knows only the main text.
  if (!t.attributes.font && !cell_ && !showsAlternateTitle()) return QPushButton::sizeHint();
  // Measured in the title's own font.
  QStyleOptionButton option;
  initStyleOption(&option);
  const QSizeF text = LocalizableButtonCell::titleSize(t, font());
  QSize content(int(std::ceil(text.width())), int(std::ceil(text.height())));
  // With a cell the text starts 7 points down, so a text 16 high needs 23 before the style adds
  // its own margins.
  if (cell_)
    content.setHeight(std::max(content.height(),
                               int(std::ceil(LocalizableButtonCell::kTitleTop + text.height()))));
  return style()->sizeFromContents(QStyle::CT_PushButton, &option, content, this);
}

void LocalizableButton::paintEvent(QPaintEvent* event) {
  const AttributedString t = shownTitle();
  if (!cell_ && !showsAlternateTitle() && !t.attributes.font && !t.attributes.color &&
      !t.attributes.underline) {
    QPushButton::paintEvent(event);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Without this the style would draw the main title beneath the one drawn below.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QColor fallback =
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
  if (cell_) {
    cell_->drawTitle(&painter, t, QRectF(rect()), font(), fallback);
    return;
  }
  // Centred, in the title's own attributes.
  QFont f = t.attributes.font.value_or(font());
  // The underline may come from the title or from the font; either is enough.
  f.setUnderline(t.attributes.underline || f.underline());
  painter.setFont(f);
  painter.setPen(t.attributes.color.value_or(fallback));
  painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, t.text);
}
