#include "MGTokenTextFieldCell.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainterPath>

namespace {
std::unique_ptr<MGTextFieldCell> makeInner() {
  auto cell = std::make_unique<MGTextFieldCell>();
  cell->setDrawMode(2);
  cell->setStyle(1);
  return cell;
}
}  // namespace

MGTokenTextFieldCell::MGTokenTextFieldCell() : inner_(makeInner()) {}

MGTokenTextFieldCell::MGTokenTextFieldCell(const MGTokenTextFieldCell& other)
    : inner_(std::make_unique<MGTextFieldCell>(*other.inner_)),
      tokens_(other.tokens_),
      text_(other.text_),
      tokenizing_(other.tokenizing_),
      font_(other.font_),
      enabled_(other.enabled_) {}

MGTokenTextFieldCell& MGTokenTextFieldCell::operator=(const MGTokenTextFieldCell& other) {
  if (this != &other) {
    inner_ = std::make_unique<MGTextFieldCell>(*other.inner_);
    tokens_ = other.tokens_;
    text_ = other.text_;
    tokenizing_ = other.tokenizing_;
    font_ = other.font_;
    enabled_ = other.enabled_;
  }
  return *this;
}

MGTokenTextFieldCell::~MGTokenTextFieldCell() = default;

QRectF MGTokenTextFieldCell::titleRect(const QRectF& frame) const {
  return frame.adjusted(SkinTextFieldCell::kTitleInset + 2, 0, -(SkinTextFieldCell::kTitleInset + 2), 0);
}

std::vector<QRectF> MGTokenTextFieldCell::tokenRects(const QRectF& frame) const {
  std::vector<QRectF> rects;
  const QRectF t = titleRect(frame);
  const QFontMetricsF fm(font_);
  const qreal h = std::min(t.height(), fm.height() + 2);
  const qreal y = t.y() + (t.height() - h) / 2;
  qreal x = t.x();
  for (const QString& token : tokens_) {
    const qreal w = fm.horizontalAdvance(token) + 2 * kTokenPadding;
    rects.emplace_back(x, y, w, h);
    x += w + kTokenGap;
  }
  return rects;
}

QRectF MGTokenTextFieldCell::textRect(const QRectF& frame) const {
  const QRectF t = titleRect(frame);
  const auto rects = tokenRects(frame);
  const qreal left = rects.empty() ? t.x() : std::min(t.right(), rects.back().right() + kTokenGap);
  return QRectF(left, t.y(), std::max<qreal>(0, t.right() - left), t.height());
}

void MGTokenTextFieldCell::drawWithFrame(QPainter* painter, const QRectF& frame) const {
  if (!painter) return;
  inner_->drawBackgroundWithFrame(painter, frame);
  drawInteriorWithFrame(painter, frame);
}

void MGTokenTextFieldCell::drawInteriorWithFrame(QPainter* painter, const QRectF& frame, bool withText) const {
  if (!painter) return;
  painter->save();
  painter->setClipRect(titleRect(frame), Qt::IntersectClip);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setFont(font_);
  painter->setOpacity(painter->opacity() * (enabled_ ? 1.0 : 0.5));
  const auto rects = tokenRects(frame);
  for (size_t i = 0; i < rects.size(); ++i) {
    const QRectF r = rects[i].adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, r.height() / 2, r.height() / 2);
    painter->fillPath(path, tokenFillColor());
    painter->setPen(tokenBorderColor());
    painter->drawPath(path);
    painter->setPen(inner_->textColor());
    painter->drawText(rects[i], Qt::AlignCenter | Qt::TextSingleLine, tokens_[int(i)]);
  }
  if (withText && !text_.isEmpty()) {
    painter->setPen(inner_->textColor());
    painter->drawText(textRect(frame), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
  }
  painter->restore();
}

QLineEdit* MGTokenTextFieldCell::setUpFieldEditorAttributes(QLineEdit* editor) const {
  if (!editor) return editor;
  // The line edit draws its insertion point in its text colour.
  QPalette pal = editor->palette();
  pal.setColor(QPalette::Text, insertionPointColor());
  pal.setColor(QPalette::Base, Qt::transparent);
  editor->setPalette(pal);
  return editor;
}
